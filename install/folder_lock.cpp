#include "install/folder_lock.h"

#include "services/failed.h"
#include "services/files.h"
#include "services/paths.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <iterator>
#include <vector>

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
    return WithoutPrefix(final);
}

static bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && _wcsnicmp(a.data(), b.data(), a.size()) == 0;
}

// The parts of a path after its root, whatever the separators between them.
static std::vector<std::wstring> Parts(std::wstring_view path) {
    std::vector<std::wstring> parts;
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find_first_of(L"\\/", at);
        if (end == std::wstring_view::npos) end = path.size();
        if (end > at) parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::wstring LockSpelling(const std::wstring& fullPath,
                          const std::function<bool(std::wstring_view server)>& isThisComputer,
                          bool& otherLocalShare) {
    otherLocalShare = false;
    std::wstring path = WithoutPrefix(fullPath);
    std::wstring root;
    std::vector<std::wstring> parts;
    bool unc =
        path.size() > 2 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/');
    if (unc) {
        parts = Parts(path);
        // \\server\X$ is drive X: of that server; on this computer, the drive itself.
        bool driveShare =
            parts.size() >= 2 && parts[1].size() == 2 && iswalpha(parts[1][0]) && parts[1][1] == L'$';
        if (driveShare && isThisComputer(parts[0])) {
            otherLocalShare = !SameName(parts[0], L"localhost") && !SameName(parts[0], L"127.0.0.1");
            root = parts[1].substr(0, 1) + L":";
            parts.erase(parts.begin(), parts.begin() + 2);
        } else {
            root = L"\\\\" + (parts.empty() ? std::wstring() : parts[0]);
            if (!parts.empty()) parts.erase(parts.begin());
        }
    } else if (path.size() >= 2 && path[1] == L':') {
        root = path.substr(0, 2);
        parts = Parts(std::wstring_view(path).substr(2));
    } else {
        parts = Parts(path);
    }
    std::wstring spelling = root;
    for (const std::wstring& part : parts)
        spelling += L"\\" + part;
    return spelling;
}

// The names this computer answers to: the loopback names and addresses, and its own names.
static bool IsThisComputer(std::wstring_view server) {
    if (SameName(server, L"localhost") || SameName(server, L"::1") ||
        SameName(server, L"0--1.ipv6-literal.net") || server.starts_with(L"127."))
        return true;
    for (COMPUTER_NAME_FORMAT format :
         {ComputerNameNetBIOS, ComputerNameDnsHostname, ComputerNameDnsFullyQualified}) {
        wchar_t name[MAX_COMPUTERNAME_LENGTH + 256] = {};
        DWORD size = DWORD(std::size(name));
        if (GetComputerNameExW(format, name, &size) && size > 0 &&
            SameName(server, std::wstring_view(name, size)))
            return true;
    }
    return false;
}

// The folder's spelling without a trailing backslash; a drive root has none either.
static std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

// A drive or a share is named without its backslash here; it is opened with it.
static bool IsRoot(const std::wstring& folder) {
    if (folder.starts_with(L"\\\\")) return std::count(folder.begin(), folder.end(), L'\\') <= 3;
    return folder.size() <= 2;
}
static std::wstring Openable(const std::wstring& folder) {
    return IsRoot(folder) ? folder + L"\\" : folder;
}

std::wstring FolderLockKey(const fs::path& folder) {
    bool otherLocalShare = false;
    // The deepest folder of it that exists, and the parts below that don't yet.
    std::wstring existing = LockSpelling(FullPath(folder), IsThisComputer, otherLocalShare);
    std::vector<std::wstring> missing;
    while (!IsRoot(existing) && !Exists(existing)) {
        size_t last = existing.find_last_of(L'\\');
        if (last == std::wstring::npos) break;
        missing.insert(missing.begin(), existing.substr(last + 1));
        existing.resize(last);
    }
    std::wstring key = WithoutTrailingSeparators(FinalPath(Openable(existing)));
    for (const std::wstring& part : missing)
        key += L"\\" + part;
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

UserMessage FolderBusyMessage(const std::wstring& shownFolder) {
    return {L"Another Gravelorn setup is already working in " + shownFolder +
                L". Wait for it to finish, then try again.",
            {shownFolder}};
}

FolderLock LockInstallFolder(const fs::path& folder, const std::wstring& shownFolder) {
    const UserMessage busy = FolderBusyMessage(shownFolder);
    bool otherLocalShare = false;
    const std::wstring spelling = LockSpelling(FullPath(folder), IsThisComputer, otherLocalShare);
    if (otherLocalShare)
        throw Failed(shownFolder +
                         L" reaches a drive of this computer by a network name, which Setup can't "
                         L"tell from the drive itself. Choose the folder on the drive instead: " +
                         spelling + L".",
                     {shownFolder, spelling});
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
