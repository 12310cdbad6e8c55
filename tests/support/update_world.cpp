/*
 * Gives each test a private bare clone of the world's repository and runs console installs against
 * it. The clone sits in the test's own folder under the same owner and name as in the world, and
 * Environment points the setup at it; the Git variants build on that with settings and attributes
 * files written beside it. Publish and MoveTag change the clone through a second working copy,
 * while KillAt stops a setup at the instant Git announces in a file.
 */
#include "tests/support/update_world.h"

#include "install/layout.h"
#include "services/files.h"
#include "services/text.h"

// The old PATH is read before the body changes it, and folder_ already exists when the body runs,
// since members are initialised first.
UpdateWorld::UpdateWorld() : oldPath_(EnvironmentVariable(L"PATH")) {
    // The fixture's own Git runs are found on this process's PATH.
    SetEnvironmentVariableW(L"PATH", PathWithTools().c_str());
    remote_ = folder_ / L"hub" / L"narvelle" / L"gravelorn-ashvane.git";
    // A bare clone has no working copy, so Publish can push to its main branch.
    RunTool(L"git clone -q --bare " + WorldUrl() + L"/narvelle/gravelorn-ashvane.git " +
            Quote(remote_.wstring()));
}

UpdateWorld::~UpdateWorld() {
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
}

EnvironmentChanges UpdateWorld::Environment(const std::wstring& buildSwitches) const {
    EnvironmentChanges environment = WorldEnvironment(buildSwitches);
    environment[L"GRAVELORN_SETUP_GITHUB"] = L"file://" + FromUtf8(UnixPath(folder_ / L"hub"));
    return environment;
}

// Both files have fixed names in the test's folder, so a later call replaces the settings that an
// earlier call's environment points to.
EnvironmentChanges UpdateWorld::WithGitSettings(const std::string& settings,
                                                const std::string& attributes) const {
    WriteBytes(folder_ / L"attributes", attributes);
    WriteBytes(folder_ / L"gitconfig",
               settings + "[core]\n\tattributesFile = " + UnixPath(folder_ / L"attributes") + "\n");
    EnvironmentChanges environment = Environment();
    // Git reads this file in place of the user's own global configuration.
    environment[L"GIT_CONFIG_GLOBAL"] = FromUtf8(UnixPath(folder_ / L"gitconfig"));
    return environment;
}

EnvironmentChanges UpdateWorld::Held(const std::string& role, int seconds) const {
    const std::string script = UnixPath(SourceDir() / L"tests" / L"world" / L"slow-git.sh");
    // Git honours packObjectsHook only from configuration outside the repository, which is why it
    // goes into the global file. The "*" attribute sends each checked-out file through the smudge
    // script.
    EnvironmentChanges environment =
        WithGitSettings("[uploadpack]\n\tpackObjectsHook = sh " + script + " pack\n" +
                            "[filter \"slow\"]\n\tsmudge = sh " + script + " smudge\n",
                        "* filter=slow\n");
    environment[L"GRAVELORN_TEST_GIT_SLOW"] = FromUtf8(role);
    environment[L"GRAVELORN_TEST_GIT_INSTANT"] = FromUtf8(UnixPath(Instant()));
    environment[L"GRAVELORN_TEST_GIT_PAUSE"] = std::to_wstring(seconds);
    return environment;
}

EnvironmentChanges UpdateWorld::SmudgeFails(const std::string& path, const std::string& text) const {
    const std::string script = UnixPath(SourceDir() / L"tests" / L"world" / L"failing-smudge.sh");
    // Git puts the file's path in place of %f. With "required" a failing filter fails the
    // checkout; otherwise Git would go on with the unfiltered content. "clean = cat" leaves
    // content as it is on the way in.
    EnvironmentChanges environment = WithGitSettings("[filter \"broken\"]\n\tsmudge = sh " + script +
                                                         " %f\n\tclean = cat\n\trequired = true\n",
                                                     "/VERSION filter=broken\n/data/* filter=broken\n");
    environment[L"GRAVELORN_TEST_SMUDGE_FAIL_PATH"] = FromUtf8(path);
    if (!text.empty()) environment[L"GRAVELORN_TEST_SMUDGE_FAIL_TEXT"] = FromUtf8(text);
    return environment;
}

RunResult UpdateWorld::Run(const std::wstring& name, const std::wstring& buildSwitches) const {
    return RunProgram(ConsoleInstallCommand(Install(name)), Environment(buildSwitches));
}

// An ASSERT that fails in here leaves only this function, and the calling test goes on. The kill
// has to come within the pause that Held sets, 30 seconds by default.
void UpdateWorld::KillAt(const std::string& role, const std::wstring& name) const {
    // Its output goes where this program's does: nothing has to be read while the test waits.
    Child setup(ConsoleInstallCommand(Install(name)), {Held(role), {}, false});
    ASSERT_TRUE(setup.Started()) << setup.Printed();
    bool reached = false;
    // The instant comes from Git itself: no fixed sleeps, only a generous bound.
    for (int waited = 0; waited < 60000 && setup.Running() && !reached; waited += 10) {
        reached = Exists(Instant());
        if (!reached) Sleep(10);
    }
    DWORD ended = STILL_ACTIVE;
    GetExitCodeProcess(setup.Process(), &ended);
    // The file is looked for once more, as it may have appeared between the loop's last look and
    // the setup's end. An exit code of 259 (STILL_ACTIVE) in the message means that the setup was
    // still running.
    ASSERT_TRUE(reached || Exists(Instant()))
        << "Git never reached the instant; the setup's exit code: " << ended;
    KillNine(Install(name));
    DWORD exitCode = 0;
    EXPECT_TRUE(setup.WaitFor(60000, exitCode));
    // A leftover file would make the next KillAt believe at once that Git had got there.
    fs::remove(Instant());
}

std::string UpdateWorld::Git(const std::wstring& arguments, const std::wstring& name) const {
    return Trimmed(RunTool(L"git -C " + Quote(Checkout(name).wstring()) + L" " + arguments));
}

std::string UpdateWorld::Publish(const std::map<std::wstring, std::string>& files) const {
    // The working copy is cloned on the first call and kept, so later commits build on earlier
    // ones and push without force.
    fs::path work = folder_ / L"publish";
    if (!fs::exists(work))
        RunTool(L"git clone -q " + Quote(remote_.wstring()) + L" " + Quote(work.wstring()));
    for (const auto& [file, text] : files)
        WriteBytes(work / file, text);
    const std::wstring git = L"git -C " + Quote(work.wstring()) + L" ";
    RunTool(git + L"add -A");
    // The identity is given on the command line, so no Git configuration is needed. A commit
    // without changes exits with an error, which RunTool reports: each call has to change
    // something.
    RunTool(git + L"-c user.name=Narvelle -c user.email=build@narvelle.invalid commit -q -m Next");
    RunTool(git + L"push -q origin main");
    return Trimmed(RunTool(git + L"rev-parse HEAD"));
}

// Works in the copy that Publish made, so Publish has to be called first. Both the local tag and
// the one in the repository exist already, hence -f for the first and --force for the second.
void UpdateWorld::MoveTag(const std::wstring& tag, const std::string& commit) const {
    const std::wstring git = L"git -C " + Quote((folder_ / L"publish").wstring()) + L" ";
    RunTool(git + L"-c user.name=Narvelle -c user.email=build@narvelle.invalid tag -f -a -m Again " + tag +
            L" " + FromUtf8(commit));
    RunTool(git + L"push -q --force origin refs/tags/" + tag);
}

void UpdateWorld::Outdate(const std::wstring& name) const {
    fs::remove(MarkerPath(Checkout(name)));
}

fs::path UpdateWorld::SavedFolder(const std::wstring& name) const {
    std::vector<std::wstring> stamps = Entries(Install(name) / L"gravelorn-ashvane-saved");
    EXPECT_EQ(stamps.size(), 1u);
    // An empty list has already failed the expectation above; the made-up name avoids front() on
    // an empty vector.
    return Install(name) / L"gravelorn-ashvane-saved" / (stamps.empty() ? L"(none)" : stamps.front());
}

void UpdateWorld::ExpectBuilt(const RunResult& run) {
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    // The line ends on both sides make this match a whole line, not part of a longer one.
    EXPECT_TRUE(Has(run.output, "\nprogress 1 Built\n")) << run.output;
}

std::string UpdateWorld::LastLine(const RunResult& run) {
    std::vector<std::string> lines = SplitLines(run.output);
    return lines.empty() ? std::string() : lines.back();
}

std::string UpdateWorld::Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

void KillNine(const fs::path& installFolder) {
    fs::path script = SourceDir() / L"tests" / L"world" / L"kill-setup.py";
    // By its full path: a test's own PATH need not hold the world's tools.
    RunResult killed = RunProgram(Quote((WorldBin() / L"python.exe").wstring()) + L" " +
                                      Quote(script.wstring()) + L" " + Quote(installFolder.wstring()),
                                  {{L"PATH", PathWithTools()}});
    EXPECT_EQ(killed.exitCode, 0u) << "no setup to kill: " << killed.output;
}
