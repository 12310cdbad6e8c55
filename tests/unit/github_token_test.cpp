#include "services/github_token.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(Token, ComesFromEitherVariableAndOnlyAsAHeaderCanCarryIt) {
    SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
    SetEnvironmentVariableW(L"GH_TOKEN", nullptr);
    EXPECT_EQ(GitHubToken(), "");
    SetEnvironmentVariableW(L"GH_TOKEN", L" ghp_second\r\n");
    EXPECT_EQ(GitHubToken(), "ghp_second");
    SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_first");
    EXPECT_EQ(GitHubToken(), "ghp_first");
    SetEnvironmentVariableW(L"GITHUB_TOKEN", L"ghp_a\r\nX-Evil: 1");
    EXPECT_EQ(GitHubToken(), "") << "a value that would add a header is never sent";
    SetEnvironmentVariableW(L"GITHUB_TOKEN", nullptr);
    SetEnvironmentVariableW(L"GH_TOKEN", nullptr);
}

TEST(Token, GoesOnlyToTheServerItWasMeantForAndNeverInTheClear) {
    EXPECT_TRUE(TokenMayGo(L"api.github.com", true));
    EXPECT_FALSE(TokenMayGo(L"api.github.com", false));
    EXPECT_TRUE(TokenMayGo(L"127.0.0.1", false));
    EXPECT_TRUE(TokenMayGo(L"LocalHost", false));
    EXPECT_FALSE(TokenMayGo(L"127.0.0.1.example.com", false));

    // Where an API request's redirects lead it.
    const struct {
        const wchar_t* origin;
        const wchar_t* target;
        bool sent;
    } cases[] = {
        {L"https://api.github.com/repos/a/b", L"https://api.github.com/repositories/1", true},
        {L"https://api.github.com/repos/a/b", L"https://API.GitHub.com/x", true},
        {L"https://api.github.com/repos/a/b", L"https://objects.githubusercontent.com/x", false},
        {L"https://api.github.com/repos/a/b", L"https://api.github.com:8443/x", false},
        {L"https://api.github.com/repos/a/b", L"http://api.github.com/x", false},
        {L"http://127.0.0.1:8080/repos/a/b", L"http://127.0.0.1:8080/x", true},
        {L"http://127.0.0.1:8080/repos/a/b", L"http://127.0.0.1:9090/x", false},
        {L"http://mirror.example/repos/a/b", L"http://mirror.example/x", false},
    };
    for (const auto& c : cases) {
        CrackedUrl origin, target;
        ASSERT_TRUE(CrackUrl(c.origin, origin) && CrackUrl(c.target, target)) << c.target;
        EXPECT_EQ(TokenMayFollow(origin, target), c.sent) << c.origin << " -> " << c.target;
    }
}
