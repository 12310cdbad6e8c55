/*
 * Checks that an address splits into host, port, path and query, and that a redirect's location
 * resolves against the address it came from. ResolveLocation and SameServer both take cracked
 * parts, so CrackUrl must succeed first, hence the ASSERTs.
 */
#include "services/url.h"

#include <gtest/gtest.h>

TEST(Url, SplitsWhatWinHttpIsGivenAndOnlyHttp) {
    CrackedUrl parts;
    ASSERT_TRUE(CrackUrl(L"https://api.github.com/repos/a/b/releases/latest?per_page=1&x=%20", parts));
    EXPECT_STREQ(parts.host, L"api.github.com");
    // No port is written, so 443 follows from https.
    EXPECT_EQ(parts.port, 443);
    EXPECT_TRUE(parts.secure());
    EXPECT_STREQ(parts.path, L"/repos/a/b/releases/latest");
    EXPECT_STREQ(parts.extra, L"?per_page=1&x=%20") << "the query goes along unchanged";
    ASSERT_TRUE(CrackUrl(L"http://127.0.0.1:8080/w/ok", parts));
    EXPECT_EQ(parts.port, 8080);
    EXPECT_FALSE(parts.secure());
    for (const wchar_t* refused : {L"ftp://example.com/x", L"file:///C:/x", L"not a url", L""})
        EXPECT_FALSE(CrackUrl(refused, parts)) << refused;
    // 300 letters plus ".com" make 304.
    EXPECT_FALSE(CrackUrl(L"https://" + std::wstring(300, L'h') + L".com/x", parts)) << "a host past 256";
}

TEST(Url, ARedirectLeadsToAnAbsoluteUrlOrAPathOfTheSameServer) {
    CrackedUrl from;
    ASSERT_TRUE(CrackUrl(L"http://127.0.0.1:8080/w/ok/repos/a/b", from));
    // A leading slash replaces the whole path of from, so /w/ok is dropped.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"https://objects.example/x?y=1", L"https://objects.example/x?y=1"},
        {L"/repositories/1/releases", L"http://127.0.0.1:8080/repositories/1/releases"},
        {L"repositories/1", L""}, // relative to a path: no answer does that
        {L"", L""},
    };
    for (const auto& [location, url] : cases)
        EXPECT_EQ(ResolveLocation(location, from), url) << location;
    CrackedUrl other, same;
    // Scheme case and path must not count; the port, 9090 against 8080, must.
    ASSERT_TRUE(CrackUrl(L"http://127.0.0.1:9090/x", other) && CrackUrl(L"HTTP://127.0.0.1:8080/y", same));
    EXPECT_FALSE(SameServer(from, other));
    EXPECT_TRUE(SameServer(from, same));
}
