/*
 * Checks how PrepareTools() settles where each build tool comes from: a copy on PATH is used as it
 * is, and a copy unpacked by an earlier run has its folder put in front of PATH. The fixture sets
 * PATH for the whole process, runs the stage and compares the log, the resulting PATH and the Git
 * and Python paths recorded in the job. The remaining tests take two parts alone: FindOnPath() on
 * a given PATH string, and each tool's resolve() against the release server.
 */
#include "install/stages.h"
#include "install/tools.h"
#include "services/text.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

// The tools stage in this process, with a PATH of the test's choosing.
class ToolsStage : public ::testing::Test {
  protected:
    ToolsStage() {
        job_.installFolder = log_.folder() / L"install";
        job_.toolsFolder = job_.installFolder / L"tools";
        // Cuts off the first entry, the one with the tools. For "C:\bin;C:\Windows" the semicolon
        // is at 6, so the rest starts at 7. The position comes from PathWithTools() but is applied
        // to the process's PATH, so both must begin with the same entry.
        systemPath_ = ProcessPath().substr(PathWithTools().find(L';') + 1);
    }
    void SetPath(const std::wstring& path) { SetEnvironmentVariableW(L"PATH", path.c_str()); }
    // A copy that an earlier run unpacked, as the download leaves it.
    fs::path Unpacked(const std::wstring& name, const fs::path& inside) {
        fs::path folder = job_.toolsFolder / name;
        // The mark file may be empty: that it is there makes the folder count as unpacked by
        // Setup.
        WriteBytes(folder / L"unpacked-by-gravelorn-setup.txt", "");
        WriteBytes(folder / inside, "MZ");
        return folder / inside;
    }
    // Drops the heading, the first line of the log, so PrepareTools() must have run before this is
    // called.
    std::vector<std::string> ToolLines() {
        std::vector<std::string> lines = log_.LogLines();
        return {lines.begin() + 1, lines.end()};
    }

    WorldJob log_;
    Job job_;
    std::wstring systemPath_;
};

TEST_F(ToolsStage, ToolsOnPathAreUsedAsTheyAre) {
    const std::wstring path = PathWithTools();
    SetPath(path);
    PrepareTools(job_);
    std::vector<std::string> lines = log_.LogLines();
    // The heading and one line for each of the five tools.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "== Checking the tools");
    const std::string bin = ToUtf8(WorldBin().wstring());
    EXPECT_EQ(ToolLines(), (std::vector<std::string>{
                               "Git: using " + bin + "\\git.exe", "CMake: using " + bin + "\\cmake.exe",
                               "Ninja: using " + bin + "\\ninja.exe", "Clang: using " + bin + "\\clang++.exe",
                               "Python: using " + bin + "\\python.exe"}));
    // Nothing is put in front when each tool is already on PATH.
    EXPECT_EQ(ProcessPath(), path);
    // The tools folder is made even though nothing is unpacked into it.
    EXPECT_TRUE(fs::is_directory(job_.toolsFolder));
    EXPECT_TRUE(fs::is_empty(job_.toolsFolder));
    EXPECT_EQ(job_.gitExe, WorldBin() / L"git.exe");
    EXPECT_EQ(job_.pythonExe, WorldBin() / L"python.exe");
}

// The job starts Git and Python by the paths found now: a relative PATH entry must not come to
// mean another folder once the current folder is another one.
TEST_F(ToolsStage, AToolFoundThroughARelativePathEntryIsRecordedByItsFullPath) {
    std::error_code ignored;
    fs::path before = fs::current_path();
    // The PATH entry set next is a bare folder name, which leads to the tools only while this is
    // the current folder.
    fs::current_path(WorldBin().parent_path());
    SetPath(WorldBin().filename().wstring() + L";" + systemPath_);
    PrepareTools(job_);
    // Moved back before the checks, when a recorded relative path would no longer lead to the
    // tools.
    fs::current_path(before, ignored);
    EXPECT_EQ(job_.gitExe, WorldBin() / L"git.exe");
    EXPECT_EQ(job_.pythonExe, WorldBin() / L"python.exe");
    EXPECT_EQ(ToolLines().front(), "Git: using " + ToUtf8((WorldBin() / L"git.exe").wstring()));
}

TEST_F(ToolsStage, UnpackedCopiesGoFirstOnPathInTheOrderTheyAreHandled) {
    fs::path aliases = log_.folder() / L"WindowsApps";
    // A python.exe in WindowsApps must not count as Python on PATH; otherwise the unpacked copy
    // would not be used.
    WriteBytes(aliases / L"python.exe", "store alias");
    SetPath(aliases.wstring() + L";" + systemPath_);
    std::vector<fs::path> copies = {Unpacked(L"Git", L"cmd\\git.exe"),
                                    Unpacked(L"CMake", L"cmake-3.31.2-windows-x86_64\\bin\\cmake.exe"),
                                    Unpacked(L"Ninja", L"ninja.exe"),
                                    Unpacked(L"Clang", L"llvm-mingw-20241217-ucrt-x86_64\\bin\\clang++.exe"),
                                    Unpacked(L"Python", L"tools\\python.exe")};
    PrepareTools(job_);
    std::vector<std::string> expected;
    std::wstring path = aliases.wstring() + L";" + systemPath_;
    // Relies on copies being in the order of ToolTable(). Each folder goes in front of those
    // before it, so PATH ends up as Python, Clang, Ninja, CMake, Git, then what was there at the
    // start.
    for (size_t i = 0; i < copies.size(); ++i) {
        expected.push_back(ToUtf8(ToolTable()[i].name + L": " + copies[i].wstring()));
        path = copies[i].parent_path().wstring() + L";" + path;
    }
    EXPECT_EQ(ToolLines(), expected);
    EXPECT_EQ(ProcessPath(), path);
    EXPECT_EQ(job_.gitExe, copies[0]);
    EXPECT_EQ(job_.pythonExe, copies[4]);
}

TEST(FindOnPath, TakesTheFirstFolderThatHasTheTool) {
    TempFolder folder;
    WriteBytes(folder / L"WindowsApps" / L"python.exe", "alias");
    WriteBytes(folder / L"real" / L"python.exe", "MZ");
    WriteBytes(folder / L"later" / L"python.exe", "MZ");
    std::wstring base = folder.path().wstring();
    // The search has to pass over the WindowsApps alias, a folder that doesn't exist and an empty
    // entry. It must then stop at "real" and not go on to "later", and the result carries no
    // quotes.
    std::wstring path = base + L"\\WindowsApps;" + base + L"\\empty;;\"" + base + L"\\real\";" + base +
                        L"\\real;" + base + L"\\later";
    EXPECT_EQ(FindOnPath(path, L"python.exe"), folder / L"real" / L"python.exe");
    EXPECT_EQ(FindOnPath(base + L"\\WindowsApps", L"python.exe"), fs::path());
    EXPECT_EQ(FindOnPath(path, L"git.exe"), fs::path());
}

TEST(ToolTable, EachResolverFindsItsToolsAssetWithItsDigest) {
    JobScope job;
    const struct {
        std::string scenario;
        const wchar_t* tool;
        // The end of the expected address; the server's base address goes in front of it.
        const wchar_t* file;
        const wchar_t* algorithm; // empty: no digest
    } cases[] = {
        {"ok", L"Git", L"/download/git/MinGit-2.47.1-64-bit.zip", L"SHA256"},
        {"ok", L"CMake", L"/download/cmake/cmake-3.31.2-windows-x86_64.zip", L"SHA256"},
        {"ok", L"Ninja", L"/download/ninja/ninja-win.zip", L"SHA256"},
        {"ok", L"Clang", L"/download/clang/llvm-mingw-20241217-ucrt-x86_64.zip", L"SHA256"},
        {"ok", L"Python", L"/v3-flatcontainer/python/3.12.10/python.3.12.10.nupkg", L"SHA512"},
        {"ninja-nodigest", L"Ninja", L"/download/ninja/ninja-win.zip", L""},
        {"python-nodigest", L"Python", L"/v3-flatcontainer/python/3.12.10/python.3.12.10.nupkg", L""},
    };
    for (const auto& c : cases) {
        // Has to be in place before resolve(), which asks this server for the release.
        ReleaseWorldScope world(c.scenario);
        ReleaseAsset asset = Tool(c.tool).resolve();
        EXPECT_EQ(asset.url, ReleaseWorldBase(c.scenario) + c.file);
        // An asset without a checksum is compared as an empty name, which is what the two nodigest
        // rows expect.
        EXPECT_EQ(asset.checksum ? asset.checksum->algorithm : L"", c.algorithm) << ToUtf8(c.tool);
    }
}
