#include "install/layout.h"
#include "services/text.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <string>

static const std::string BuildFailed =
    "The build failed. The log above (also in setup.log) says why; Help > Report a bug in the launcher, or a "
    "GitHub issue with setup.log attached, gets it looked at.";

// Console installs as a parent program runs them, against the test world.
static RunResult ConsoleInstall(const fs::path& installFolder, const fs::path& game,
                                const std::wstring& buildSwitches = {}) {
    return RunSetup({L"--prepare", L"--out", installFolder.wstring(), L"--game", game.wstring()},
                    WorldEnvironment(buildSwitches));
}

// The figures of the "progress <figure> <status>" lines, in order; "progress 1 Built" counts as 1.
static std::vector<double> Figures(const std::vector<std::string>& lines) {
    std::vector<double> figures;
    for (const std::string& line : lines)
        if (line.rfind("progress ", 0) == 0) figures.push_back(std::stod(line.substr(9)));
    return figures;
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
    std::vector<double> figures = Figures(lines);
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end())) << run.output;
    EXPECT_EQ(figures.back(), 1.0);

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

TEST(ConsoleInstall, AFailedBuildEndsWithItsMessageAndNoMarker) {
    TempFolder folder;
    RunResult run = ConsoleInstall(folder.path(), WorldDir() / L"disc.iso", L"fail");
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), BuildFailed);
    EXPECT_TRUE(Contains(lines, "ninja: build stopped: subcommand failed."));
    EXPECT_FALSE(Contains(lines, "progress 1 Built"));
    EXPECT_FALSE(fs::exists(MarkerPath(folder / L"gravelorn-ashvane")));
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
    fs::remove(MarkerPath(folder / L"gravelorn-ashvane"));
    RunResult run = RunSetup({L"--prepare", L"--out", folder.path().wstring()}, WorldEnvironment());
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(Contains(lines, "== Updating the source code"));
    EXPECT_TRUE(Contains(lines, "$ python -u tools\\build.py"));
    EXPECT_TRUE(Contains(lines, "Game files are already extracted."));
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
