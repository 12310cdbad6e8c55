/*
 * Pins how Windows-style proxy settings are read: which proxy a list names for a scheme, which
 * hosts go around it, and how the result is written as a URL. An empty string stands for no proxy
 * throughout.
 */
#include "services/proxy.h"

#include <gtest/gtest.h>

TEST(ProxyFromList, TheSchemesEntryElseAPlainOne) {
    // An entry for the scheme wins, whatever its case; otherwise the first plain entry serves. An
    // ftp entry doesn't serve https, and DIRECT means no proxy.
    const std::tuple<const wchar_t*, const wchar_t*, const wchar_t*> cases[] = {
        {L"proxy.corp:8080", L"https", L"proxy.corp:8080"},
        {L"http=web:80;https=secure:443", L"https", L"secure:443"},
        {L"http=web:80;https=secure:443", L"http", L"web:80"},
        {L"HTTPS=secure:443", L"https", L"secure:443"},
        {L"ftp=files:21", L"https", L""},
        {L"first:1; second:2", L"https", L"first:1"},
        {L"first:1 second:2", L"https", L"first:1"},
        {L"DIRECT", L"https", L""},
        {L"", L"https", L""},
    };
    for (const auto& [list, scheme, proxy] : cases)
        EXPECT_EQ(ProxyFromList(list, scheme), proxy) << list << " " << scheme;
}

TEST(BypassesProxy, LocalNamesAndPatterns) {
    const std::tuple<const wchar_t*, const wchar_t*, bool> cases[] = {
        {L"<local>", L"intranet", true},
        {L"<local>", L"github.com", false},
        {L"*.corp;10.*", L"git.corp", true},
        {L"*.corp;10.*", L"10.1.2.3", true},
        {L"*.corp;10.*", L"github.com", false},
        {L"GITHUB.COM", L"github.com", true},
        {L"https://*.github.com", L"api.github.com", true},
        {L"", L"github.com", false},
    };
    for (const auto& [list, host, bypassed] : cases)
        EXPECT_EQ(BypassesProxy(list, host), bypassed) << list << " " << host;
}

TEST(ProxyUrl, ASchemeForGitAndNothingUnsafeOnACommandLine) {
    EXPECT_EQ(ProxyUrl(L"proxy.corp:8080"), L"http://proxy.corp:8080");
    EXPECT_EQ(ProxyUrl(L"https://proxy.corp:8443"), L"https://proxy.corp:8443");
    // A space or a quote would break up the word on a command line, so the whole value is dropped.
    EXPECT_EQ(ProxyUrl(L"proxy corp:8080"), L"");
    EXPECT_EQ(ProxyUrl(L"proxy\"x:1"), L"");
    EXPECT_EQ(ProxyUrl(L""), L"");
}

TEST(ProxyForUrl, NothingForWhatIsntTheWeb) {
    // These must be empty whatever proxy the machine running the tests has set.
    EXPECT_EQ(ProxyForUrl(L"file:///work/world/narvelle/gravelorn-ashvane.git"), L"");
    EXPECT_EQ(ProxyForUrl(L"not a url"), L"");
}
