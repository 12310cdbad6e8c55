#include "install/folder_lock.h"

#include "services/failed.h"
#include "services/files.h"

#include <cstdint>

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        Release();
        mutex_ = std::move(other.mutex_);
    }
    return *this;
}

FolderLock::~FolderLock() {
    Release();
}

void FolderLock::Release() noexcept {
    if (mutex_) ReleaseMutex(mutex_.get());
    mutex_.reset();
}

static std::wstring FullPath(const fs::path& folder) {
    std::wstring full(32768, L'\0');
    DWORD length = GetFullPathNameW(folder.c_str(), DWORD(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return folder.wstring();
    full.resize(length);
    return full;
}

// The folder's own spelling on disk: links followed, short names and case as the file system has them.
static std::wstring FinalPath(const std::wstring& existing) {
    UniqueFile handle(CreateFileW(existing.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return existing;
    std::wstring final(32768, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle.get(), final.data(), DWORD(final.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0 || length >= final.size()) return existing;
    final.resize(length);
    if (final.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + final.substr(8);
    if (final.starts_with(L"\\\\?\\")) return final.substr(4);
    return final;
}

std::wstring FolderLockKey(const fs::path& folder) {
    fs::path full = FullPath(folder);
    fs::path existing = full;
    fs::path missing;
    for (;;) {
        if (Exists(existing)) break;
        fs::path parent = existing.parent_path();
        if (parent == existing || existing.filename().empty()) break;
        missing = missing.empty() ? existing.filename() : existing.filename() / missing;
        existing = parent;
    }
    std::wstring key = FinalPath(existing.wstring());
    while (key.size() > 3 && (key.back() == L'\\' || key.back() == L'/'))
        key.pop_back();
    if (!missing.empty()) key += L"\\" + missing.wstring();
    // File names compare without case on Windows, and without regard to the user's language.
    std::wstring upper(key.size(), L'\0');
    if (key.empty() || LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, key.c_str(), int(key.size()),
                                     upper.data(), int(upper.size()), nullptr, nullptr, 0) != int(key.size()))
        return key;
    return upper;
}

std::wstring FolderLockName(const std::wstring& key) {
    // FNV-1a over the key's UTF-16 units: two folders meeting on one name is as good as impossible.
    std::uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : key) {
        hash ^= std::uint16_t(c);
        hash *= 1099511628211ull;
    }
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring name = L"Global\\GravelornAshvaneSetup-";
    for (int shift = 60; shift >= 0; shift -= 4)
        name += digits[(hash >> shift) & 0xF];
    return name;
}

FolderLock LockInstallFolder(const fs::path& folder, const std::wstring& shownFolder) {
    const std::wstring busy = L"Another Gravelorn setup is already working in " + shownFolder +
                              L". Wait for it to finish, then try again.";
    std::wstring name = FolderLockName(FolderLockKey(folder));
    // Global, so that a setup another user started on the same folder counts too; their object
    // may then be closed to us, which says as much.
    UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    if (!mutex && GetLastError() == ERROR_ACCESS_DENIED) throw Failed(busy);
    if (!mutex) mutex = UniqueHandle(CreateMutexW(nullptr, FALSE, (L"Local\\" + name.substr(7)).c_str()));
    // Without any lock object the job still runs, as it did before there were locks.
    if (!mutex) return FolderLock();
    switch (WaitForSingleObject(mutex.get(), 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED: // the setup that held it has died: the folder is free
        return FolderLock(std::move(mutex));
    default: throw Failed(busy);
    }
}
