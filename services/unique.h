#pragma once
#include <windows.h>
#include <objbase.h>

#include <utility>

// Move-only owner of one platform handle; the traits say what "empty" is and how to close.
template <class Traits> class Unique {
  public:
    using Type = typename Traits::Type;
    explicit Unique(Type h = Traits::Empty()) noexcept : h_(h) {}
    Unique(Unique&& o) noexcept : h_(std::exchange(o.h_, Traits::Empty())) {}
    Unique& operator=(Unique&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, Traits::Empty()));
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Type get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return h_ != Traits::Empty(); }
    void reset(Type h = Traits::Empty()) noexcept {
        if (h_ != Traits::Empty()) Traits::Close(h_);
        h_ = h;
    }
    Type release() noexcept { return std::exchange(h_, Traits::Empty()); }

  private:
    Type h_;
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return nullptr; }
    static void Close(Type h) noexcept { CloseHandle(h); }
};
using UniqueHandle = Unique<KernelHandleTraits>;

// CreateFileW reports failure as INVALID_HANDLE_VALUE rather than null.
struct FileHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { CloseHandle(h); }
};
using UniqueFile = Unique<FileHandleTraits>;

// FindFirstFileW's search handles are closed with FindClose, and empty at INVALID_HANDLE_VALUE.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Type h) noexcept { FindClose(h); }
};
using UniqueFind = Unique<FindHandleTraits>;

struct LocalMemoryTraits {
    using Type = HLOCAL;
    static Type Empty() noexcept { return nullptr; }
    static void Close(Type h) noexcept { LocalFree(h); }
};
using UniqueLocal = Unique<LocalMemoryTraits>;

// Pairs CoInitializeEx with CoUninitialize in one scope.
class ComApartment {
  public:
    ComApartment() noexcept { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};
