#include "services/proxy.h"

#include "services/unique.h"

#include <winhttp.h>

#include <cwctype>
#include <vector>

static std::wstring LowerCase(std::wstring text) {
    for (wchar_t& c : text)
        c = wchar_t(towlower(c));
    return text;
}

static std::vector<std::wstring> SplitList(const std::wstring& list) {
    std::vector<std::wstring> items;
    std::wstring item;
    for (wchar_t c : list + L";") {
        if (c == L';' || c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            if (!item.empty()) items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return items;
}

std::wstring ProxyFromList(const std::wstring& list, const std::wstring& scheme) {
    std::wstring plain;
    const std::wstring wanted = LowerCase(scheme) + L"=";
    for (const std::wstring& item : SplitList(list)) {
        size_t equals = item.find(L'=');
        if (equals == std::wstring::npos) {
            if (plain.empty() && LowerCase(item) != L"direct") plain = item;
        } else if (LowerCase(item.substr(0, equals + 1)) == wanted && equals + 1 < item.size()) {
            return item.substr(equals + 1);
        }
    }
    return plain;
}

// '*' stands for any run of characters; everything else compares without case.
static bool WildcardMatch(const std::wstring& pattern, const std::wstring& text) {
    size_t p = 0, t = 0, star = std::wstring::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && towlower(pattern[p]) == towlower(text[t])) {
            ++p;
            ++t;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

bool BypassesProxy(const std::wstring& bypassList, const std::wstring& host) {
    for (std::wstring entry : SplitList(bypassList)) {
        if (LowerCase(entry) == L"<local>") {
            if (host.find(L'.') == std::wstring::npos) return true;
            continue;
        }
        // An entry may carry a scheme ("https://*.corp"); the host is what it is about.
        size_t scheme = entry.find(L"://");
        if (scheme != std::wstring::npos) entry = entry.substr(scheme + 3);
        if (WildcardMatch(entry, host)) return true;
    }
    return false;
}

std::wstring ProxyUrl(const std::wstring& proxy) {
    if (proxy.empty()) return {};
    for (wchar_t c : proxy)
        if (c <= L' ' || c == L'"' || c == L'\'' || c == L'\\') return {};
    return proxy.find(L"://") == std::wstring::npos ? L"http://" + proxy : proxy;
}

namespace {

// WinHTTP hands over its proxy texts to be freed with GlobalFree.
using UniqueGlobalString = Unique<CloseWith<GlobalFree, 0, wchar_t*>>;
using UniqueInternet = Unique<CloseWith<WinHttpCloseHandle>>;

struct Target {
    std::wstring scheme;
    std::wstring host;
};

bool CrackTarget(const std::wstring& url, Target& target) {
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = DWORD(-1);
    parts.dwHostNameLength = DWORD(-1);
    if (!WinHttpCrackUrl(url.c_str(), DWORD(url.size()), 0, &parts)) return false;
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
    target.scheme = parts.nScheme == INTERNET_SCHEME_HTTPS ? L"https" : L"http";
    target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    return true;
}

std::wstring Chosen(const wchar_t* list, const wchar_t* bypass, const Target& target) {
    if (!list || !*list) return {};
    if (bypass && BypassesProxy(bypass, target.host)) return {};
    return ProxyUrl(ProxyFromList(list, target.scheme));
}

// What automatic detection or the configuration script says; false when neither gave an answer.
bool AutomaticProxy(const std::wstring& url, const Target& target, bool detect, const wchar_t* script,
                    std::wstring& proxy) {
    UniqueInternet session(WinHttpOpen(L"Gravelorn-Setup", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return false;
    // Detection asks the network (DHCP, DNS), and a script has to be fetched: neither may hold the job.
    WinHttpSetTimeouts(session.get(), 5000, 5000, 5000, 5000);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (script && *script) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script;
    }
    if (detect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info)) return false;
    UniqueGlobalString list(info.lpszProxy), bypass(info.lpszProxyBypass);
    proxy = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? Chosen(list.get(), bypass.get(), target)
                                                                 : std::wstring();
    return true;
}

} // namespace

std::wstring ProxyForUrl(const std::wstring& url) {
    Target target;
    if (!CrackTarget(url, target)) return {};
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
    if (WinHttpGetIEProxyConfigForCurrentUser(&user)) {
        UniqueGlobalString script(user.lpszAutoConfigUrl), list(user.lpszProxy), bypass(user.lpszProxyBypass);
        std::wstring proxy;
        if ((user.fAutoDetect || script) &&
            AutomaticProxy(url, target, user.fAutoDetect != FALSE, script.get(), proxy))
            return proxy;
        if (list) return Chosen(list.get(), bypass.get(), target);
    }
    WINHTTP_PROXY_INFO machine{};
    if (!WinHttpGetDefaultProxyConfiguration(&machine)) return {};
    UniqueGlobalString list(machine.lpszProxy), bypass(machine.lpszProxyBypass);
    if (machine.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) return {};
    return Chosen(list.get(), bypass.get(), target);
}
