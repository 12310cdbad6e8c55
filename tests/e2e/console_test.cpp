/*
 * Runs Setup in console mode and compares its output, exit code and files with exact expectations.
 * The cases go from missing arguments, over an install whose marker says it is built, to jobs that
 * start and soon fail for want of a usable folder or game source. None of them gets as far as a
 * build.
 */
#include "install/layout.h"
#include "services/text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

// The files hold stub bytes: the tests below get "Already built" with them, so that answer doesn't
// depend on real game data.
static void MakeBuiltInstall(const fs::path& folder, const std::string& marker) {
    fs::path checkout = folder / L"gravelorn-ashvane";
    WriteBytes(checkout / L"game" / L"extracted" / L"default.xex", "xex");
    WriteBytes(GameExePath(folder), "MZ");
    WriteBytes(MarkerPath(checkout), marker);
}

// Lists paths and not bytes, so comparing two lists finds added or removed entries. Sorting is
// needed because directory iteration has no fixed order.
static std::vector<fs::path> Contents(const fs::path& folder) {
    std::vector<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

TEST(ConsoleMode, WithoutAnInstallFolderItSaysWhatItNeeds) {
    for (const std::vector<std::wstring>& args :
         {std::vector<std::wstring>{L"--prepare"}, {L"--prepare", L"--out"}, {L"--prepare", L"--out", L""}}) {
        RunResult run = RunSetup(args);
        EXPECT_EQ(run.output, "Setup needs --out <folder>: where to build the game.\n");
        EXPECT_EQ(run.exitCode, 1u);
    }
}

TEST(ConsoleMode, AnAlreadyBuiltInstallIsLeftUntouched) {
    const std::string version = SetupVersion;
    // The marker's first line decides: the version counts with a line end, without one, and with a
    // second line after it.
    for (const std::string& marker : {version + "\r\n", version, version + "\r\nsecond line\r\n"}) {
        TempFolder folder;
        MakeBuiltInstall(folder.path(), marker);
        auto before = Contents(folder.path());
        RunResult run = RunSetup({L"--prepare", L"--out", folder.path().wstring()});
        EXPECT_EQ(run.output, "progress 1 Already built\n");
        EXPECT_EQ(run.exitCode, 0u);
        EXPECT_EQ(Contents(folder.path()), before);
        EXPECT_EQ(ReadBytes(MarkerPath(folder / L"gravelorn-ashvane")), marker);
    }
}

// Without --game the job needs the game's files; with an outdated marker it runs and says so.
TEST(ConsoleMode, AnOutdatedMarkerRunsTheJob) {
    const std::string version = SetupVersion;
    // Near misses: a blank after the version, another version, and an empty marker.
    for (const std::string& marker : {version + " \r\n", std::string("1.0.2 (0000000)\r\n"), std::string()}) {
        TempFolder folder;
        MakeBuiltInstall(folder.path(), marker);
        fs::remove(folder / L"gravelorn-ashvane" / L"game" / L"extracted" / L"default.xex");
        RunResult run = RunSetup({L"--prepare", L"--out", folder.path().wstring()});
        EXPECT_NE(run.output, "progress 1 Already built\n");
        EXPECT_EQ(run.exitCode, 1u);
        EXPECT_TRUE(fs::exists(folder / L"setup.log"));
    }
}

TEST(ConsoleMode, NeverBuiltWithoutGameFailsWithTheSourceMessage) {
    TempFolder folder;
    fs::path install = folder / L"Gravelorn \u00e9";
    const std::string header = "Gravelorn Ashvane Setup, installing to " + ToUtf8(install.wstring());
    const std::string message = "Choose your Gravelorn disc image (.iso) or extracted disc folder first.";
    RunResult first = RunSetup({L"--prepare", L"--out", install.wstring()});
    EXPECT_EQ(first.output, header + "\n" + message + "\n");
    EXPECT_EQ(first.exitCode, 1u);
    // An empty --game= has to behave like no --game at all.
    RunResult second = RunSetup({L"--prepare", L"--game=", L"--out", install.wstring()});
    EXPECT_EQ(second.output, first.output);
    EXPECT_EQ(second.exitCode, 1u);
    // The second run appends to the log of the first. The log ends its lines in \r\n where the
    // console output has a bare \n.
    EXPECT_EQ(ReadBytes(install / L"setup.log"),
              header + "\r\n" + message + "\r\n" + header + "\r\n" + message + "\r\n");
}

TEST(ConsoleMode, AnInstallFolderThatIsAFileCannotBeCreated) {
    TempFolder folder;
    fs::path file = folder / L"occupied";
    WriteBytes(file, "not a folder");
    // The same file is given as the game, yet the one line printed is about the folder: making the
    // folder comes before judging the source.
    RunResult run = RunSetup({L"--prepare", L"--out", file.wstring(), L"--game", file.wstring()});
    EXPECT_EQ(run.output, "Couldn't create " + ToUtf8(file.wstring()) + "\n");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(ReadBytes(file), "not a folder");
}

TEST(ConsoleMode, EveryLineEndsInABareLineFeed) {
    TempFolder folder;
    RunResult run = RunSetup({L"--prepare", L"--out", (folder / L"x").wstring()});
    // A stream in text mode would write \r\n on Windows, which this would find.
    EXPECT_EQ(run.output.find('\r'), std::string::npos);
    ASSERT_FALSE(run.output.empty());
    EXPECT_EQ(run.output.back(), '\n');
}
