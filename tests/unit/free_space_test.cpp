#include "install/free_space.h"
#include "install/stages.h"
#include "install/tool_folder.h"
#include "services/console.h"
#include "services/files.h"
#include "services/log.h"
#include "services/report.h"
#include "services/text.h"
#include "services/unique.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

static constexpr std::uint64_t MiB = 1ull << 20;
static const std::wstring LeftoversLine =
    L"Deleting Build leftovers (object files, libraries, generated C++): ";
static const std::wstring ToolsLine =
    L"Deleting Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python): ";
static const std::wstring FreedTail =
    L" (the next update downloads the tools again and rebuilds from scratch).";
static const std::wstring ImageParagraph =
    L"\n\nThe disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";

// Another program that has a file open without sharing it, until this object goes.
class HeldFile {
  public:
    explicit HeldFile(const fs::path& file) {
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        HANDLE inRead, inWrite, outRead, outWrite;
        EXPECT_TRUE(CreatePipe(&inRead, &inWrite, &inheritable, 0));
        EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &inheritable, 0));
        UniqueHandle childIn(inRead), childOut(outWrite);
        input_.reset(inWrite);
        output_.reset(outRead);
        SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = inRead;
        startup.hStdOutput = outWrite;
        startup.hStdError = outWrite;
        std::wstring line =
            L"\"" + FixtureExe(L"fixture_hold_file").wstring() + L"\" \"" + file.wstring() + L"\"";
        PROCESS_INFORMATION started{};
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started));
        process_.reset(started.hProcess);
        UniqueHandle thread(started.hThread);
        childIn.reset();
        childOut.reset();
        std::string said;
        char c;
        DWORD got = 0;
        while (said.find('\n') == std::string::npos && ReadFile(output_.get(), &c, 1, &got, nullptr) &&
               got == 1)
            said += c;
        EXPECT_EQ(said, "held\n");
    }
    ~HeldFile() {
        input_.reset();
        if (process_) WaitForSingleObject(process_.get(), INFINITE);
    }

  private:
    UniqueHandle input_, output_, process_;
};

// A checkout that looks built, and a job pointing at it; the log is read back from setup.log.
class FreeSpace : public ::testing::Test {
  public:
    void SetUp() override {
        SetConsole(true, INVALID_HANDLE_VALUE);
        job.installFolder = folder.path();
        job.checkoutFolder = folder / L"gravelorn-ashvane";
        job.toolsFolder = folder / L"tools";
        job.completionMessage = L"Done.";
        OpenLog((folder / L"setup.log").wstring());
    }
    void TearDown() override {
        CloseLog();
        SetConsole(false, INVALID_HANDLE_VALUE);
    }
    fs::path Checkout(const fs::path& child) const { return job.checkoutFolder / child; }
    fs::path Tools(const fs::path& child) const { return job.toolsFolder / child; }
    static void Write(const fs::path& file, std::uint64_t bytes) {
        WriteBytes(file, std::string(bytes, 'x'));
    }
    void WriteTool(const std::wstring& name, std::uint64_t bytes) {
        Write(Tools(name) / L"bin" / (name + L".exe"), bytes);
        WriteBytes(Tools(name) / ToolUnpackedMarkName, "");
    }
    // What a finished build leaves that must stay.
    void WriteKept() {
        Write(LauncherPathIn(job.checkoutFolder), 1000);
        Write(GameExePath(folder.path()), 1000);
        WriteMarker(job.checkoutFolder);
        Write(Checkout(L"src/main.cpp"), 1000);
        Write(ExtractedGameMarker(job.checkoutFolder), 1000);
        Write(Checkout(L"build/obj/main.objx"), 1000);
        Write(Checkout(L"build/obj/main.o.d"), 1000);
        Write(Checkout(L"build/x.obj/inside.txt"), 1000);
        Write(Checkout(L"build/.obj"), 1000);
    }
    std::vector<std::wstring> LogLines() {
        CloseLog();
        std::vector<std::wstring> lines;
        for (std::string line : SplitLines(ReadBytes(folder / L"setup.log"))) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(FromUtf8(line));
        }
        return lines;
    }
    TempFolder folder{L"free"};
    Job job;
};

TEST(HasExtension, LowerCasedLastExtensionOnly) {
    const std::tuple<const wchar_t*, const wchar_t*, bool> cases[] = {
        {L"Main.OBJ", L".obj", true},       {L"main.objx", L".obj", false}, {L"main.o.d", L".o", false},
        {L"libz.A", L".a", true},           {L"x.tar.gch", L".gch", true},  {L".obj", L".obj", false},
        {L"dir.obj\\file", L".obj", false}, {L"game.exe", L".obj", false},  {L"map", L".map", false},
    };
    for (const auto& [name, extension, expected] : cases)
        EXPECT_EQ(HasExtension(name, extension), expected) << name;
}

TEST(IsLinkEntry, LinksAndJunctionsButNotFilesKeptElsewhere) {
    const DWORD folder = FILE_ATTRIBUTE_DIRECTORY, reparse = FILE_ATTRIBUTE_REPARSE_POINT;
    const std::tuple<DWORD, DWORD, bool> cases[] = {
        {folder, 0, false},
        {FILE_ATTRIBUTE_ARCHIVE, 0, false},
        {folder | reparse, 0, true}, // as Wine shows a link
        {folder | reparse, IO_REPARSE_TAG_MOUNT_POINT, true},
        {folder | reparse, IO_REPARSE_TAG_SYMLINK, true},
        {reparse, IO_REPARSE_TAG_SYMLINK, true},
        {reparse, IO_REPARSE_TAG_DEDUP, false},
        {reparse, IO_REPARSE_TAG_CLOUD, false},
        {folder | reparse, IO_REPARSE_TAG_CLOUD, false},
    };
    for (const auto& [attributes, tag, link] : cases)
        EXPECT_EQ(IsLinkEntry(attributes, tag), link) << std::hex << attributes << " " << tag;
}

TEST(FormatSize, MegabytesBelowOneGibibyte) {
    EXPECT_EQ(FormatSize(0), L"0 MB");
    EXPECT_EQ(FormatSize(MiB / 2 - 1), L"0 MB");
    EXPECT_EQ(FormatSize(3 * MiB), L"3 MB");
    EXPECT_EQ(FormatSize(1073741823), L"1024 MB");
    EXPECT_EQ(FormatSize(1073741824), L"1.0 GB");
    EXPECT_EQ(FormatSize(3ull << 29), L"1.5 GB");
}

TEST_F(FreeSpace, DeletesLeftoversAndSetupToolsOnly) {
    WriteKept();
    const wchar_t* leftovers[] = {L"build/obj/Main.OBJ", L"build/a/b/c/d/e.o", L"build/libz.a",
                                  L"build/z.LIB",        L"build/pch.pch",     L"build/game.map",
                                  L"build/h.gch"};
    for (const wchar_t* file : leftovers)
        Write(Checkout(file), MiB / 4);
    Write(Checkout(L"generated/ppc/f1.cpp"), MiB / 4);
    Write(Checkout(L"generated/ppc/sub/f2.cpp"), MiB);
    WriteTool(L"CMake", MiB);
    WriteTool(L"Git", MiB);
    Write(Tools(L"Python/python.exe"), 5 * MiB);
    Write(Tools(L"Notes/readme.txt"), 5 * MiB);
    Write(Tools(L"Clang.zip"), 5 * MiB);

    FreeUpSpace(job);

    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"3 MB",
                                                     ToolsLine + L"2 MB"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 5 MB" + FreedTail);
    for (const wchar_t* file : leftovers)
        EXPECT_FALSE(Exists(Checkout(file))) << file;
    EXPECT_FALSE(Exists(Checkout(L"generated/ppc")));
    EXPECT_TRUE(Exists(Checkout(L"generated")));
    EXPECT_TRUE(Exists(Checkout(L"build/a/b/c/d")));
    for (const fs::path& kept :
         {LauncherPathIn(job.checkoutFolder), GameExePath(folder.path()), MarkerPath(job.checkoutFolder),
          Checkout(L"src/main.cpp"), ExtractedGameMarker(job.checkoutFolder),
          Checkout(L"build/obj/main.objx"), Checkout(L"build/obj/main.o.d"),
          Checkout(L"build/x.obj/inside.txt"), Checkout(L"build/.obj"), Tools(L"Python/python.exe"),
          Tools(L"Notes/readme.txt"), Tools(L"Clang.zip")})
        EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_FALSE(Exists(Tools(L"CMake")));
    EXPECT_FALSE(Exists(Tools(L"Git")));
}

TEST_F(FreeSpace, NothingToDeleteStillSaysFreed) {
    struct Case {
        const char* name;
        void (*make)(FreeSpace&);
        bool toolsFolderStays;
    };
    const Case cases[] = {
        {"no build, no generated, no tools", [](FreeSpace&) {}, false},
        {"the user's own tools only",
         [](FreeSpace& t) {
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
             Write(t.Checkout(L"build/small.obj"), 1000);
             t.WriteTool(L"CMake", 1000);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder other{L"free0"};
        job.checkoutFolder = other / L"gravelorn-ashvane";
        job.toolsFolder = other / L"tools";
        job.completionMessage = L"Done.";
        c.make(*this);
        WriteKept();
        CloseLog();
        std::error_code ignored;
        fs::remove(folder / L"setup.log", ignored);
        OpenLog((folder / L"setup.log").wstring());
        FreeUpSpace(job);
        EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"0 MB",
                                                         ToolsLine + L"0 MB"}));
        EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 0 MB" + FreedTail);
        EXPECT_TRUE(Exists(Checkout(L"build/x.obj/inside.txt")));
        EXPECT_FALSE(Exists(Checkout(L"build/small.obj")));
        for (const wchar_t* name : {L"Clang", L"CMake", L"Python", L"Git"})
            if (Exists(Tools(name))) {
                EXPECT_EQ(ReadBytes(Tools(name) / L"own.exe").size(), MiB) << name;
            }
        EXPECT_EQ(Exists(job.toolsFolder), c.toolsFolderStays);
    }
}

TEST_F(FreeSpace, GitAndNinjaAloneDoNotMakeTheToolsCount) {
    WriteTool(L"Git", 3 * MiB);
    WriteTool(L"Ninja", MiB);
    FreeUpSpace(job);
    EXPECT_EQ(LogLines(), (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"0 MB",
                                                     ToolsLine + L"0 MB"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 0 MB" + FreedTail);
    EXPECT_TRUE(UnpackedBySetup(Tools(L"Git")));
    EXPECT_TRUE(UnpackedBySetup(Tools(L"Ninja")));
    WriteTool(L"Python", MiB);
    FreeUpSpace(job);
    EXPECT_FALSE(Exists(job.toolsFolder));
}

TEST_F(FreeSpace, ReadOnlyFilesOfTheSetupGoToo) {
    WriteTool(L"Python", MiB);
    Write(Checkout(L"build/ro.obj"), MiB);
    for (const fs::path& file : {Tools(L"Python/bin/Python.exe"), Checkout(L"build/ro.obj")})
        SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    FreeUpSpace(job);
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 2 MB" + FreedTail);
    EXPECT_FALSE(Exists(job.toolsFolder));
    EXPECT_FALSE(Exists(Checkout(L"build/ro.obj")));
}

TEST_F(FreeSpace, AFileHeldOpenLeavesItsCategoryOutOfFreed) {
    WriteKept();
    Write(Checkout(L"build/held.obj"), MiB);
    Write(Checkout(L"build/other.obj"), MiB);
    Write(Checkout(L"generated/ppc/f.cpp"), MiB);
    WriteTool(L"Clang", 2 * MiB);
    {
        HeldFile held(Checkout(L"build/held.obj"));
        FreeUpSpace(job);
    }
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"3 MB",
                                         L"(some of it couldn't be deleted)", ToolsLine + L"2 MB"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 2 MB" + FreedTail);
    EXPECT_TRUE(Exists(Checkout(L"build/held.obj")));
    EXPECT_FALSE(Exists(Checkout(L"build/other.obj")));
    EXPECT_FALSE(Exists(Checkout(L"generated/ppc")));
    EXPECT_FALSE(Exists(job.toolsFolder));
}

TEST_F(FreeSpace, AToolFolderThatCannotBeEmptiedKeepsItsMark) {
    WriteTool(L"CMake", MiB);
    Write(Tools(L"CMake/share/held.txt"), MiB);
    Write(Tools(L"Own/keep.txt"), 100);
    {
        HeldFile held(Tools(L"CMake/share/held.txt"));
        FreeUpSpace(job);
    }
    EXPECT_EQ(LogLines(),
              (std::vector<std::wstring>{L"== Freeing up space", LeftoversLine + L"0 MB", ToolsLine + L"2 MB",
                                         L"(some of it couldn't be deleted)"}));
    EXPECT_EQ(job.completionMessage, L"Done.\n\nFreed 0 MB" + FreedTail);
    EXPECT_FALSE(Exists(Tools(L"CMake/bin")));
    EXPECT_TRUE(UnpackedBySetup(Tools(L"CMake")));
    EXPECT_TRUE(Exists(Tools(L"Own/keep.txt")));

    // Once the other program let go, the next run finishes the job.
    OpenLog((folder / L"setup.log").wstring());
    FreeUpSpace(job);
    EXPECT_FALSE(Exists(Tools(L"CMake")));
    EXPECT_TRUE(Exists(Tools(L"Own/keep.txt")));
}

TEST_F(FreeSpace, LinksAreNeverFollowed) {
    TempFolder users{L"users"};
    Write(users / L"projects/big.obj", MiB);
    Write(users / L"projects/notes.txt", MiB);
    Write(Checkout(L"build/real.obj"), MiB);
    WriteTool(L"Python", MiB);
    FolderLink inBuild(Checkout(L"build/deps/projects"), users / L"projects");
    FolderLink inTool(Tools(L"Python/Lib/projects"), users / L"projects");
    FolderLink generated(Checkout(L"generated/ppc"), users / L"projects");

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
    while (deep.wstring().size() < 300)
        deep /= L"a-long-folder-name-of-a-cmake-target";
    Write(deep / L"Deep.obj", MiB);
    Write(deep / L"deep.txt", 10);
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

TEST(FreeSpaceSizes, DirectorySizeOfFilesFoldersAndNothing) {
    TempFolder folder{L"size"};
    WriteBytes(folder / L"a/one", std::string(10, 'x'));
    WriteBytes(folder / L"a/b/two", std::string(20, 'x'));
    WriteBytes(folder / L"a/b/c/empty", "");
    EXPECT_EQ(DirectorySize(folder / L"a"), 30u);
    EXPECT_EQ(DirectorySize(folder / L"a/b/two"), 20u);
    EXPECT_EQ(DirectorySize(folder / L"missing"), 0u);
}

// The disc image goes only when this job extracted the game from that very file.
class DiscImage : public FreeSpace {
  protected:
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
        fs::remove_all(job.checkoutFolder, ignored);
        CloseLog();
        fs::remove(folder / L"setup.log", ignored);
        OpenLog((folder / L"setup.log").wstring());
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
        fs::remove_all(job.choices.source, ignored);
    }
}

TEST_F(DiscImage, AnImageHeldOpenIsReportedAndKept) {
    Prepare(false, true, true, true);
    {
        HeldFile held(job.choices.source);
        DeleteDiscImage(job);
    }
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{L"Couldn't delete the disc image " + job.choices.source});
    EXPECT_EQ(job.completionMessage, L"Done.");
    EXPECT_TRUE(Exists(job.choices.source));
}

TEST_F(DiscImage, AnEmptySourceIsLeftAlone) {
    job.choices.deleteDiscImage = true;
    Write(ExtractedGameMarker(job.checkoutFolder), 10);
    DeleteDiscImage(job);
    EXPECT_EQ(LogLines(), std::vector<std::wstring>{});
}
