#include "services/paths.h"

#include <windows.h>

#include <cwctype>

// Where the parts begin: after "C:\", "\\server\share\" or "\\.\device\".
static size_t RootLength(const std::wstring& path) {
    if (path.size() >= 2 && path[1] == L':') return path.size() >= 3 && path[2] == L'\\' ? 3 : 2;
    if (!path.starts_with(L"\\\\")) return path.starts_with(L"\\") ? 1 : 0;
    size_t server = path.find(L'\\', 2);
    // Without a share, the whole text counts as root and is left untouched.
    if (server == std::wstring::npos) return path.size();
    size_t share = path.find(L'\\', server + 1);
    return share == std::wstring::npos ? path.size() : share + 1;
}

std::wstring WithoutTrailingSpacesAndDots(const std::wstring& absolutePath) {
    size_t root = RootLength(absolutePath);
    std::wstring result = absolutePath.substr(0, root);
    size_t at = root;
    while (at <= absolutePath.size()) {
        size_t end = absolutePath.find(L'\\', at);
        if (end == std::wstring::npos) end = absolutePath.size();
        std::wstring part = absolutePath.substr(at, end - at);
        while (!part.empty() && (part.back() == L' ' || part.back() == L'.'))
            part.pop_back();
        // Empty parts vanish, so doubled and trailing backslashes go too: "C:\a. \\b\" gives
        // "C:\a\b".
        if (!part.empty()) {
            if (!result.empty() && result.back() != L'\\') result += L'\\';
            result += part;
        }
        at = end + 1;
    }
    return result;
}

std::wstring WithoutPrefix(const std::wstring& path) {
    if (!path.starts_with(L"\\\\?\\") && !path.starts_with(L"\\\\.\\")) return path;
    if (path.size() > 8 && _wcsnicmp(path.c_str() + 4, L"UNC\\", 4) == 0) return L"\\\\" + path.substr(8);
    // Without the backslash, "C:" would mean the drive's current folder, so "\\?\C:" keeps its
    // prefix.
    bool drive = path.size() >= 7 && iswalpha(path[4]) && path[5] == L':' && path[6] == L'\\';
    return drive ? path.substr(4) : path;
}

// GetFullPathNameW and the part rule.
static std::wstring FullPath(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // The first call counted the terminating null and this one doesn't, so a length not below size
    // means the result no longer fitted.
    if (length == 0 || length >= size) return path;
    full.resize(length);
    return WithoutTrailingSpacesAndDots(full);
}

std::wstring CanonicalPath(const std::wstring& path) {
    if (path.find_first_not_of(L' ') == std::wstring::npos) return {};
    if (path.starts_with(L"\\\\?\\")) {
        // Literal only where the literal spelling means something the plain one can't say.
        std::wstring plain = WithoutPrefix(path);
        while (plain.size() > 3 && plain.back() == L'\\')
            plain.pop_back();
        // "\\?\C:\a." stays as it is, because cleaning turns "C:\a." into "C:\a", a different
        // name.
        return plain != path && FullPath(plain) == plain ? plain : path;
    }
    return WithoutPrefix(FullPath(path));
}
