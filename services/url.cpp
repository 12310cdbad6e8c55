/*
 * Splits URLs into parts through WinHTTP, compares the servers they name and turns a redirect's
 * location into a full URL.
 */
#include "services/url.h"

#include <cwchar>
#include <iterator>

bool CrackUrl(const std::wstring& url, CrackedUrl& parts) {
    URL_COMPONENTS components{};
    components.dwStructSize = sizeof components;
    // WinHTTP copies each part into the buffers of `parts`, and the call fails when one doesn't
    // fit.
    components.lpszHostName = parts.host;
    components.dwHostNameLength = DWORD(std::size(parts.host));
    components.lpszUrlPath = parts.path;
    components.dwUrlPathLength = DWORD(std::size(parts.path));
    components.lpszExtraInfo = parts.extra;
    components.dwExtraInfoLength = DWORD(std::size(parts.extra));
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &components)) return false;
    parts.port = components.nPort;
    parts.scheme = components.nScheme;
    return parts.scheme == INTERNET_SCHEME_HTTP || parts.scheme == INTERNET_SCHEME_HTTPS;
}

bool SameServer(const CrackedUrl& a, const CrackedUrl& b) {
    // Host names compare without regard to case; port and scheme must match as well.
    return _wcsicmp(a.host, b.host) == 0 && a.port == b.port && a.scheme == b.scheme;
}

std::wstring ResolveLocation(const std::wstring& location, const CrackedUrl& from) {
    if (location.find(L"://") != std::wstring::npos) return location;
    std::wstring base = std::wstring(from.secure() ? L"https://" : L"http://") + from.host + L":" +
                        std::to_wstring(from.port);
    return location.empty() || location[0] != L'/' ? std::wstring() : base + location;
}
