#include "services/text.h"
#include "tests/support/child.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

// The stand-in for GitHub's Git hosting behind a web proxy (tests/world/git_proxy.py), started by
// the git_proxy fixture. Its host names end in .invalid: Git reaches them through the proxy or not
// at all. Wine's WinHTTP takes the machine's proxy from HTTP_PROXY, which the Linux Git ignores.
class GitThroughProxy : public ::testing::Test {
  protected:
    static int Port() {
        std::ifstream ports(BuildDir() / L"git-proxy" / L"ports");
        std::string key;
        int value = 0;
        while (ports >> key >> value)
            if (key == "proxy") return value;
        return 0;
    }
    std::wstring Proxy() const { return L"http://127.0.0.1:" + std::to_wstring(Port()); }
    // Each test's requests carry a scenario of their own.
    std::string Scenario(const std::string& kind) const {
        return kind + "-" + ToUtf8(folder_.path().filename().wstring());
    }
    RunResult Install(const std::string& scenario, const std::wstring& proxy,
                      EnvironmentChanges settings = {}, const std::wstring& name = L"install") const {
        EnvironmentChanges environment = WorldEnvironment();
        environment[L"GRAVELORN_SETUP_GITHUB"] = L"http://github.invalid/s/" + FromUtf8(scenario);
        environment[L"HTTP_PROXY"] = proxy;
        for (const auto& [name, value] : settings)
            environment[name] = value;
        return RunProgram(ConsoleInstallCommand(folder_ / name), environment);
    }
    static std::vector<std::string> Requests(const std::string& scenario) {
        std::vector<std::string> requests;
        for (const std::string& line : SplitLines(ReadBytes(BuildDir() / L"git-proxy" / L"requests.log")))
            if (line.starts_with(scenario + " ")) requests.push_back(line.substr(scenario.size() + 1));
        return requests;
    }
    static size_t CountLines(const std::string& output, const std::string& start) {
        std::vector<std::string> lines = SplitLines(output);
        return size_t(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& line) { return line.starts_with(start); }));
    }
    std::string CloneLine(const std::string& scenario, const std::string& stallSeconds = "60",
                          const std::wstring& name = L"install") const {
        return "$ git -c http.proxy=" + ToUtf8(Proxy()) +
               " -c http.lowSpeedLimit=1000 -c http.lowSpeedTime=" + stallSeconds +
               " clone http://github.invalid/s/" + scenario + "/narvelle/gravelorn-ashvane.git \"" +
               ToUtf8((folder_ / name / L"gravelorn-ashvane.cloning").wstring()) + "\"";
    }

    TempFolder folder_{L"proxy"};
};

TEST_F(GitThroughProxy, GitUsesTheProxyWinHttpFindsAndTheLogKeepsItsPasswordOut) {
    const std::string scenario = Scenario("ok");
    RunResult run = Install(scenario, L"http://setup:secret@127.0.0.1:" + std::to_wstring(Port()));
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("\nprogress 1 Built\n"), std::string::npos);
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_TRUE(Contains(lines, CloneLine(scenario))) << run.output;
    const std::string checkout =
        "$ git -C \"" + ToUtf8((folder_ / L"install" / L"gravelorn-ashvane").wstring()) +
        "\" -c http.proxy=" + ToUtf8(Proxy()) + " -c http.lowSpeedLimit=1000 -c http.lowSpeedTime=60 ";
    EXPECT_TRUE(Contains(lines, checkout + "fetch --tags origin"));
    EXPECT_TRUE(Contains(lines, checkout + "pull --ff-only"));
    EXPECT_EQ(run.output.find("secret"), std::string::npos);
    EXPECT_EQ(ReadBytes(folder_ / L"install" / L"setup.log").find("secret"), std::string::npos);
    std::vector<std::string> requests = Requests(scenario);
    EXPECT_TRUE(Contains(requests, "GET http://github.invalid/s/" + scenario +
                                       "/narvelle/gravelorn-ashvane.git/info/refs?service=git-upload-pack"))
        << ReadBytes(BuildDir() / L"git-proxy" / L"requests.log");
}

TEST_F(GitThroughProxy, AProxyThatWantsASignInEndsTheJobAtOnce) {
    RunResult run = Install("signin", Proxy());
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(SplitLines(run.output).back(),
              "The proxy server asks for a sign-in, which Setup can't give. Allow "
              "GitHub without one, or run Setup on another network.");
    EXPECT_EQ(CountLines(run.output, "$ git -c http.proxy"), 1u) << "a sign-in was tried again";
    EXPECT_FALSE(fs::exists(folder_ / L"install" / L"gravelorn-ashvane.cloning"));
}

TEST_F(GitThroughProxy, ACloneThatBreaksOrStallsIsMadeAgainFromTheStart) {
    struct Case {
        std::string kind;
        size_t tries;
        std::string stallSeconds;
    };
    for (const Case& test : {Case{"fail2", 3, "60"}, Case{"stall1", 2, "2"}}) {
        SCOPED_TRACE(test.kind);
        const std::string scenario = Scenario(test.kind);
        const std::wstring name = FromUtf8(test.kind);
        RunResult run = Install(
            scenario, Proxy(),
            {{L"GRAVELORN_SETUP_NETWORK_LIMITS", L"pause=0.05,stall=" + FromUtf8(test.stallSeconds)}}, name);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_EQ(CountLines(run.output, CloneLine(scenario, test.stallSeconds, name)), test.tries)
            << run.output;
        EXPECT_EQ(CountLines(run.output, "(the download of the source code broke off - trying again)"),
                  test.tries - 1);
    }
}

TEST_F(GitThroughProxy, ARepositoryThatIsntThereIsNotTriedAgain) {
    const std::string scenario = Scenario("ok") + "/nowhere";
    RunResult run = Install(scenario, Proxy());
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(SplitLines(run.output).back(), "Couldn't download the source code from GitHub.");
    EXPECT_EQ(CountLines(run.output, "$ git -c http.proxy"), 1u);
}
