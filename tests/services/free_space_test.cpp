/*
 * Checks the clean-up after a build at two levels. FreeSpace and DiscImage lay out files by hand,
 * call FreeUpSpace or DeleteDiscImage on a Job, then compare the log, the completion message and
 * what is left on disk; CleanUpInstall runs whole installs and reads the same results from
 * setup.log. Two things show what the setup may delete: the leftover record for files of the
 * build, and a mark file inside each unpacked tool folder. Tests therefore put lookalikes without
 * that proof beside the real thing. RecordBuild has to run after the leftovers are written, since
 * it records those it finds at that moment.
 */
#include "install/free_space.h"
#include "install/leftovers.h"
#include "install/stages.h"
#include "install/tool_folder.h"
#include "services/files.h"
#include "services/log.h"
#include "services/text.h"
#include "services/unique.h"
#include "tests/support/held_file.h"
#include "tests/support/job.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <algorithm>

// The MB figures in the log and the message count these units, so sizes below are chosen to add up
// to whole ones.
static constexpr std::uint64_t MiB = 1ull << 20;
static const std::wstring LeftoversLine =
    L"Deleting Build leftovers (object files, libraries, generated C++): ";
static const std::wstring ToolsLine =
    L"Deleting Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python): ";
static const std::wstring FreedTail =
    L" (the next update downloads the tools again and rebuilds from scratch).";
static const std::wstring ImageParagraph =
    L"\n\nThe disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";

// A checkout that looks built, and a job pointing at it; the log is read back from setup.log.
class FreeSpace : public ::testing::Test {
  public:
    // The members are public because the case table of NothingToDeleteStillSaysFreed reaches them
    // through a FreeSpace reference, which protected access from a test's derived class would not
    // allow.
    FreeSpace() {
        job.installFolder = log.folder();
        job.checkoutFolder = log / L"gravelorn-ashvane";
        job.toolsFolder = log / L"tools";
        job.completionMessage = L"Done.";
    }
    fs::path Checkout(const fs::path& child) const { return job.checkoutFolder / child; }
    fs::path Tools(const fs::path& child) const { return job.toolsFolder / child; }
    static void Write(const fs::path& file, std::uint64_t bytes) {
        WriteBytes(file, std::string(bytes, 'x'));
    }
    // Lays out a tool as the setup unpacks it: a program below bin, and the mark at the top of the
    // tool's folder. The mark is empty, so the tool counts for exactly the given bytes.
    void WriteTool(const std::wstring& name, std::uint64_t bytes) {
        Write(Tools(name) / L"bin" / (name + L".exe"), bytes);
        WriteBytes(Tools(name) / ToolUnpackedMarkName, "");
    }
    // What a finished build leaves that must stay.
    void WriteKept() {
        Write(LauncherPathIn(job.checkoutFolder), 1000);
        Write(GameExePath(log.folder()), 1000);
        WriteMarker(job.checkoutFolder);
        Write(Checkout(L"src/main.cpp"), 1000);
        Write(ExtractedGameMarker(job.checkoutFolder), 1000);
        // These four are near misses of a leftover's name: a longer extension, a second extension
        // after .o, a folder rather than a file that ends in .obj, and a name that is nothing but
        // the extension.
        Write(Checkout(L"build/obj/main.objx"), 1000);
        Write(Checkout(L"build/obj/main.o.d"), 1000);
        Write(Checkout(L"build/x.obj/inside.txt"), 1000);
        Write(Checkout(L"build/.obj"), 1000);
    }
    // The record a build leaves of the leftovers it wrote: here, every one there is.
    void RecordBuild() const { WriteLeftoverRecord(job.checkoutFolder, FindLeftovers(job.checkoutFolder)); }
    std::vector<std::wstring> LogLines() {
        // The log is closed before its file is read. A test that wants later lines logged has to
        // call RestartLog or ReopenLog first.
        CloseLog();
        std::vector<std::wstring> lines;
        for (const std::string& line : log.LogLines())
            lines.push_back(FromUtf8(line));
        return lines;
    }
    InProcessJob log{L"free"};
    Job job;
};

TEST_F(FreeSpace, DeletesLeftoversAndSetupToolsOnly) {
    WriteKept();
    // Seven files of a quarter MiB make 1.75 MiB, and the two under generated/ppc add 1.25, which
    // gives the 3 MB in the log. Upper-case extensions and a deep folder check that neither hides
    // a leftover.
    const wchar_t* leftovers[] = {L"build/obj/Main.OBJ", L"build/a/b/c/d/e.o", L"build/libz.a",
                                  L"build/z.LIB",        L"build/pch.pch",     L"build/game.map",
                                  L"build/h.gch"};
    for (const wchar_t* file : leftovers)
        Write(Checkout(file), MiB / 4);
    Write(Checkout(L"generated/ppc/f1.cpp"), MiB / 4);
    Write(Checkout(L"generated/ppc/sub/f2.cpp"), MiB);
    WriteTool(L"CMake", MiB);
    WriteTool(L"Git", MiB);
    // None of these three is a marked tool folder: Python has no mark, Notes isn't a tool and
    // Clang.zip is a file. If one were counted, the 2 MB for CMake and Git would be 7 or more.
    Write(Tools(L"Python/python.exe"), 5 * MiB);
    Write(Tools(L"Notes/readme.txt"), 5 * MiB);
    Write(Tools(L"Clang.zip"), 5 * MiB);
    RecordBuild();

    FreeUpSpace(job);

    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"3 MB",
                                                     ToolsLine + L"2 MB"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 5 MB" + FreedTail);
    for (const wchar_t* file : leftovers)
        EXPECT_FALSE(Exists(Checkout(file))) << file;
    // generated/ppc goes as a whole but its parent stays, and so do folders under build that the
    // clean-up has emptied.
    EXPECT_FALSE(Exists(Checkout(L"generated/ppc")));
    EXPECT_TRUE(Exists(Checkout(L"generated")));
    EXPECT_TRUE(Exists(Checkout(L"build/a/b/c/d")));
    for (const fs::path& kept :
         {LauncherPathIn(job.checkoutFolder), GameExePath(log.folder()), MarkerPath(job.checkoutFolder),
          Checkout(L"src/main.cpp"), ExtractedGameMarker(job.checkoutFolder),
          Checkout(L"build/obj/main.objx"), Checkout(L"build/obj/main.o.d"),
          Checkout(L"build/x.obj/inside.txt"), Checkout(L"build/.obj"), Tools(L"Python/python.exe"),
          Tools(L"Notes/readme.txt"), Tools(L"Clang.zip")})
        EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_FALSE(Exists(Tools(L"CMake")));
    EXPECT_FALSE(Exists(Tools(L"Git")));
}

TEST_F(FreeSpace, NothingToDeleteStillSaysFreed) {
    // Each case fills a new folder through make. toolsFolderStays says whether the tools folder
    // should be there afterwards, and recorded whether the build leaves its record. The lambdas
    // capture nothing, so they convert to the plain function pointer.
    struct Case {
        const char* name;
        void (*make)(FreeSpace&);
        bool toolsFolderStays;
        bool recorded = true;
    };
    const Case cases[] = {
        {"no build, no generated, no tools", [](FreeSpace&) {}, false},
        {"the user's own tools only",
         [](FreeSpace& t) {
             // The folders have the tools' names but no mark, so their 4 MiB must neither count
             // nor go.
             for (const wchar_t* name : {L"Clang", L"CMake", L"Python", L"Git"})
                 Write(t.Tools(name) / L"own.exe", MiB);
         },
         true},
        {"empty tools and build folders",
         [](FreeSpace& t) {
             fs::create_directories(t.job.toolsFolder);
             fs::create_directories(t.Checkout(L"build"));
         },
         true},
        {"a file named like the mark", [](FreeSpace& t) { WriteBytes(t.Tools(ToolUnpackedMarkName), ""); },
         true},
        {"leftovers and a tool too small to show",
         [](FreeSpace& t) {
             // These two files of 1000 bytes are really deleted, but the sum is far below one MB
             // and shows as 0. The tools folder goes as well once its only tool is gone.
             Write(t.Checkout(L"build/small.obj"), 1000);
             t.WriteTool(L"CMake", 1000);
         },
         false},
        // Without a record nothing there is known to be the setup's: a build that never finished.
        {"leftovers without a record", [](FreeSpace& t) { Write(t.Checkout(L"build/small.obj"), 1000); },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case keeps one case's files from the next. The log stays in the
        // fixture's folder.
        TempFolder other{L"free0"};
        job.checkoutFolder = other / L"gravelorn-ashvane";
        job.toolsFolder = other / L"tools";
        job.completionMessage = L"Done.";
        c.make(*this);
        WriteKept();
        // This comes after make and WriteKept, so that small.obj is on the record. In the last
        // case it is left out, and the same file has to stay.
        if (c.recorded) RecordBuild();
        // The previous round closed the log to read it, and each case expects only its own lines.
        log.RestartLog();
        FreeUpSpace(job);
        EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"0 MB",
                                                         ToolsLine + L"0 MB"}));
        EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 0 MB" + FreedTail);
        EXPECT_TRUE(Exists(Checkout(L"build/x.obj/inside.txt")));
        // The file is left only in the case without a record. In the others it was deleted or
        // never written.
        EXPECT_EQ(Exists(Checkout(L"build/small.obj")), !c.recorded);
        // A folder still there under a tool's name has to be the user's, with its file whole. The
        // setup's small CMake is gone by now and is skipped.
        for (const wchar_t* name : {L"Clang", L"CMake", L"Python", L"Git"})
            if (Exists(Tools(name))) {
                EXPECT_EQ(ReadBytes(Tools(name) / L"own.exe").size(), MiB) << name;
            }
        EXPECT_EQ(Exists(job.toolsFolder), c.toolsFolderStays);
    }
}

TEST_F(FreeSpace, GitAndNinjaAloneDoNotMakeTheToolsCount) {
    // Both are marked and hold 4 MiB together, yet they count as 0 MB and stay. Once Python is
    // there too, the next run deletes all three and the tools folder with them. Other tests here
    // show that CMake, Clang or Python alone is enough.
    WriteTool(L"Git", 3 * MiB);
    WriteTool(L"Ninja", MiB);
    FreeUpSpace(job);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"0 MB",
                                                     ToolsLine + L"0 MB"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 0 MB" + FreedTail);
    EXPECT_TRUE(UnpackedBySetup(Tools(L"Git")));
    EXPECT_TRUE(UnpackedBySetup(Tools(L"Ninja")));
    WriteTool(L"Python", MiB);
    // LogLines has closed the log, so this run is judged by the disk alone.
    FreeUpSpace(job);
    EXPECT_FALSE(Exists(job.toolsFolder));
}

TEST_F(FreeSpace, ReadOnlyFilesOfTheSetupGoToo) {
    WriteTool(L"Python", MiB);
    Write(Checkout(L"build/ro.obj"), MiB);
    RecordBuild();
    // Windows refuses to delete a file with this attribute until it is cleared. It is set after
    // RecordBuild, but a record entry holds only path, size and write time, so the object file
    // still matches.
    for (const fs::path& file : {Tools(L"Python/bin/Python.exe"), Checkout(L"build/ro.obj")})
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    FreeUpSpace(job);
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 2 MB" + FreedTail);
    EXPECT_FALSE(Exists(job.toolsFolder));
    EXPECT_FALSE(Exists(Checkout(L"build/ro.obj")));
}

TEST_F(FreeSpace, AFileHeldOpenLeavesItsCategoryOutOfFreed) {
    WriteKept();
    // Two object files and the generated source make 3 MiB of leftovers, and the tool below is
    // another 2.
    Write(Checkout(L"build/held.obj"), MiB);
    Write(Checkout(L"build/other.obj"), MiB);
    Write(Checkout(L"generated/ppc/f.cpp"), MiB);
    WriteTool(L"Clang", 2 * MiB);
    RecordBuild();
    {
        HeldFile held(Checkout(L"build/held.obj"));
        FreeUpSpace(job);
    }
    // A category's size is logged before its files are deleted, so the line says 3 MB although one
    // file then stays.
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"3 MB",
                                         StillInUse(Checkout(L"build/held.obj")),
                                         L"(some of it couldn't be deleted)", ToolsLine + L"2 MB"}));
    // A category with a failure is left out as a whole: other.obj and the generated code did go,
    // but only the 2 MB of tools count as freed.
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 2 MB" + FreedTail);
    EXPECT_TRUE(Exists(Checkout(L"build/held.obj")));
    EXPECT_FALSE(Exists(Checkout(L"build/other.obj")));
    EXPECT_FALSE(Exists(Checkout(L"generated/ppc")));
    EXPECT_FALSE(Exists(job.toolsFolder));
}

TEST_F(FreeSpace, AToolFolderThatCannotBeEmptiedKeepsItsMark) {
    WriteTool(L"CMake", MiB);
    // The held file lies beside the tool's bin folder, so part of the tool can be deleted while
    // its top folder can't.
    Write(Tools(L"CMake/share/held.txt"), MiB);
    Write(Tools(L"Own/keep.txt"), 100);
    {
        HeldFile held(Tools(L"CMake/share/held.txt"));
        FreeUpSpace(job);
    }
    // For a tool the log names its top folder, where for a leftover it names the file itself.
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"0 MB", ToolsLine + L"2 MB",
                                         StillInUse(Tools(L"CMake")), L"(some of it couldn't be deleted)"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 0 MB" + FreedTail);
    EXPECT_FALSE(Exists(Tools(L"CMake/bin")));
    // The mark has to outlast the other files. Without it the next run would take the half-emptied
    // folder for the user's own and leave it for good.
    EXPECT_TRUE(UnpackedBySetup(Tools(L"CMake")));
    EXPECT_TRUE(Exists(Tools(L"Own/keep.txt")));

    // Once the other program let go, the next run finishes the job.
    log.ReopenLog();
    FreeUpSpace(job);
    EXPECT_FALSE(Exists(Tools(L"CMake")));
    EXPECT_TRUE(Exists(Tools(L"Own/keep.txt")));
}

TEST_F(FreeSpace, LinksAreNeverFollowed) {
    // This folder stands for the user's own files outside the install. Three links lead to it: one
    // below build, one inside a marked tool, and generated/ppc itself, which is otherwise deleted
    // whole.
    TempFolder users{L"users"};
    Write(users / L"projects/big.obj", MiB);
    Write(users / L"projects/notes.txt", MiB);
    Write(Checkout(L"build/real.obj"), MiB);
    WriteTool(L"Python", MiB);
    FolderLink inBuild(Checkout(L"build/deps/projects"), users / L"projects");
    FolderLink inTool(Tools(L"Python/Lib/projects"), users / L"projects");
    FolderLink generated(Checkout(L"generated/ppc"), users / L"projects");
    RecordBuild();
    // A record naming a file through a folder that has become a link since (the user's own folder
    // put in its place): what the link leads to isn't the checkout's, however well it matches.
    std::vector<LeftoverFile> recorded = ReadLeftoverRecord(job.checkoutFolder);
    FolderEntry theirs;
    // Size and write time are taken from the real file, so the forged entry matches in everything
    // a record holds. Only noticing the link on the way to the file can save it.
    ASSERT_TRUE(DescribePath(users / L"projects/big.obj", theirs));
    recorded.push_back({L"build\\deps\\projects\\big.obj", EntrySize(theirs), WriteTime(theirs)});
    WriteLeftoverRecord(job.checkoutFolder, recorded);

    // One MiB each is real.obj and the Python program. Following a link would add at least
    // big.obj's MiB.
    EXPECT_EQ(ScanBuildLeftovers(job.checkoutFolder).bytes, MiB);
    EXPECT_EQ(ScanDownloadedTools(job.checkoutFolder).bytes, MiB);
    FreeUpSpace(job);
    EXPECT_EQ(ReadBytes(users / L"projects/big.obj").size(), MiB);
    EXPECT_EQ(ReadBytes(users / L"projects/notes.txt").size(), MiB);
    EXPECT_FALSE(Exists(Checkout(L"build/real.obj")));
    EXPECT_FALSE(Exists(Tools(L"Python/bin")));
}

TEST_F(FreeSpace, LeftoversBeyondMaxPathAreFoundAndDeleted) {
    fs::path deep = Checkout(L"build/obj");
    // The classic Windows limit, MAX_PATH, is 260 characters. The loop goes on until the folder
    // alone has at least 300.
    while (deep.wstring().size() < 300)
        deep /= L"a-long-folder-name-of-a-cmake-target";
    Write(deep / L"Deep.obj", MiB);
    // A file that isn't a leftover keeps the deep folders in place, which shows that the clean-up
    // deletes by file there.
    Write(deep / L"deep.txt", 10);
    RecordBuild();
    FreeUpSpace(job);
    EXPECT_EQ(LogLines()[1], LeftoversLine + L"1 MB");
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 1 MB" + FreedTail);
    EXPECT_FALSE(Exists(deep / L"Deep.obj"));
    EXPECT_TRUE(Exists(deep / L"deep.txt"));
    // The temporary folder's clean-up can't reach that deep.
    EXPECT_TRUE(DeleteFileW((L"\\\\?\\" + (deep / L"deep.txt").lexically_normal().wstring()).c_str()));
    for (; deep != Checkout(L"build"); deep = deep.parent_path())
        EXPECT_TRUE(RemoveDirectoryW((L"\\\\?\\" + deep.lexically_normal().wstring()).c_str()));
}

// The disc image goes only when this job extracted the game from that very file.
class DiscImage : public FreeSpace {
  protected:
    // Sets up the four conditions for deleting the image, one for each parameter. With imageIsFile
    // false the source is a folder with the game's files in it, and extractedNow writes the file
    // that shows an extracted game.
    void Prepare(bool alreadyExtracted, bool asked, bool imageIsFile, bool extractedNow) {
        job.gameAlreadyExtracted = alreadyExtracted;
        job.choices.deleteDiscImage = asked;
        fs::path source = disc / (imageIsFile ? L"Gravelorn.iso" : L"Gravelorn");
        if (imageIsFile)
            Write(source, 1000);
        else
            Write(source / L"default.xex", 1000);
        job.choices.source = source.wstring();
        if (extractedNow) Write(ExtractedGameMarker(job.checkoutFolder), 10);
    }
    TempFolder disc{L"disc"};
};

TEST_F(DiscImage, OnlyAnImageThisJobExtracted) {
    // The first case meets all four conditions and is the only one to delete. Each of the others
    // breaks exactly one, so a check that went missing would fail its own case.
    struct Case {
        bool alreadyExtracted, asked, imageIsFile, extractedNow, deleted;
    };
    const Case cases[] = {
        {false, true, true, true, true},   {true, true, true, true, false},
        {false, false, true, true, false}, {false, true, false, true, false},
        {false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alreadyExtracted << c.asked << c.imageIsFile << c.extractedNow);
        std::error_code ignored;
        // Without this the extracted game's marker from the previous case would still be there,
        // and the last case needs it absent.
        fs::remove_all(job.checkoutFolder, ignored);
        log.RestartLog();
        job.completionMessage = L"Done.";
        Prepare(c.alreadyExtracted, c.asked, c.imageIsFile, c.extractedNow);
        DeleteDiscImage(job);
        EXPECT_EQ(Exists(job.choices.source), !c.deleted);
        if (c.deleted) {
            EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"Deleted the disc image " + job.choices.source});
            EXPECT_EQ(job.completionMessage, L"Done." + ImageParagraph);
        } else {
            EXPECT_EQ(LogLines(), std::vector<std::wstring>{});
            EXPECT_EQ(job.completionMessage, L"Done.");
        }
        // The image may be gone already. The overload with an error code keeps this tidying from
        // throwing.
        fs::remove_all(job.choices.source, ignored);
    }
}

TEST_F(DiscImage, AnImageHeldOpenIsReportedAndKept) {
    Prepare(false, true, true, true);
    {
        HeldFile held(job.choices.source);
        DeleteDiscImage(job);
    }
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{StillInUse(job.choices.source),
                                         L"Couldn't delete the disc image " + job.choices.source}));
    // A failure to delete the image goes to the log only. The message neither claims the deletion
    // nor mentions the failure.
    EXPECT_EQ(job.completionMessage, L"Done.");
    EXPECT_TRUE(Exists(job.choices.source));
}

TEST_F(DiscImage, AnEmptySourceIsLeftAlone) {
    // Prepare isn't called, so no source is chosen, while the box is ticked and the extracted game
    // is there.
    job.choices.deleteDiscImage = true;
    Write(ExtractedGameMarker(job.checkoutFolder), 10);
    DeleteDiscImage(job);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{});
}

static const char FreedTailUtf8[] = " (the next update downloads the tools again and rebuilds from scratch).";
// Has no leading line breaks, unlike ImageParagraph, because the log is compared line by line and
// the blank line is an entry of its own.
static const char ImageParagraphUtf8[] =
    "The disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";

// Whole installs with both "When it's done" boxes ticked, in this process, against the test world.
class CleanUpInstall : public ::testing::Test {
  protected:
    CleanUpInstall() {
        CloseLog(); // Install opens the install folder's own setup.log
        install_ = world_.folder() / L"Games";
        image_ = world_.folder() / L"My Discs" / L"Gravelorn.iso";
        fs::create_directories(image_.parent_path());
        // The install may delete its image, so it gets a copy. The test world's own disc.iso stays
        // for tests that need to put the image back.
        fs::copy_file(WorldDir() / L"disc.iso", image_);
    }
    // True when the job succeeded.
    bool Install(const fs::path& source, bool deleteDiscImage = true) {
        // Runs one job with freeUpSpace always set. The call below needs its leading colons
        // because this member hides the global function of the same name, and the outcome comes
        // back in the global InstallSucceeded.
        Choices choices;
        choices.source = source.wstring();
        choices.installFolder = install_.wstring();
        choices.freeUpSpace = true;
        choices.deleteDiscImage = deleteDiscImage;
        ::Install(choices);
        return InstallSucceeded;
    }
    void Run(const fs::path& source, bool deleteDiscImage = true) {
        EXPECT_TRUE(Install(source, deleteDiscImage));
    }
    // The lines of the last job, from its header line on.
    std::vector<std::string> LastJob() const {
        std::vector<std::string> lines = SplitLines(ReadBytes(install_ / L"setup.log"));
        for (std::string& line : lines)
            if (!line.empty() && line.back() == '\r') line.pop_back();
        // setup.log can hold several jobs, so the search runs backwards to find the last header.
        auto header = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
            return line.starts_with("Gravelorn Ashvane Setup, installing to ");
        });
        if (header == lines.rend()) return lines;
        // The base of a reverse iterator is one place after the element it stands for. With the
        // header at index 4, base() is at 5, and one less is the header again.
        return {header.base() - 1, lines.end()};
    }
    // The lines from the stage "Freeing up space" to the end.
    std::vector<std::string> Cleanup() const {
        std::vector<std::string> lines = LastJob();
        auto stage = std::find(lines.begin(), lines.end(), "== Freeing up space");
        // Without that stage in the log this is empty, so callers check the size before they use
        // back() or an index.
        return {stage, lines.end()};
    }
    fs::path Checkout(const fs::path& child) const { return install_ / L"gravelorn-ashvane" / child; }

    WorldJob world_;
    fs::path install_, image_;
};

TEST_F(CleanUpInstall, OnlyLeftoversTheSetupsToolsAndTheImageGo) {
    // A tool an earlier run unpacked, in a tools folder that also holds the user's own things.
    WriteBytes(install_ / L"tools/CMake/bin/cmake.exe", std::string(3 * MiB, 'x'));
    // The mark makes this CMake the setup's. Python below has a tool's name but no mark, so it has
    // to survive.
    WriteBytes(install_ / L"tools/CMake" / ToolUnpackedMarkName, "");
    WriteBytes(install_ / L"tools/Python/python.exe", "the user's own");
    WriteBytes(install_ / L"tools/Notes/todo.txt", "the user's own");
    Run(image_);

    const std::string image = ToUtf8(image_.wstring());
    // The world's build leaves less than shows as a MB, so the 3 MB freed are CMake's alone. The
    // deleted image isn't part of that figure and has its own paragraph. The completion message
    // comes last in the log, after the line that the game is built.
    EXPECT_EQ(Cleanup(), (std::vector<std::string>{
                             "== Freeing up space",
                             "Deleting Build leftovers (object files, libraries, generated C++): 0 MB",
                             "Deleting Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python): 3 MB",
                             "Deleted the disc image " + image,
                             "Gravelorn is built.",
                             "",
                             std::string("Freed 3 MB") + FreedTailUtf8,
                             "",
                             ImageParagraphUtf8,
                         }));
    for (const wchar_t* gone :
         {L"build/obj/app/Main.OBJ", L"build/obj/app/render.obj", L"build/obj/third_party/zlib/inflate.o",
          L"build/lib/deep/nested/more/gravelorn_gpu.lib", L"build/lib/libfmt.a", L"build/pch/app/stdafx.pch",
          L"build/pch/kernel.gch", L"build/runtime/GravelornAshvane.map", L"generated/ppc"})
        EXPECT_FALSE(Exists(Checkout(gone))) << ToUtf8(gone);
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
    Run(image_);
    std::vector<std::string> update = Cleanup();
    ASSERT_FALSE(update.empty());
    // The message ends with the freed line, so no paragraph about the image follows it. The tools
    // went in the first run, which leaves nothing of size to free.
    EXPECT_EQ(update.back(), std::string("Freed 0 MB") + FreedTailUtf8);
    EXPECT_TRUE(Exists(image_));
    EXPECT_FALSE(Contains(LastJob(), "Deleted the disc image " + image));
    EXPECT_TRUE(Exists(Checkout(L"build/runtime/GravelornLauncher.exe")));
}

TEST_F(CleanUpInstall, ADiscFolderAndAnUntickedImageStay) {
    fs::path folder = world_.folder() / L"My Discs" / L"Gravelorn";
    fs::copy(WorldDir() / L"disc", folder, fs::copy_options::recursive);
    Run(folder);
    EXPECT_TRUE(Exists(folder / L"default.xex"));
    // With a folder as the source the log must not speak of a disc image at all, not even to say
    // that it was kept.
    for (const std::string& line : LastJob())
        EXPECT_EQ(line.find("disc image"), std::string::npos) << line;

    // In a new install folder the game is extracted by this job, so the box left unticked is the
    // only thing that keeps the image.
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
    // With only the folders of Windows on the path, tools installed on the test machine aren't
    // found and the setup has to download its own.
    SetEnvironmentVariableW(L"PATH", WindowsOwnPath().c_str());
    const fs::path tools = install_ / L"tools";
    WriteBytes(tools / L"Notes/todo.txt", "the user's own");
    Run(image_);

    std::vector<std::string> cleanup = Cleanup();
    // The three are the stage line, the leftovers and the tools. The tools line is then read by
    // index.
    ASSERT_GE(cleanup.size(), 3u);
    const std::string toolsLine =
        "Deleting Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python): ";
    ASSERT_TRUE(cleanup[2].starts_with(toolsLine)) << cleanup[2];
    // The size of the downloads isn't fixed here, so it is read from the log. The freed line must
    // repeat it, which it wouldn't if a tool had failed to go, since a failed category isn't
    // counted.
    const std::string size = cleanup[2].substr(toolsLine.size());
    EXPECT_NE(size, "0 MB");
    EXPECT_TRUE(Contains(cleanup, "Freed " + size + FreedTailUtf8)) << "nothing failed to be deleted";
    EXPECT_EQ(ReadBytes(tools / L"Notes/todo.txt"), "the user's own");
    for (const wchar_t* tool : {L"Git", L"CMake", L"Ninja", L"Clang", L"Python"})
        EXPECT_FALSE(Exists(tools / tool)) << ToUtf8(tool);

    // Their own Clang in a folder of that name: the next update needs Clang and leaves it alone.
    WriteBytes(tools / L"Clang/bin/clang++.exe", "the user's own");
    WriteBytes(tools / L"Clang/readme.txt", "the user's own");
    // The first run deleted the image, so it is put back.
    fs::copy_file(WorldDir() / L"disc.iso", image_);
    // Install is used rather than Run because this job is expected to fail.
    EXPECT_FALSE(Install(image_));
    std::vector<std::string> update = LastJob();
    ASSERT_FALSE(update.empty());
    EXPECT_EQ(update.back(), ToUtf8((tools / L"Clang").wstring()) +
                                 " holds files that Setup didn't put there, so it won't replace them. Move "
                                 "that folder elsewhere, or choose another install folder.");
    EXPECT_EQ(ReadBytes(tools / L"Clang/bin/clang++.exe"), "the user's own");
    EXPECT_EQ(ReadBytes(tools / L"Clang/readme.txt"), "the user's own");
    EXPECT_EQ(ReadBytes(tools / L"Notes/todo.txt"), "the user's own");
    // The folder has to be refused before anything is fetched, so that the user doesn't wait for
    // downloads that can't be used.
    EXPECT_FALSE(std::any_of(update.begin(), update.end(), [](const std::string& line) {
        return line.find(": downloading ") != line.npos;
    })) << "refused before any download";
    // A job that failed leaves the image alone, although its box was ticked.
    EXPECT_TRUE(Exists(image_));
}

// What the user puts under build after a build (a mod's files: copied ones keep their old times)
// looks like leftovers, but isn't on the build's record: it stays when the next update frees space.
TEST_F(CleanUpInstall, FilesPutInTheBuildFolderAfterABuildStay) {
    // Calls the global Install with the boxes left as Choices has them, since the fixture's own
    // always asks for space to be freed. The build's leftovers and their record have to be there
    // for the second run.
    Choices first;
    first.source = image_.wstring();
    first.installFolder = install_.wstring();
    ::Install(first);
    ASSERT_TRUE(InstallSucceeded);
    ASSERT_TRUE(Exists(Checkout(L"build") / LeftoverRecordName));
    // Both names end in extensions that the clean-up deletes elsewhere, .map and .obj, and
    // mine.obj lies right among the build's own object files.
    const fs::path mod = Checkout(L"build/runtime/mods/island.map");
    const fs::path own = Checkout(L"build/obj/app/mine.obj");
    WriteBytes(mod, "the user's map");
    WriteBytes(own, "the user's object file");
    // An old write time, such as a copied file keeps, means that comparing dates wouldn't show
    // that these files came after the build.
    for (const fs::path& file : {mod, own})
        EXPECT_TRUE(SetWrittenOn(file, 2020, 5, 4));
    Run(image_, false);
    EXPECT_EQ(ReadBytes(mod), "the user's map");
    EXPECT_EQ(ReadBytes(own), "the user's object file");
    // The build's own files of the same kinds do go, so the two above were spared by the record
    // and not because the clean-up did nothing.
    for (const wchar_t* gone : {L"build/obj/app/render.obj", L"build/lib/libfmt.a",
                                L"build/runtime/GravelornAshvane.map", L"generated/ppc"})
        EXPECT_FALSE(Exists(Checkout(gone))) << ToUtf8(gone);
    EXPECT_TRUE(Exists(Checkout(L"generated")));
}
