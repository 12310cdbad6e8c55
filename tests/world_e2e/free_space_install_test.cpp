/*
 * Runs whole installs inside the test process and checks what the clean-up afterwards deletes,
 * keeps and reports. The fixture copies the sample disc image into a temp folder, Run passes the
 * choices to Install, and the tests then look at the files on disk and at setup.log. LastJob cuts
 * the log down to the latest install and Cleanup narrows that to the closing stage, so a test can
 * install several times into one folder. InProcessJob holds the process-wide settings for the
 * length of a test.
 */
#include "install/job.h"
#include "install/layout.h"
#include "install/tool_folder.h"
#include "services/files.h"
#include "services/log.h"
#include "services/report.h"
#include "services/text.h"
#include "tests/support/release_world.h"
#include "tests/world_e2e/world.h"

#include <gtest/gtest.h>

#include <algorithm>

// Shifting by 20 gives 1,048,576 bytes.
static constexpr std::uint64_t MiB = 1ull << 20;
static const char FreedTail[] = " (the next update downloads the tools again and rebuilds from scratch).";
static const char ImageParagraph[] =
    "The disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";

// Whole installs with both "When it's done" boxes ticked, in this process, against the test world.
class CleanUpInstall : public ::testing::Test {
  protected:
    CleanUpInstall() {
        CloseLog(); // Install opens the install folder's own setup.log
        install_ = world_.folder() / L"Games";
        image_ = world_.folder() / L"My Discs" / L"Gravelorn.iso";
        // copy_file doesn't create missing folders, so the parent has to exist first.
        fs::create_directories(image_.parent_path());
        fs::copy_file(WorldDir() / L"disc.iso", image_);
    }
    // Expects success, so a test of a failing install has to call Install itself. The fixture's
    // image_ may be gone afterwards, and a second run that names it needs a fresh copy.
    void Run(const fs::path& source, bool deleteDiscImage = true) {
        Choices choices;
        choices.source = source.wstring();
        choices.installFolder = install_.wstring();
        choices.freeUpSpace = true;
        choices.deleteDiscImage = deleteDiscImage;
        Install(choices);
        EXPECT_TRUE(InstallSucceeded);
    }
    // The lines of the last job, from its header line on.
    std::vector<std::string> LastJob() const {
        // The log's lines end in CR LF; the loop below drops the CR so that whole lines can be
        // compared with plain strings.
        std::vector<std::string> lines = SplitLines(ReadBytes(install_ / L"setup.log"));
        for (std::string& line : lines)
            if (!line.empty() && line.back() == '\r') line.pop_back();
        // Searching from the back finds the newest header when the log holds several jobs.
        auto header = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
            return line.starts_with("Gravelorn Ashvane Setup, installing to ");
        });
        // Without a header the whole log is returned, which shows more in a failed test than an
        // empty list would.
        if (header == lines.rend()) return lines;
        // base() of a reverse iterator points one past the element it stands for. With the header
        // at index 5, base() is at 6, and the -1 brings the header itself into the result.
        return {header.base() - 1, lines.end()};
    }
    // The lines from the stage "Freeing up space" to the end.
    std::vector<std::string> Cleanup() const {
        std::vector<std::string> lines = LastJob();
        // When the stage was never logged, find gives end() and the result is empty. Callers
        // therefore check for that before they use back() or an index.
        auto stage = std::find(lines.begin(), lines.end(), "== Freeing up space");
        return {stage, lines.end()};
    }
    fs::path Checkout(const fs::path& child) const { return install_ / L"gravelorn-ashvane" / child; }

    // Declared first, so it is built before the paths derived from its folder and destroyed after
    // them.
    InProcessJob world_;
    fs::path install_, image_;
};

TEST_F(CleanUpInstall, OnlyLeftoversTheSetupsToolsAndTheImageGo) {
    // A tool an earlier run unpacked, in a tools folder that also holds the user's own things.
    WriteBytes(install_ / L"tools/CMake/bin/cmake.exe", std::string(3 * MiB, 'x'));
    // The mark file is what tells the setup's own unpacked tool from a user's folder. Python below
    // has a tool's name but no mark, and so must stay.
    WriteBytes(install_ / L"tools/CMake" / ToolUnpackedMarkName, "");
    WriteBytes(install_ / L"tools/Python/python.exe", "the user's own");
    WriteBytes(install_ / L"tools/Notes/todo.txt", "the user's own");
    Run(image_);

    const std::string image = ToUtf8(image_.wstring());
    // The whole list is compared, so an extra, missing or reordered line fails too. The 3 MB is
    // the size of the cmake.exe written above, and the same figure has to come back in the total.
    EXPECT_EQ(Cleanup(), (std::vector<std::string>{
                             "== Freeing up space",
                             "Deleting Build leftovers (object files, libraries, generated C++): 0 MB",
                             "Deleting Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python): 3 MB",
                             "Deleted the disc image " + image,
                             "Gravelorn is built.",
                             "",
                             std::string("Freed 3 MB") + FreedTail,
                             "",
                             ImageParagraph,
                         }));
    // The names cover upper-case extensions, deeply nested folders and a whole folder
    // (generated/ppc), so matching by exact case or at one level would fail here.
    for (const wchar_t* gone :
         {L"build/obj/app/Main.OBJ", L"build/obj/app/render.obj", L"build/obj/third_party/zlib/inflate.o",
          L"build/lib/deep/nested/more/gravelorn_gpu.lib", L"build/lib/libfmt.a", L"build/pch/app/stdafx.pch",
          L"build/pch/kernel.gch", L"build/runtime/GravelornAshvane.map", L"generated/ppc"})
        EXPECT_FALSE(Exists(Checkout(gone))) << ToUtf8(gone);
    // Several of these are near misses: "main.objx" and "main.o.d" merely contain a deletable
    // extension, and "x.obj" is a folder whose content must survive. The marker, the extracted
    // game and the built programs are what a later update or the player still needs.
    for (const wchar_t* kept :
         {L"build/obj/app/main.objx", L"build/obj/app/main.o.d", L"build/x.obj/keep.txt",
          L"build/runtime/data/readme.txt", L"build/runtime/GravelornLauncher.exe",
          L"build/runtime/GravelornAshvane.exe", L"build/built-by-setup.txt", L"game/extracted/default.xex",
          L"tools/build.py", L".git"})
        EXPECT_TRUE(Exists(Checkout(kept))) << ToUtf8(kept);
    EXPECT_FALSE(Exists(install_ / L"tools/CMake"));
    EXPECT_EQ(ReadBytes(install_ / L"tools/Python/python.exe"), "the user's own");
    EXPECT_EQ(ReadBytes(install_ / L"tools/Notes/todo.txt"), "the user's own");
    EXPECT_FALSE(Exists(image_));

    // An update: the game was extracted before it started, so a disc image named again stays.
    fs::copy_file(WorldDir() / L"disc.iso", image_);
    // The same folder as before, so this run is an update of a finished install.
    Run(image_);
    std::vector<std::string> update = Cleanup();
    ASSERT_FALSE(update.empty());
    // The first run already removed the marked tool, so nothing of any size is left to count.
    EXPECT_EQ(update.back(), std::string("Freed 0 MB") + FreedTail);
    EXPECT_TRUE(Exists(image_));
    // Looks in the last job alone, since the first run reported this very deletion.
    EXPECT_FALSE(Contains(LastJob(), "Deleted the disc image " + image));
    EXPECT_TRUE(Exists(Checkout(L"build/runtime/GravelornLauncher.exe")));
}

TEST_F(CleanUpInstall, ADiscFolderAndAnUntickedImageStay) {
    // Run leaves deleteDiscImage ticked here, so the folder has to survive although deletion was
    // asked for.
    fs::path folder = world_.folder() / L"My Discs" / L"Gravelorn";
    fs::copy(WorldDir() / L"disc", folder, fs::copy_options::recursive);
    Run(folder);
    EXPECT_TRUE(Exists(folder / L"default.xex"));
    for (const std::string& line : LastJob())
        EXPECT_EQ(line.find("disc image"), std::string::npos) << line;

    // A fresh install folder makes this a first install again. In the old one the image would stay
    // anyway because the game is already extracted, and the unticked box would prove nothing.
    install_ = world_.folder() / L"Games 2";
    Run(image_, false);
    EXPECT_TRUE(Exists(image_));
    for (const std::string& line : LastJob())
        EXPECT_EQ(line.find("disc image"), std::string::npos) << line;
}

// A tools folder the user already had in the folder they typed: the setup's downloads go in beside
// their things and out again, and a folder of theirs named like a tool is never replaced.
TEST_F(CleanUpInstall, TheUsersOwnThingsInToolsSurviveDownloadsAndCleanUp) {
    ReleaseWorldScope releases;
    wchar_t system[MAX_PATH] = {}, windows[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    GetWindowsDirectoryW(windows, MAX_PATH);
    // With just Windows' own folders on PATH the setup finds none of the tools and has to download
    // them. The destructor of world_ puts the old PATH back.
    SetEnvironmentVariableW(L"PATH", (std::wstring(system) + L";" + windows).c_str());
    const fs::path tools = install_ / L"tools";
    WriteBytes(tools / L"Notes/todo.txt", "the user's own");
    Run(image_);

    std::vector<std::string> cleanup = Cleanup();
    // The lines expected are the stage header, the build leftovers and the tools, so index 2 is
    // the tools line.
    ASSERT_GE(cleanup.size(), 3u);
    const std::string toolsLine =
        "Deleting Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python): ";
    ASSERT_TRUE(cleanup[2].starts_with(toolsLine)) << cleanup[2];
    // Keeps what follows the fixed text, for example "12 MB" from a line ending in ": 12 MB". The
    // size of the downloads needn't be known, as it just has to match the total below.
    const std::string size = cleanup[2].substr(toolsLine.size());
    EXPECT_NE(size, "0 MB");
    EXPECT_TRUE(Contains(cleanup, "Freed " + size + FreedTail)) << "nothing failed to be deleted";
    EXPECT_EQ(ReadBytes(tools / L"Notes/todo.txt"), "the user's own");
    for (const wchar_t* tool : {L"Git", L"CMake", L"Ninja", L"Clang", L"Python"})
        EXPECT_FALSE(Exists(tools / tool)) << ToUtf8(tool);

    // Their own Clang in a folder of that name: the next update needs Clang and leaves it alone.
    WriteBytes(tools / L"Clang/bin/clang++.exe", "the user's own");
    WriteBytes(tools / L"Clang/readme.txt", "the user's own");
    fs::copy_file(WorldDir() / L"disc.iso", image_);
    // Not through Run, because this install is meant to fail.
    Choices choices;
    choices.source = image_.wstring();
    choices.installFolder = install_.wstring();
    choices.freeUpSpace = true;
    choices.deleteDiscImage = true;
    Install(choices);
    EXPECT_FALSE(InstallSucceeded);
    std::vector<std::string> update = LastJob();
    ASSERT_FALSE(update.empty());
    // The refusal is the last line of the job, so nothing was cleaned up or built after it.
    EXPECT_EQ(update.back(), ToUtf8((tools / L"Clang").wstring()) +
                                 " holds files that Setup didn't put there, so it won't replace them. Move "
                                 "that folder elsewhere, or choose another install folder.");
    EXPECT_EQ(ReadBytes(tools / L"Clang/bin/clang++.exe"), "the user's own");
    EXPECT_EQ(ReadBytes(tools / L"Clang/readme.txt"), "the user's own");
    EXPECT_EQ(ReadBytes(tools / L"Notes/todo.txt"), "the user's own");
    // The failed update leaves the tools it had already unpacked, still marked as the setup's own.
    EXPECT_TRUE(UnpackedBySetup(tools / L"Git")) << "the tools before Clang came again";
    // A failed install must not cost the user the disc image, even with the box ticked.
    EXPECT_TRUE(Exists(image_));
}
