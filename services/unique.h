#pragma once
#include <windows.h>
#include <objbase.h>

#include <cstdint>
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
    // For an out-parameter: the handle goes straight into its owner.
    Type* put() noexcept {
        reset();
        return &h_;
    }

  private:
    Type h_;
};

template <class Function> struct CloseArgument;
template <class Result, class Argument> struct CloseArgument<Result (*)(Argument)> { using Type = Argument; };

// A handle kind in one line: the function that closes it, the value that means "none" (as a
// number, since a pointer made from one can't be a template argument) and, where the close
// function takes a more general type, the handle's own type.
template <auto CloseFn, std::intptr_t EmptyValue = 0,
          class Handle = typename CloseArgument<decltype(+CloseFn)>::Type>
struct CloseWith {
    using Type = Handle;
    static Type Empty() noexcept { return reinterpret_cast<Type>(EmptyValue); }
    static void Close(Type h) noexcept { CloseFn(h); }
};
// What CreateFileW and FindFirstFileW return when they fail.
inline constexpr std::intptr_t InvalidHandleValue = -1;

using UniqueHandle = Unique<CloseWith<CloseHandle>>;
using UniqueFile = Unique<CloseWith<CloseHandle, InvalidHandleValue>>;
using UniqueFind = Unique<CloseWith<FindClose, InvalidHandleValue>>;
using UniqueLocal = Unique<CloseWith<LocalFree>>;

// What CreateProcessW fills in, with both of its handles owned.
struct UniqueProcessInformation : PROCESS_INFORMATION {
    UniqueProcessInformation() noexcept : PROCESS_INFORMATION{} {}
    UniqueProcessInformation(UniqueProcessInformation&& o) noexcept : PROCESS_INFORMATION(o.Release()) {}
    UniqueProcessInformation& operator=(UniqueProcessInformation&& o) noexcept {
        if (this != &o) {
            Close();
            static_cast<PROCESS_INFORMATION&>(*this) = o.Release();
        }
        return *this;
    }
    UniqueProcessInformation(const UniqueProcessInformation&) = delete;
    UniqueProcessInformation& operator=(const UniqueProcessInformation&) = delete;
    ~UniqueProcessInformation() { Close(); }

  private:
    PROCESS_INFORMATION Release() noexcept {
        return std::exchange(static_cast<PROCESS_INFORMATION&>(*this), PROCESS_INFORMATION{});
    }
    void Close() noexcept {
        if (hThread) CloseHandle(hThread);
        if (hProcess) CloseHandle(hProcess);
    }
};

// Pairs CoInitializeEx with CoUninitialize in one scope.
class ComApartment {
  public:
    ComApartment() noexcept { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};
