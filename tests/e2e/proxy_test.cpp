#include "install/layout.h"
#include "services/text.h"
#include "tests/support/child.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
    // Git's settings beyond the proxy stay on its command line, which the log shows as it ran.
    std::string CloneLine(const std::string& scenario, const std::string& stallSeconds = "60",
                          const std::wstring& name = L"install") const {
        return "$ git -c http.lowSpeedLimit=1000 -c http.lowSpeedTime=" + stallSeconds +
               " clone -- http://github.invalid/s/" + scenario + "/narvelle/gravelorn-ashvane.git \"" +
               ToUtf8((folder_ / name / L"gravelorn-ashvane.cloning").wstring()) + "\"";
    }
    // A Git configuration of the user's own whose credential helper never answers, as a sign-in
    // window that nobody sees would.
    std::wstring WaitingHelper() const {
        const fs::path config = folder_ / L"gitconfig";
        WriteBytes(config, "[credential]\n\thelper = \"!f() { sleep 90; }; f\"\n");
        return FromUtf8(UnixPath(config));
    }

    TempFolder folder_{L"proxy"};
};

// The proxy's user name and password reach Git through its environment: Git signs in to the proxy
// with them, while no process's command line holds the password at any moment of the install, and
// neither the console nor setup.log does.
TEST_F(GitThroughProxy, GitSignsInToTheProxyAndNoCommandLineHoldsThePassword) {
    const std::string scenario = Scenario("auth");
    const fs::path stop = folder_ / L"stop-watching";
    Child watcher(L"\"" + (WorldBin() / L"python.exe").wstring() + L"\" \"" +
                      FromUtf8(UnixPath(SourceDir() / L"tests" / L"world" / L"watch-cmdlines.py")) +
                      L"\" \"" + stop.wstring() + L"\"",
                  {{{L"WATCH_SECRET", L"secret"}, {L"WATCH_SEEN", L"gravelorn-ashvane.cloning"}}});
    ASSERT_TRUE(watcher.ReadUntil("watching\n")) << watcher.Printed();
    RunResult run = Install(scenario, L"http://setup:secret@127.0.0.1:" + std::to_wstring(Port()));
    WriteBytes(stop, "");
    watcher.ReadToEnd();
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("\nprogress 1 Built\n"), std::string::npos);
    EXPECT_EQ(watcher.Printed().find("\nsecret "), std::string::npos) << watcher.Printed();
    const std::string seen = watcher.Printed().substr(watcher.Printed().rfind("seen ") + 5);
    EXPECT_GT(std::atoi(seen.c_str()), 0) << "the watch missed the clone: " << watcher.Printed();

    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_TRUE(Contains(lines, "Git goes through the proxy " + ToUtf8(Proxy()) + ".")) << run.output;
    EXPECT_TRUE(Contains(lines, CloneLine(scenario))) << run.output;
    const std::string checkout = "$ git -C \"" +
                                 ToUtf8((folder_ / L"install" / L"gravelorn-ashvane").wstring()) +
                                 "\" -c http.lowSpeedLimit=1000 -c http.lowSpeedTime=60 ";
    EXPECT_TRUE(Contains(lines, checkout + "fetch --tags --force origin"));
    EXPECT_TRUE(Contains(lines, checkout + "pull --ff-only"));
    EXPECT_EQ(run.output.find("secret"), std::string::npos);
    EXPECT_EQ(ReadBytes(folder_ / L"install" / L"setup.log").find("secret"), std::string::npos);
    std::vector<std::string> requests = Requests(scenario);
    EXPECT_TRUE(Contains(requests, "GET http://github.invalid/s/" + scenario +
                                       "/narvelle/gravelorn-ashvane.git/info/refs?service=git-upload-pack "
                                       "(signed in)"))
        << ReadBytes(BuildDir() / L"git-proxy" / L"requests.log");
}

TEST_F(GitThroughProxy, AProxyThatWantsASignInEndsTheJobAtOnce) {
    RunResult run = Install("signin", Proxy());
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(SplitLines(run.output).back(),
              "The proxy server asks for a sign-in, which Setup can't give. Allow "
              "GitHub without one, or run Setup on another network.");
    EXPECT_EQ(CountLines(run.output, "$ git -c "), 1u) << "a sign-in was tried again";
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

// GitHub answers 401 for a repository that went private, moved or was deleted, as if a sign-in
// could open it: with a credential helper configured that would wait for ever, the job still ends
// at once with what happened, and so for a 403 and a 404. None is tried again.
TEST_F(GitThroughProxy, ARepositoryClosedOrGoneEndsTheJobAtOnceWithWhatHappened) {
    const struct {
        std::string scenario;
        const char* message;
    } cases[] = {
        {Scenario("private"),
         "GitHub refused access to the project's repository (%s): it may have moved or become "
         "private. Check the address, or try again later."},
        {Scenario("forbidden"),
         "GitHub refused access to the project's repository (%s): it may have moved or "
         "become private. Check the address, or try again later."},
        {Scenario("ok") + "/nowhere",
         "GitHub says the project's repository (%s) wasn't found: it may have moved or "
         "been deleted. Check the address, or try again later."},
    };
    const std::wstring helper = WaitingHelper();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        ULONGLONG start = GetTickCount64();
        RunResult run = Install(c.scenario, Proxy(), {{L"GIT_CONFIG_GLOBAL", helper}},
                                FromUtf8(c.scenario.substr(0, c.scenario.find('-'))));
        ULONGLONG took = GetTickCount64() - start;
        EXPECT_EQ(run.exitCode, 1u);
        std::string message = c.message;
        message.replace(message.find("%s"), 2,
                        "http://github.invalid/s/" + c.scenario + "/narvelle/gravelorn-ashvane.git");
        EXPECT_EQ(SplitLines(run.output).back(), message) << run.output;
        EXPECT_EQ(CountLines(run.output, "$ git -c "), 1u);
        EXPECT_LT(took, 60000u);
    }
}

// A working copy whose repository went private since: its fetch is refused, and the job ends
// saying so rather than building the old code as if offline.
TEST_F(GitThroughProxy, AFetchRefusedAfterTheRepositoryWentPrivateEndsTheJob) {
    const std::string scenario = Scenario("ok");
    ASSERT_EQ(Install(scenario, Proxy()).exitCode, 0u);
    const fs::path checkout = folder_ / L"install" / L"gravelorn-ashvane";
    fs::remove(MarkerPath(checkout));
    const std::string closed = Scenario("private");
    RunTool(L"\"" + (WorldBin() / L"git.exe").wstring() + L"\" -C \"" + checkout.wstring() +
            L"\" remote set-url origin http://github.invalid/s/" + FromUtf8(closed) +
            L"/narvelle/gravelorn-ashvane.git");
    RunResult run = Install(closed, Proxy(), {{L"GIT_CONFIG_GLOBAL", WaitingHelper()}});
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(
        SplitLines(run.output).back(),
        "GitHub refused access to the project's repository (http://github.invalid/s/" + closed +
            "/narvelle/gravelorn-ashvane.git): it may have moved or become private. Check the address, or "
            "try again later.")
        << run.output;
}
