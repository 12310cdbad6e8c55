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

TEST(GitNetworkOptions, StallLimitAlwaysProxyWhenThereIsOne) {
    EXPECT_EQ(GitNetworkOptions(L""), L"-c http.lowSpeedLimit=1000 -c http.lowSpeedTime=60");
    EXPECT_EQ(GitNetworkOptions(L"http://proxy.corp:8080", L"5"),
              L"-c http.proxy=http://proxy.corp:8080 -c http.lowSpeedLimit=1000 -c http.lowSpeedTime=5");
}

TEST(SplitNul, PartsWithoutEmptyOnes) {
    using namespace std::string_literals;
    EXPECT_EQ(SplitNul("a\0b c\0\0d"s), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(SplitNul(""), std::vector<std::string>{});
}
