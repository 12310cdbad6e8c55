#include "install/git.h"

#include <gtest/gtest.h>

TEST(GitFailureReason, GitsFatalLineElseItsLastElseTheCode) {
    GitAnswer answer;
    answer.exitCode = 128;
    EXPECT_EQ(GitFailureReason(answer), L"exit code 128");
    answer.lastLine = "hint: something";
    EXPECT_EQ(GitFailureReason(answer), L"hint: something");
    answer.lastFatal = "fatal: detected dubious ownership in repository at 'E:/Games/gravelorn-ashvane'";
    EXPECT_EQ(GitFailureReason(answer),
              L"fatal: detected dubious ownership in repository at 'E:/Games/gravelorn-ashvane'");
}

TEST(GitFailures, TheNetworkIsTriedAgainADefiniteAnswerIsNot) {
    const std::pair<const char*, bool> network[] = {
        {"fatal: unable to access 'https://github.com/narvelle/gravelorn-ashvane.git/': Could not resolve "
         "host: "
         "github.com",
         true},
        {"fatal: unable to access 'https://github.com/x.git/': Failed to connect to github.com port 443",
         true},
        {"error: RPC failed; curl 92 HTTP/2 stream 5 was not closed cleanly: CANCEL (err 8)", true},
        {"fatal: early EOF", true},
        {"error: Operation too slow. Less than 1000 bytes/sec transferred the last 60 seconds", true},
        {"fatal: unable to access 'https://github.com/x.git/': The requested URL returned error: 502", true},
        {"fatal: unable to access 'https://github.com/x.git/': The requested URL returned error: 429", true},
        {"fatal: unable to access 'https://github.com/x.git/': The requested URL returned error: 404", false},
        {"fatal: unable to access 'https://github.com/x.git/': The requested URL returned error: 403", false},
        {"fatal: repository 'https://github.com/narvelle/nowhere.git/' not found", false},
        {"fatal: could not create work tree dir 'x': No space left on device", false},
        {"fatal: unable to access 'http://x/': The requested URL returned error: 407", false},
    };
    for (const auto& [line, retried] : network)
        EXPECT_EQ(IsNetworkFailure(line), retried) << line;
    EXPECT_TRUE(
        AsksForProxySignIn("fatal: unable to access 'http://x/': The requested URL returned error: 407"));
    EXPECT_TRUE(AsksForProxySignIn("fatal: unable to access 'https://github.com/x.git/': Received HTTP code "
                                   "407 from proxy after CONNECT"));
    EXPECT_FALSE(AsksForProxySignIn("Receiving objects: 100% (407/407), done."));
    EXPECT_FALSE(
        AsksForProxySignIn("fatal: unable to access 'https://x/': The requested URL returned error: 401"));
}

// Git's own words for GitHub closing a repository or not having it, from its curl and from GitHub.
TEST(GitFailures, ARepositoryClosedOrGoneIsToldFromGitsWords) {
    const std::pair<const char*, GitRefusal> cases[] = {
        {"fatal: could not read Username for 'https://github.com': terminal prompts disabled",
         GitRefusal::Refused},
        {"fatal: Cannot prompt because user interactivity has been disabled.\nfatal: could not read Password",
         GitRefusal::Refused},
        {"remote: Invalid username or password.\nfatal: Authentication failed for "
         "'https://github.com/x.git/'",
         GitRefusal::Refused},
        {"fatal: unable to access 'https://github.com/x.git/': The requested URL returned error: 403",
         GitRefusal::Refused},
        {"remote: Repository not found.\nfatal: repository 'https://github.com/x.git/' not found",
         GitRefusal::NotFound},
        {"fatal: repository 'http://github.invalid/narvelle/gravelorn-ashvane.git/' not found",
         GitRefusal::NotFound},
        {"fatal: unable to access 'https://github.com/x.git/': The requested URL returned error: 404",
         GitRefusal::NotFound},
        {"fatal: unable to access 'https://github.com/x.git/': Could not resolve host: github.com",
         GitRefusal::None},
        {"fatal: unable to access 'http://x/': The requested URL returned error: 407", GitRefusal::None},
        {"fatal: could not create work tree dir 'x': No space left on device", GitRefusal::None},
    };
    for (const auto& [lines, refusal] : cases)
        EXPECT_EQ(RefusalIn(lines), refusal) << lines;
}

TEST(GitEnvironment, NothingWaitsForAPersonAndTheProxyFollowsTheUsersOwnSettings) {
    auto value = [](const std::vector<EnvironmentSetting>& settings, const std::wstring& name) {
        std::optional<std::wstring> found;
        for (const EnvironmentSetting& setting : settings)
            if (setting.name == name) found = setting.value;
        return found;
    };
    std::vector<EnvironmentSetting> plain = GitEnvironment(L"", std::nullopt);
    EXPECT_EQ(value(plain, L"GIT_TERMINAL_PROMPT"), L"0");
    EXPECT_EQ(value(plain, L"GCM_INTERACTIVE"), L"never");
    EXPECT_EQ(value(plain, L"GIT_ASKPASS"), L"") << "set, and empty";
    EXPECT_EQ(value(plain, L"GIT_CONFIG_COUNT"), L"1");
    EXPECT_EQ(value(plain, L"GIT_CONFIG_KEY_0"), L"credential.helper");
    EXPECT_EQ(value(plain, L"GIT_CONFIG_VALUE_0"), L"");

    // Two settings of the user's own come first and stay; a count that isn't one is replaced.
    const std::wstring proxy = L"http://user:secret@proxy.corp:8080";
    std::vector<EnvironmentSetting> after = GitEnvironment(proxy, L"2");
    EXPECT_EQ(value(after, L"GIT_CONFIG_COUNT"), L"4");
    EXPECT_FALSE(value(after, L"GIT_CONFIG_KEY_0"));
    EXPECT_EQ(value(after, L"GIT_CONFIG_KEY_2"), L"credential.helper");
    EXPECT_EQ(value(after, L"GIT_CONFIG_KEY_3"), L"http.proxy");
    EXPECT_EQ(value(after, L"GIT_CONFIG_VALUE_3"), proxy);
    for (const wchar_t* bogus : {L"x", L"-1", L"99999"})
        EXPECT_EQ(value(GitEnvironment(proxy, bogus), L"GIT_CONFIG_KEY_1"), L"http.proxy") << bogus;
    EXPECT_EQ(GitNetworkOptions(L"5"), L"-c http.lowSpeedLimit=1000 -c http.lowSpeedTime=5");
}

TEST(SplitNul, PartsWithoutEmptyOnes) {
    using namespace std::string_literals;
    EXPECT_EQ(SplitNul("a\0b c\0\0d"s), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(SplitNul(""), std::vector<std::string>{});
}
