/*
 * Runs the setup as a separate console process and checks how it gets its build tools: by download
 * on a bare machine, from PATH where they exist, or from an earlier run's tools folder. Each test
 * builds an environment, passes it to Install and then reads the captured output line by line. The
 * scenario string handed to the release world selects which lookups or downloads go wrong, which
 * also serves as proof that a run made no lookup at all. The helpers count lines by their
 * beginning, because the rest often holds paths or figures.
 */
#include "install/layout.h"
#include "install/tool_folder.h"
#include "services/text.h"
#include "tests/support/release_world.h"
#include "tests/world_e2e/world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each name serves three times: as the folder under tools, as the start of the tool's log lines
// and in the failure messages.
const wchar_t* const ToolNames[] = {L"Git", L"CMake", L"Ninja", L"Clang", L"Python"};

// A machine with none of the five tools: only Windows' own folders on PATH, and the release world
// standing in for GitHub and NuGet.
std::map<std::wstring, std::wstring> BareMachine(const std::string& scenario = "ok") {
    // The world's settings are the base, but its PATH leads to the bridges with all five tools. It
    // has to be replaced below or nothing would be downloaded.
    std::map<std::wstring, std::wstring> environment = WorldEnvironment();
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    environment[L"PATH"] = std::wstring(system) + L";" + windows;
    // Written last, so a release world setting wins over one of the same name from the world.
    for (const auto& [name, value] : ReleaseWorldSettings(scenario))
        environment[name] = value;
    return environment;
}

RunResult Install(const fs::path& folder, const std::map<std::wstring, std::wstring>& environment) {
    // The disc image is the world's own file and is not copied, so several installs can share it.
    return RunSetup(
        {L"--prepare", L"--out", folder.wstring(), L"--game", (WorldDir() / L"disc.iso").wstring()},
        environment);
}

bool StartsWith(const std::string& line, const std::string& start) {
    // Searching backwards from position 0 can match at the start alone, so the rest of the line
    // isn't scanned.
    return line.rfind(start, 0) == 0;
}

size_t CountStarting(const std::vector<std::string>& lines, const std::string& start) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return StartsWith(l, start); }));
}

// The figures of the progress lines up to the first one of the source step.
std::vector<double> ToolsFigures(const std::vector<std::string>& lines) {
    std::vector<double> figures;
    for (const std::string& line : lines) {
        if (!StartsWith(line, "progress ")) continue;
        // Later figures belong to other steps; stopping here keeps the last entry the end of the
        // tools step.
        if (line.find("source code") != std::string::npos) break;
        // "progress " is 9 characters long, and stod stops at the first character after the
        // number: "progress 0.15 Unpacking" gives 0.15.
        figures.push_back(std::stod(line.substr(9)));
    }
    return figures;
}

} // namespace

TEST(ToolsDownloadInstall, ABareMachineGetsEveryToolAndBuilds) {
    TempFolder folder;
    // A space, an accented Latin letter and a Cyrillic one in the path put quoting and character
    // conversion to the test in the whole chain, from the command line to unpacking and building.
    fs::path install = folder / L"Spiele \u00e9 \u0416";
    RunResult run = Install(install, BareMachine());
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(lines.back(), "Gravelorn is built.");
    fs::path tools = install / L"tools";
    for (const wchar_t* name : ToolNames) {
        const std::string tool = ToUtf8(name);
        // Exactly one download for each tool, and from the release world's address, so a retry or
        // another source would fail here.
        EXPECT_EQ(CountStarting(lines, tool + ": downloading " + ToUtf8(ReleaseWorldBase())), 1u) << tool;
        EXPECT_TRUE(Contains(lines, "== Unpacking " + tool)) << tool;
        // The backslash after the folder makes the line name something inside this tool's folder,
        // not just the folder or a sibling with a longer name.
        EXPECT_EQ(CountStarting(lines, tool + ": " + ToUtf8((tools / name).wstring()) + "\\"), 1u) << tool;
        // "using" is the wording for a tool found on PATH, which must not happen on a bare
        // machine.
        EXPECT_EQ(CountStarting(lines, tool + ": using "), 0u) << tool;
        EXPECT_TRUE(UnpackedBySetup(tools / name)) << tool;
    }
    // One matching line is enough, as how many progress lines a download prints depends on its
    // speed.
    bool sawFraction = false;
    for (const std::string& line : lines)
        sawFraction |= StartsWith(line, "progress ") &&
                       line.find(" Downloading Git: ") != std::string::npos &&
                       line.find(" MB of 3 MB") != std::string::npos;
    EXPECT_TRUE(sawFraction) << run.output;
    std::vector<double> figures = ToolsFigures(lines);
    // The bar must not move backwards while several archives are downloaded and unpacked in turn.
    EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end())) << run.output;
    EXPECT_LE(figures.back(), 0.15);
    // Together with the check above, the last figure has to lie between 0.149 and 0.15, which
    // leaves room for rounding in the printed number.
    EXPECT_GE(figures.back(), 0.149) << "the largest archive reaches the end of the tools slice";
    EXPECT_EQ(Entries(tools), (std::vector<std::wstring>{L"CMake", L"Clang", L"Git", L"Ninja", L"Python"}))
        << "no archives or half-made folders are left";
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("couldn't be verified"), std::string::npos) << line;

    // Built again (the marker gone): the unpacked tools are used as they are.
    fs::remove(MarkerPath(install / L"gravelorn-ashvane"));
    // Every tool's lookup is set to fail in this run, so exit code 0 shows that none was needed.
    RunResult again =
        Install(install, BareMachine("git-api404,cmake-api404,ninja-api404,clang-api404,python-api404"));
    std::vector<std::string> second = SplitLines(again.output);
    ASSERT_EQ(again.exitCode, 0u) << again.output;
    for (const wchar_t* name : ToolNames) {
        const std::string tool = ToUtf8(name);
        EXPECT_EQ(CountStarting(second, tool + ": downloading "), 0u) << tool;
        EXPECT_EQ(CountStarting(second, tool + ": " + ToUtf8((tools / name).wstring()) + "\\"), 1u) << tool;
    }
}

TEST(ToolsDownloadInstall, ToolsOnPathMeanNoDownloadAndAnEmptyToolsFolder) {
    TempFolder folder;
    // This PATH starts with the folder of bridges, where the setup finds all five tools.
    std::map<std::wstring, std::wstring> environment = WorldEnvironment();
    // Every lookup would fail: nothing may be asked for.
    for (const auto& [name, value] : ReleaseWorldSettings("git-api404,cmake-api404,ninja-api404,clang-api404,"
                                                          "python-api404"))
        environment[name] = value;
    RunResult run = Install(folder / L"install", environment);
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    for (const wchar_t* name : ToolNames)
        EXPECT_EQ(CountStarting(lines, ToUtf8(name) + ": using "), 1u) << ToUtf8(name);
    EXPECT_EQ(CountStarting(lines, "Downloading "), 0u);
    // The folder is made even when nothing goes into it.
    EXPECT_TRUE(fs::is_directory(folder / L"install" / L"tools"));
    EXPECT_TRUE(Entries(folder / L"install" / L"tools").empty());
}

TEST(ToolsDownloadInstall, AFailedDownloadEndsTheInstallWithItsMessage) {
    TempFolder folder;
    // Just CMake's digest is wrong, so Git still downloads normally.
    RunResult run = Install(folder / L"install", BareMachine("cmake-wrongdigest"));
    std::vector<std::string> lines = SplitLines(run.output);
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "The download of CMake is damaged or was changed on the way (its checksum "
                            "doesn't match). Try again.");
    // Git was finished before CMake failed and is kept for the next try, while the rejected
    // archive leaves neither a file nor a folder behind.
    EXPECT_EQ(Entries(folder / L"install" / L"tools"), std::vector<std::wstring>{L"Git"});
}
