#include "install/layout.h"
#include "services/unique.h"
#include "services/process.h"
#include "install/path_limit.h"
#include "services/text.h"
#include "tests/support/console.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>

// The world's failing build prints "FAILED: build/obj/app/Main.OBJ" as its last such line.
static const std::string BuildFailed =
    "FAILED: build/obj/app/Main.OBJ. The build failed. The log above (also in setup.log) says why; ";
static const std::string ReportWithoutLauncher = "a GitHub issue with setup.log attached gets it looked at.";
static const std::string ReportWithLauncher =
    "Help > Report a bug in the launcher, or a GitHub issue with setup.log attached, gets it looked at.";

// Console installs as a parent program runs them, against the test world.
static RunResult ConsoleInstall(const fs::path& installFolder, const fs::path& game,
                                const std::wstring& buildSwitches = {}) {
    return RunSetup({L"--prepare", L"--out", installFolder.wstring(), L"--game", game.wstring()},
                    WorldEnvironment(buildSwitches));
}

static size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

TEST(ConsoleInstall, BuildsTheGameEndToEndAndThenKnowsItIsBuilt) {
    TempFolder folder;
    fs::path install = folder / L"Games" / L"Gravelorn \u00e9";
    RunResult run = ConsoleInstall(install, WorldDir() / L"disc.iso");
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Gravelorn is built.");
    EXPECT_EQ(lines[lines.size() - 2], "progress 1 Built");
    EXPECT_TRUE(Contains(lines, "Git: using " + ToUtf8((WorldBin() / L"git.exe").wstring())));
    EXPECT_TRUE(Contains(lines, "Python: using " + ToUtf8((WorldBin() / L"python.exe").wstring())));
    size_t tools = IndexOf(lines, "progress 0.000 Checking the tools");
    size_t source = IndexOf(lines, "progress 0.150 Downloading the source code");
    size_t build = IndexOf(lines, "progress 0.200 Building (the first build takes 10-30 minutes)");
    EXPECT_LT(tools, source);
    EXPECT_LT(source, build);
    EXPECT_LT(build, lines.size());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("progress ", 0) == 0 && line.ends_with(" Compiling");
    })) << "a status line of the build";
    EXPECT_TRUE(Contains(lines, "Build finished.")) << "the build's unterminated last line";
    ExpectHonestProgress(lines);

    EXPECT_EQ(ReadBytes(MarkerPath(install / L"gravelorn-ashvane")), std::string(SetupVersion) + "\r\n");
    std::vector<std::string> log = SplitLines(ReadBytes(install / L"setup.log"));
    EXPECT_EQ(log.back(), "Gravelorn is built.\r");
    EXPECT_FALSE(Contains(log, "  40%\r")) << "progress meters stay out of the log";

    RunResult again = ConsoleInstall(install, WorldDir() / L"disc.iso");
    EXPECT_EQ(again.output, "progress 1 Already built\n");
    EXPECT_EQ(again.exitCode, 0u);
}

TEST(ConsoleInstall, ADiscFolderEndingInABackslashReachesTheBuildScript) {
    TempFolder folder;
    RunResult run = ConsoleInstall(folder / L"install", (WorldDir() / L"disc").wstring() + L"\\");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(
        fs::exists(folder / L"install" / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex"));
}

// The message begins with the build's own reason; the launcher's bug report is offered only once a
// launcher has been built (by the second run here).
TEST(ConsoleInstall, AFailedBuildSaysItsOwnReasonFirstAndLeavesNoMarker) {
    TempFolder folder;
    for (const std::string& report : {ReportWithoutLauncher, ReportWithLauncher}) {
        RunResult run = ConsoleInstall(folder.path(), WorldDir() / L"disc.iso", L"fail");
        std::vector<std::string> lines = SplitLines(run.output);
        EXPECT_EQ(run.exitCode, 1u);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), BuildFailed + report);
        EXPECT_TRUE(Contains(lines, "ninja: build stopped: subcommand failed."));
        EXPECT_FALSE(Contains(lines, "progress 1 Built"));
        ExpectHonestProgress(lines);
        EXPECT_FALSE(fs::exists(MarkerPath(folder / L"gravelorn-ashvane")));
        EXPECT_EQ(SplitLines(ReadBytes(folder / L"setup.log")).back(), BuildFailed + report + "\r");
        if (report == ReportWithoutLauncher) {
            ASSERT_EQ(ConsoleInstall(folder.path(), WorldDir() / L"disc.iso").exitCode, 0u);
            fs::remove(MarkerPath(folder / L"gravelorn-ashvane"));
        }
    }
}

TEST(ConsoleInstall, ABuildWithoutALauncherIsNoSuccess) {
    TempFolder folder;
    RunResult run = ConsoleInstall(folder.path(), WorldDir() / L"disc.iso", L"nolauncher");
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "The build finished but GravelornLauncher.exe isn't there.");
    EXPECT_FALSE(Contains(lines, "progress 1 Built"));
    EXPECT_FALSE(fs::exists(MarkerPath(folder / L"gravelorn-ashvane")));
}

TEST(ConsoleInstall, AnInstallWithTheGameExtractedRebuildsWithoutTheSource) {
    TempFolder folder;
    ASSERT_EQ(ConsoleInstall(folder.path(), WorldDir() / L"disc.iso").exitCode, 0u);
    // Not even looked at: a disc that has gone since, or none at all.
    for (const std::wstring& game :
         {std::wstring(L"--game=") + (folder / L"gone.iso").wstring(), std::wstring()}) {
        fs::remove(MarkerPath(folder / L"gravelorn-ashvane"));
        std::vector<std::wstring> args{L"--prepare", L"--out", folder.path().wstring()};
        if (!game.empty()) args.push_back(game);
        RunResult run = RunSetup(args, WorldEnvironment());
        std::vector<std::string> lines = SplitLines(run.output);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_TRUE(Contains(lines, "== Updating the source code"));
        EXPECT_TRUE(Contains(lines, "$ python -u tools\\build.py"));
        EXPECT_TRUE(Contains(lines, "Game files are already extracted."));
    }
}

// The kill comes from outside and ends its tree asynchronously: wait, with a generous bound.
static bool Gone(const std::string& pid) {
    for (int i = 0; i < 600 && LinuxProcessAlive(pid); ++i)
        Sleep(50);
    return !LinuxProcessAlive(pid);
}

TEST(KilledSetup, TakesItsWholeBuildTreeWithItAndTheNextRunBuilds) {
    TempFolder folder;
    fs::path pids = folder / L"build-pids.txt";
    EnvironmentChanges environment = WorldEnvironment(L"slow");
    environment[L"GRAVELORN_TEST_PID_FILE"] = FromUtf8(UnixPath(pids));
    {
        // Started in console mode and killed once its build is under way.
        Child setup(ConsoleInstallCommand(folder / L"install"), {environment});
        ASSERT_TRUE(setup.ReadUntil("[2/300]")) << setup.Printed();
        setup.Kill(9);
    }
    std::map<std::string, std::string> tree = BuildProcesses(pids);
    ASSERT_EQ(tree.size(), 2u) << ReadBytes(pids);
    EXPECT_TRUE(Gone(tree["build.py"])) << "the build script outlived the setup";
    EXPECT_TRUE(Gone(tree["sleep"])) << "a process the build started outlived the setup";
    EXPECT_FALSE(fs::exists(MarkerPath(folder / L"install" / L"gravelorn-ashvane")));

    RunResult again = RunSetup({L"--prepare", L"--out", (folder / L"install").wstring(), L"--game",
                                (WorldDir() / L"disc.iso").wstring()},
                               WorldEnvironment());
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_NE(again.output.find("\nprogress 1 Built\n"), std::string::npos);
}

// Wine quirk: a child whose creation the kill interrupts can stay behind as a bare Unix process,
// stuck in Wine's start-up, which Wine itself counts as gone (it holds no Windows handle, so the
// setup's pipe ends all the same), but which keeps the test run's own output open. Those strays
// started in the test's folders; they are ended by their Unix process ids.
static void EndStrayWineStartsIn(const fs::path& folder) {
    fs::path script = folder / L"end-strays.sh";
    fs::path done = folder / L"end-strays.done";
    WriteBytes(script,
               "for p in /proc/[0-9]*; do\n"
               "  case \"$(readlink \"$p/cwd\" 2>/dev/null)\" in \"$1\"/*) kill -9 \"${p#/proc/}\";; esac\n"
               "done\n"
               ": > \"$2\"\n");
    RunUnix(L"Z:\\bin\\sh " + FromUtf8(UnixPath(script)) + L" " + FromUtf8(UnixPath(folder)) + L" " +
            FromUtf8(UnixPath(done)));
    for (int i = 0; i < 200 && !fs::exists(done); ++i)
        Sleep(50);
}

// A child that existed outside the job for a moment (created, then assigned) would outlive a kill
// at that moment and hold the parent's pipe for ever. The kills land just after the setup announces
// a child, while the child is being created, at a spread of instants.
TEST(KilledSetup, LeavesNoChildBehindWhenKilledAsAChildStarts) {
    struct Trial {
        std::string announced;
        DWORD delayMs;
    };
    std::vector<Trial> trials;
    for (DWORD delay : {0u, 2u, 5u, 10u, 20u, 40u, 80u})
        for (const char* announced : {" clone -- file://", "$ python -u tools\\build.py"})
            trials.push_back({announced, delay});
    TempFolder folder;
    std::vector<std::string> failures(trials.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < trials.size(); ++i)
        threads.emplace_back([&, i] {
            fs::path install = folder / (L"install" + std::to_wstring(i));
            fs::path pids = folder / (L"pids" + std::to_wstring(i) + L".txt");
            EnvironmentChanges environment = WorldEnvironment(L"slow");
            environment[L"GRAVELORN_TEST_PID_FILE"] = FromUtf8(UnixPath(pids));
            Child setup(ConsoleInstallCommand(install), {environment});
            const Trial& trial = trials[i];
            std::string label = trial.announced + " +" + std::to_string(trial.delayMs) + " ms: ";
            if (!setup.ReadUntil(trial.announced, 120000)) {
                failures[i] = label + "never announced\n" + setup.Printed();
                return;
            }
            Sleep(trial.delayMs);
            setup.Kill(9);
            if (!setup.ReadToEndWithin(60000))
                failures[i] = label + "something still holds the setup's output";
            std::istringstream started(ReadBytes(pids));
            for (std::string name, pid; started >> name >> pid;)
                if (!Gone(pid)) failures[i] += label + name + " outlived the setup";
        });
    for (std::thread& thread : threads)
        thread.join();
    Sleep(1000);
    EndStrayWineStartsIn(folder.path());
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
}

namespace {

std::vector<std::wstring> ConsoleArgs(const fs::path& install, const fs::path& game) {
    return {L"--prepare", L"--out", install.wstring(), L"--game", game.wstring()};
}

bool Running(DWORD pid) {
    UniqueHandle process(OpenProcess(SYNCHRONIZE, FALSE, pid));
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> LogLines(const fs::path& install) {
    std::vector<std::string> lines = SplitLines(ReadBytes(install / L"setup.log"));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r') line.pop_back();
    return lines;
}

} // namespace

// Windows looks for a program named without its folder beside the running program and in the
// current folder first: a git.exe or python.exe left in Downloads would run instead of the tools.
TEST(ChildPrograms, PlantedGitAndPythonBesideTheSetupOrInTheCurrentFolderNeverRun) {
    TempFolder folder;
    fs::path beside = folder / L"Downloads";
    fs::path current = folder / L"current";
    fs::create_directories(beside);
    fs::create_directories(current);
    fs::copy_file(SetupExe(), beside / L"GravelornSetup.exe");
    for (const fs::path& place : {beside, current})
        for (const wchar_t* name : {L"git.exe", L"python.exe", L"tar.exe"})
            fs::copy_file(FixtureExe(L"fixture_game"), place / name);
    EnvironmentChanges environment = WorldEnvironment();
    fs::path ran = folder / L"planted-ran.txt";
    environment[L"GRAVELORN_TEST_ARGS_FILE"] = ran.wstring();
    fs::path install = folder / L"install";
    RunResult run = RunProgram(
        SetupCommandLine(ConsoleArgs(install, WorldDir() / L"disc.iso"), beside / L"GravelornSetup.exe"),
        environment, current.wstring());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_FALSE(fs::exists(ran)) << ReadBytes(ran);
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(Count(lines, "progress 1 Built"), 1u);
    EXPECT_TRUE(Contains(lines, "Git: using " + ToUtf8((WorldBin() / L"git.exe").wstring())));
    EXPECT_TRUE(Contains(lines, "$ python -u tools\\build.py --iso " +
                                    ToUtf8(Quote((WorldDir() / L"disc.iso").wstring()))));
}

// A build that leaves a helper running (a compiler server, say) which holds the inherited output:
// the build's own exit ends the job's wait, and the helper goes.
TEST(ChildPrograms, ABuildThatLeavesAHelperHoldingTheOutputStillFinishes) {
    TempFolder folder;
    fs::path bin = folder / L"bin";
    fs::create_directories(bin);
    fs::copy_file(FixtureExe(L"fixture_linger"), bin / L"python.exe");
    EnvironmentChanges environment = WorldEnvironment();
    environment[L"PATH"] = bin.wstring() + L";" + environment[L"PATH"];
    environment[L"GRAVELORN_TEST_LINGER_RUN"] = (WorldBin() / L"python.exe").wstring();
    fs::path pidFile = folder / L"helper.pid";
    environment[L"GRAVELORN_TEST_LINGER_PID_FILE"] = pidFile.wstring();
    fs::path install = folder / L"install";
    ULONGLONG start = GetTickCount64();
    Child setup(SetupCommandLine(ConsoleArgs(install, WorldDir() / L"disc.iso")), {environment});
    // The helper would hold the pipe for five minutes; a generous bound well below that.
    ASSERT_TRUE(setup.ReadToEndWithin(120000)) << setup.Printed();
    ULONGLONG took = GetTickCount64() - start;
    EXPECT_EQ(setup.Wait(), 0u) << setup.Printed();
    std::vector<std::string> lines = SplitLines(setup.Printed());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "progress 1 Built");
    EXPECT_TRUE(Contains(lines, "Ended 1 process that python left running.")) << setup.Printed();
    EXPECT_LT(took, 120000u);
    EXPECT_FALSE(Running(DWORD(std::stoul(ReadBytes(pidFile))))) << "the helper outlived the build";
}

// Only the setup writes progress lines: a parent must never read a build's line as the finish.
TEST(ConsoleStream, ABuildsForgedProgressLinesAndControlBytesArriveDefused) {
    TempFolder folder;
    fs::path install = folder / L"install";
    RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), WorldEnvironment(L"forge"));
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "progress 1 Built");
    EXPECT_EQ(Count(lines, "progress 1 Built"), 1u);
    EXPECT_TRUE(Contains(lines, " progress 1 Built"));
    EXPECT_TRUE(Contains(lines, " progress 0.999 Forged by the build"));
    const std::string cleaned = "nul:\xEF\xBF\xBD esc:\xEF\xBF\xBD[2J bell:\xEF\xBF\xBD.";
    EXPECT_TRUE(Contains(lines, cleaned));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("progress ") && line.ends_with(" Status with a nul:\xEF\xBF\xBD");
    })) << run.output;
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("progress ") && line.find("Forged") != std::string::npos) << line;
        EXPECT_EQ(
            std::count_if(line.begin(), line.end(), [](char c) { return c >= 0 && c < 0x20 && c != '\t'; }),
            0)
            << testing::PrintToString(line);
    }
    // setup.log keeps what the build wrote, cleaned of control characters only.
    std::vector<std::string> log = LogLines(install);
    EXPECT_TRUE(Contains(log, "progress 1 Built"));
    EXPECT_TRUE(Contains(log, cleaned));
    EXPECT_EQ(ReadBytes(install / L"setup.log").find('\0'), std::string::npos);
}

// A build's output in bursts of 64 KiB, every kind of line cut across them, goes out a read at a
// time: the console and setup.log carry the same lines in the build's order, each "==> " status
// right after the progress line it causes, and nothing is lost, merged or split.
TEST(ConsoleStream, ABuildsBurstsArriveWholeAndInOrderOnTheConsoleAndInTheLog) {
    TempFolder folder;
    fs::path install = folder / L"install";
    fs::path expected = folder / L"bursts.txt";
    EnvironmentChanges environment = WorldEnvironment(L"bursts=200000");
    environment[L"GRAVELORN_TEST_BURSTS_FILE"] = FromUtf8(UnixPath(expected));
    RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), environment);
    ASSERT_EQ(run.exitCode, 0u) << run.output.substr(run.output.size() -
                                                     std::min<size_t>(run.output.size(), 2000));
    std::vector<std::string> console = SplitLines(run.output);
    std::vector<std::string> log = LogLines(install);
    std::vector<std::string> bursts = SplitLines(ReadBytes(expected));
    ASSERT_FALSE(bursts.empty());

    auto first = std::find(log.begin(), log.end(), bursts.front());
    ASSERT_LE(size_t(log.end() - first), log.size());
    ASSERT_GE(size_t(log.end() - first), bursts.size());
    EXPECT_TRUE(std::equal(bursts.begin(), bursts.end(), first))
        << "setup.log holds the build's lines as it wrote them";

    // The console: setup.log's lines (those that would read as progress lines shifted by a space),
    // with the setup's own progress lines between them.
    std::vector<std::string> shown, progress;
    for (size_t i = 0; i < console.size(); ++i) {
        if (!console[i].starts_with("progress ")) {
            shown.push_back(console[i]);
            continue;
        }
        progress.push_back(console[i]);
    }
    std::vector<std::string> logged;
    for (const std::string& line : log)
        logged.push_back(line.starts_with("progress ") ? " " + line : line);
    EXPECT_EQ(shown.size(), logged.size());
    EXPECT_TRUE(shown == logged) << "the console and setup.log differ";
    for (size_t i = 0; i < console.size(); ++i) {
        if (!console[i].starts_with("==> Phase ")) continue;
        EXPECT_TRUE(i > 0 && console[i - 1].starts_with("progress ") &&
                    console[i - 1].ends_with(console[i].substr(4)))
            << "the status's progress line comes right before it: " << console[i];
    }
    std::vector<double> figures;
    for (const std::string& line : progress)
        if (line != "progress 1 Built") figures.push_back(std::stod(line.substr(9)));
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
}

// A parent's relative folder means the folder in its current folder, and a trailing space or dot
// names the same folder as Windows itself reads it: one folder, used by every step.
TEST(InstallFolder, RelativeAndTrailingSpaceFoldersAreTheFoldersWindowsMeans) {
    TempFolder folder;
    fs::copy_file(WorldDir() / L"disc.iso", folder / L"disc.iso");
    RunResult run =
        RunProgram(SetupCommandLine({L"--prepare", L"--out", L"rel \\inner. ", L"--game", L"disc.iso "}),
                   WorldEnvironment(), folder.path().wstring());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    fs::path install = folder / L"rel" / L"inner";
    EXPECT_EQ(Entries(folder.path()), (std::vector<std::wstring>{L"disc.iso", L"rel"}));
    EXPECT_EQ(Entries(folder / L"rel"), std::vector<std::wstring>{L"inner"});
    EXPECT_TRUE(fs::exists(ExtractedGameMarker(install / L"gravelorn-ashvane")));
    EXPECT_TRUE(fs::exists(GameExePath(install)));
    std::vector<std::string> log = LogLines(install);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "Gravelorn Ashvane Setup, installing to " + ToUtf8(install.wstring()));
    EXPECT_TRUE(Contains(log, "$ python -u tools\\build.py --iso " +
                                  ToUtf8(Quote((folder / L"disc.iso").wstring()))));
}

TEST(InstallFolder, AFolderTooLongForTheToolsIsRefusedBeforeAnythingIsMade) {
    TempFolder folder;
    std::wstring base = (folder / L"").wstring();
    fs::path install = base + std::wstring(230 - base.size(), L'x');
    ASSERT_EQ(install.wstring().size(), 230u);
    RunResult run = RunSetup(ConsoleArgs(install, WorldDir() / L"disc.iso"), WorldEnvironment());
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.output,
              "The install folder's path is too long (230 characters). Choose a folder of at most " +
                  std::to_string(MaxInstallFolderLength) + " characters, such as C:\\Gravelorn-Ashvane.\n");
    EXPECT_TRUE(Entries(folder.path()).empty());
}
