#pragma once
#include <windows.h>
#include <winhttp.h>

#include <string>

// An http or https URL in the parts WinHTTP asks for, in buffers of the sizes it allows.
struct CrackedUrl {
    wchar_t host[256] = {};
    wchar_t path[2048] = {};
    wchar_t extra[2048] = {}; // the query string
    INTERNET_PORT port = 0;
    INTERNET_SCHEME scheme = INTERNET_SCHEME_HTTP;
    bool secure() const { return scheme == INTERNET_SCHEME_HTTPS; }
};
// False for a URL WinHTTP can't split, or one that isn't http or https.
bool CrackUrl(const std::wstring& url, CrackedUrl& parts);
// The same server: host (without case), port and scheme.
bool SameServer(const CrackedUrl& a, const CrackedUrl& b);
// A redirect's Location against the URL it answered: an absolute URL as it is, a path on the same
// server; empty for anything else.
std::wstring ResolveLocation(const std::wstring& location, const CrackedUrl& from);
