/*
 * Takes a token from the process environment and decides which hosts may receive it. Nothing is
 * cached: each GitHubToken call reads the variables again.
 */
#include "services/github_token.h"

#include <windows.h>

#include <cwctype>

std::string GitHubToken() {
    for (const wchar_t* name : {L"GITHUB_TOKEN", L"GH_TOKEN"}) {
        wchar_t value[4096];
        DWORD length = GetEnvironmentVariableW(name, value, 4096);
        // Zero means unset or empty; 4096 or more means the value didn't fit the buffer. Either
        // way the next name gets its turn.
        if (length == 0 || length >= 4096) continue;
        std::wstring_view token(value, length);
        while (!token.empty() && (token.front() == L' ' || token.front() == L'\t'))
            token.remove_prefix(1);
        while (!token.empty() && (token.back() == L' ' || token.back() == L'\t' || token.back() == L'\r' ||
                                  token.back() == L'\n'))
            token.remove_suffix(1);
        if (token.empty()) continue;
        std::string ascii;
        for (wchar_t c : token) {
            // This ends the search as well: GH_TOKEN is not tried after a malformed GITHUB_TOKEN,
            // though it is after a blank one.
            if (c <= 0x20 || c >= 0x7F) return {}; // can't be a header's value: never sent
            ascii += char(c);
        }
        return ascii;
    }
    return {};
}

bool TokenMayGo(std::wstring_view host, bool secure) {
    if (secure) return true;
    std::wstring lower(host);
    for (wchar_t& c : lower)
        c = towlower(c);
    // The whole name must match, so one that merely starts with "localhost" is refused.
    return lower == L"127.0.0.1" || lower == L"localhost" || lower == L"::1" || lower == L"[::1]";
}

bool TokenMayFollow(const CrackedUrl& origin, const CrackedUrl& target) {
    return SameServer(origin, target) && TokenMayGo(target.host, target.secure());
}
