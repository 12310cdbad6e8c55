#include "services/failed.h"
#include "services/files.h"
#include "services/text.h"
#include "services/unique.h"
#include "services/write_failure.h"
#include "tests/support/held_file.h"
#include "tests/support/job.h"
#include "tests/support/test_support.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

TEST(DirectorySize, OfFilesFoldersAndNothing) {
    TempFolder folder{L"size"};
    WriteBytes(folder / L"a/one", std::string(10, 'x'));
    WriteBytes(folder / L"a/b/two", std::string(20, 'x'));
    WriteBytes(folder / L"a/b/c/empty", "");
    EXPECT_EQ(DirectorySize(folder / L"a"), 30u);
    EXPECT_EQ(DirectorySize(folder / L"a/b/two"), 20u);
    EXPECT_EQ(DirectorySize(folder / L"missing"), 0u);
}

// The status queries the stages ask, on real entries: a link is what it is marked as, a path
// through a missing folder names nothing, and a deep path (past MAX_PATH) is reached too.
TEST(PathKindOf, FilesFoldersLinksAndNothing) {
    TempFolder folder{L"kinds"};
    WriteBytes(folder / L"file.txt", "x");
    WriteBytes(folder / L"target/inside.txt", "x");
    FolderLink link(folder / L"link", folder / L"target");
    const fs::path deepTop = folder / std::wstring(120, L'd');
    const fs::path deep = deepTop / std::wstring(120, L'e') / std::wstring(120, L'f');
    ASSERT_TRUE(CreateFolders(deep));
    const struct {
        fs::path path;
        PathKind kind;
    } cases[] = {
        {folder / L"file.txt", PathKind::File},   {folder.path(), PathKind::Folder},
        {folder / L"missing", PathKind::Missing}, {folder / L"missing/below", PathKind::Missing},
        {folder / L"link", PathKind::Folder},     {deep, PathKind::Folder},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(PathKindOf(path), kind) << path;
    EXPECT_TRUE(Exists(folder / L"file.txt"));
    EXPECT_FALSE(Exists(folder / L"missing"));
    EXPECT_TRUE(IsExistingFile(folder / L"file.txt"));
    EXPECT_FALSE(IsExistingFile(folder.path()));
    EXPECT_TRUE(IsExistingFolder(folder / L"link"));
    EXPECT_FALSE(IsExistingFolder(folder / L"file.txt"));
    // The test folder's own clean-up can't reach that deep.
    EXPECT_TRUE(RemoveWithoutFollowingLinks(deepTop));
}

TEST(IsEmptyFolder, SaysSoOnlyForAFolderItCanRead) {
    TempFolder folder{L"empty"};
    ASSERT_TRUE(CreateFolders(folder / L"nothing"));
    WriteBytes(folder / L"something/a.txt", "x");
    EXPECT_EQ(IsEmptyFolder(folder / L"nothing"), std::optional<bool>(true));
    EXPECT_EQ(IsEmptyFolder(folder / L"something"), std::optional<bool>(false));
    EXPECT_EQ(IsEmptyFolder(folder / L"something/a.txt"), std::nullopt);
    EXPECT_EQ(IsEmptyFolder(folder / L"missing"), std::nullopt);
}

TEST(CreateFolders, MakesEveryMissingFolderAndFailsUnderAFile) {
    TempFolder folder{L"create"};
    EXPECT_TRUE(CreateFolders(folder / L"a/b/c"));
    EXPECT_TRUE(IsExistingFolder(folder / L"a/b/c"));
    EXPECT_TRUE(CreateFolders(folder / L"a/b")); // already there
    WriteBytes(folder / L"file", "x");
    EXPECT_FALSE(CreateFolders(folder / L"file"));
    EXPECT_FALSE(CreateFolders(folder / L"file/below"));
    // Why it couldn't, for the message: a file is in the way.
    for (const fs::path& blocked : {folder / L"file", folder / L"file/below"}) {
        unsigned long error = 0;
        EXPECT_FALSE(CreateFolders(blocked, &error));
        EXPECT_NE(error, 0u) << blocked;
    }
}

TEST(DeleteOneFileAndMovePath, DoTheirOneThingAndSayWhetherItHappened) {
    TempFolder folder{L"delete-move"};
    WriteBytes(folder / L"a.txt", "x");
    EXPECT_TRUE(DeleteOneFile(folder / L"a.txt"));
    EXPECT_FALSE(Exists(folder / L"a.txt"));
    EXPECT_FALSE(DeleteOneFile(folder / L"a.txt"));
    EXPECT_FALSE(DeleteOneFile(folder.path())); // a folder isn't a file

    WriteBytes(folder / L"from/inside.txt", "x");
    WriteBytes(folder / L"taken/mine.txt", "y");
    EXPECT_TRUE(MovePath(folder / L"from", folder / L"to"));
    EXPECT_EQ(ReadBytes(folder / L"to/inside.txt"), "x");
    EXPECT_FALSE(Exists(folder / L"from"));
    // Never over what is there already.
    EXPECT_FALSE(MovePath(folder / L"to", folder / L"taken"));
    EXPECT_EQ(ReadBytes(folder / L"taken/mine.txt"), "y");
    EXPECT_EQ(ReadBytes(folder / L"to/inside.txt"), "x");
}

TEST(ReadFileStart, TheStartUpToTheLimitAndWhyNot) {
    TempFolder folder{L"read-start"};
    WriteBytes(folder / L"note.txt", "kind pull\nfrom 1\n");
    const fs::path deep = folder / std::wstring(120, L'd') / std::wstring(120, L'e') / L"deep.txt";
    ASSERT_TRUE(CreateFolders(deep.parent_path()));
    ASSERT_TRUE(WriteWholeFile(deep, "far down"));
    EXPECT_EQ(ReadFileStart(folder / L"note.txt", 4096), "kind pull\nfrom 1\n");
    EXPECT_EQ(ReadFileStart(folder / L"note.txt", 4), "kind");
    EXPECT_EQ(ReadFileStart(deep, 4096), "far down") << "past MAX_PATH";
    WriteBytes(folder / L"empty", "");
    EXPECT_EQ(ReadFileStart(folder / L"empty", 10), "");

    const struct {
        fs::path path;
        unsigned long error;
    } missing[] = {{folder / L"missing.txt", ERROR_FILE_NOT_FOUND},
                   {folder / L"missing/note.txt", ERROR_PATH_NOT_FOUND}};
    for (const auto& [path, why] : missing) {
        unsigned long error = 0;
        EXPECT_EQ(ReadFileStart(path, 10, &error), std::nullopt) << path;
        EXPECT_EQ(error, why) << path;
    }
    unsigned long error = 0;
    EXPECT_EQ(ReadFileStart(folder.path(), 10, &error), std::nullopt) << "a folder has no content";
    EXPECT_NE(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(DeleteOneFile(deep)); // the test folder's own clean-up can't reach that deep
    EXPECT_TRUE(RemoveWithoutFollowingLinks(folder / std::wstring(120, L'd')));
}

// setup.log and a tool's download are written while they are open: reading their start must not wait.
TEST(ReadFileStart, ReadsAFileAnotherHandleIsWriting) {
    TempFolder folder{L"read-shared"};
    const fs::path file = folder / L"busy.txt";
    UniqueFile writer(CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(writer.get(), "first", 5, &written, nullptr));
    EXPECT_EQ(ReadFileStart(file, 100), "first");
}

TEST(WriteWholeFile, ReplacesTheWholeContentAndLeavesNothingElse) {
    TempFolder folder{L"write-whole"};
    const fs::path file = folder / L"leftovers-by-gravelorn-setup.txt";
    ASSERT_TRUE(WriteWholeFile(file, std::string(5000, 'a')));
    ASSERT_TRUE(WriteWholeFile(file, "short\n"));
    EXPECT_EQ(ReadBytes(file), "short\n") << "nothing of the longer content is left at its end";
    ASSERT_TRUE(WriteWholeFile(file, ""));
    EXPECT_EQ(ReadBytes(file), "");
    // What a run killed while writing left beside the file is written over.
    WriteBytes(folder / L"leftovers-by-gravelorn-setup.txt.saving", "half of an old rec");
    ASSERT_TRUE(WriteWholeFile(file, "whole\n"));
    EXPECT_EQ(ReadBytes(file), "whole\n");
    EXPECT_EQ(Entries(folder.path()), std::vector<std::wstring>{L"leftovers-by-gravelorn-setup.txt"});

    unsigned long error = 0;
    EXPECT_FALSE(WriteWholeFile(folder / L"missing/x.txt", "x", &error));
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(Exists(folder / L"missing"));
}

// A program killed at any instant of a rewrite leaves the file with the old content or the new
// one, whole: never an empty or half-written file. Each kill comes at another point of a write.
TEST(WriteWholeFile, AKillAtAnyInstantLeavesAWholeContent) {
    TempFolder folder{L"write-kill"};
    const fs::path file = folder / L"gravelorn-setup-update.txt";
    constexpr size_t Length = 1 << 20;
    const std::string contents[] = {std::string(Length, 'a'), std::string(Length, 'b')};
    std::set<std::string> seen;
    // Until both contents were left behind: a slow machine takes longer over each rewrite.
    for (DWORD delay = 0; delay < 60 || (seen.size() < 2 && delay < 300); delay += 10) {
        Child writer(L"\"" + FixtureExe(L"fixture_rewrite").wstring() + L"\" \"" + file.wstring() + L"\" " +
                     std::to_wstring(Length));
        ASSERT_TRUE(writer.ReadUntil("writing\n", 10000)) << writer.Printed();
        Sleep(delay);
        writer.Kill(9);
        writer.Wait();
        std::string left = ReadBytes(file);
        ASSERT_TRUE(left == contents[0] || left == contents[1])
            << "killed after " << delay << " ms: " << left.size() << " bytes";
        seen.insert(left.substr(0, 1));
    }
    EXPECT_EQ(seen.size(), 2u) << "the kills came in the middle of rewrites";
}

// Another program holding the file keeps the replace from happening: the file keeps its old
// content rather than losing it, and the new content isn't left lying beside it.
TEST(WriteWholeFile, TheOldContentStaysWhenTheReplaceCantHappen) {
    JobScope job;
    TempFolder folder{L"write-held"};
    const fs::path file = folder / L"built-by-setup.txt";
    ASSERT_TRUE(WriteWholeFile(file, "old\r\n"));
    {
        HeldFile held(file);
        unsigned long error = 0;
        EXPECT_FALSE(WriteWholeFile(file, "new\r\n", &error));
        EXPECT_EQ(error, ERROR_UNABLE_TO_REMOVE_REPLACED) << "the file in the way, not its folder";
    }
    EXPECT_EQ(ReadBytes(file), "old\r\n");
    EXPECT_EQ(Entries(folder.path()), std::vector<std::wstring>{L"built-by-setup.txt"});
}

namespace {

// The moves and deletes the job makes of its own files, each of a folder holding inside.txt or of
// that file (`path`: which of the two).
struct FileOperation {
    const char* name;
    std::function<bool(const fs::path& path)> run;
    const wchar_t* done; // the log line's word for it
    bool ofTheFile = false;
    fs::path Path(const fs::path& folder) const { return ofTheFile ? folder / L"inside.txt" : folder; }
};
const FileOperation Operations[] = {
    {"moving the folder",
     [](const fs::path& folder) { return MovePath(folder, folder.wstring() + L".moved"); }, L"moved"},
    {"deleting the file", [](const fs::path& file) { return DeleteOneFile(file); }, L"deleted", true},
    {"deleting the tree", [](const fs::path& folder) { return RemoveWithoutFollowingLinks(folder); },
     L"deleted"},
};

fs::path FolderWithAFile(const fs::path& in) {
    const fs::path folder = in / L"Git.unpacking";
    WriteBytes(folder / L"inside.txt", "fresh");
    return folder;
}

// One operation on a fresh folder that a scanner holds for `seconds`: whether it was done, why not,
// and the lines it logged.
struct HeldRun {
    bool done = false;
    DWORD error = 0;
    fs::path path;
    std::vector<std::string> lines;
};
HeldRun RunWhileHeld(InProcessJob& job, const FileOperation& operation, double seconds) {
    TempFolder folder{L"wait"};
    const fs::path held = FolderWithAFile(folder.path());
    ScannerLook look(held, L"inside.txt", seconds);
    EXPECT_TRUE(look.Holding());
    job.RestartLog();
    HeldRun run;
    run.path = operation.Path(held);
    run.done = operation.run(run.path);
    run.error = GetLastError();
    run.lines = job.LogLines();
    if (run.done) {
        EXPECT_TRUE(look.LetGo()) << "done only once the holder let go";
    }
    return run;
}

} // namespace

// A scanner that looks at fresh files for a moment is waited out, with one line saying how long.
TEST(FileWait, AMomentaryHoldIsWaitedOut) {
    InProcessJob job(L"wait-moment");
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_FILE_WAIT", L"20");
    for (const FileOperation& operation : Operations) {
        SCOPED_TRACE(operation.name);
        HeldRun run = RunWhileHeld(job, operation, 0.7);
        EXPECT_TRUE(run.done);
        ASSERT_EQ(run.lines.size(), 1u);
        const std::string start = "(" + ToUtf8(run.path.wstring()) + " was in use by another program; " +
                                  ToUtf8(operation.done) + " after waiting ";
        EXPECT_EQ(run.lines[0].substr(0, start.size()), start);
    }
}

// Held past the wait, each fails with the holder's error, says so once, and words the failure
// for the user; an error that no waiting mends fails at once, without a line.
TEST(FileWait, AHoldPastTheWaitFailsWithTheCauseOtherErrorsAtOnce) {
    InProcessJob job(L"wait-long");
    for (const FileOperation& operation : Operations) {
        SCOPED_TRACE(operation.name);
        HeldRun run = RunWhileHeld(job, operation, 600);
        EXPECT_FALSE(run.done);
        EXPECT_TRUE(IsInUseError(run.error)) << run.error;
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_EQ(FromUtf8(run.lines[0]), StillInUse(run.path));
    }
    const fs::path folder = FolderWithAFile(job.folder());
    EXPECT_EQ(InUseMessage(L"Couldn't move ", folder, L" into place", ERROR_SHARING_VIOLATION).text,
              L"Couldn't move " + folder.wstring() +
                  L" into place: another program (often a virus scanner) is using a file in it. Try again in "
                  L"a minute.");
    EXPECT_EQ(InUseMessage(L"Couldn't delete ", folder / L"inside.txt", L"", ERROR_ACCESS_DENIED).text,
              L"Couldn't delete " + (folder / L"inside.txt").wstring() +
                  L": another program (often a virus scanner) is using it. Try again in a minute.");
    SetEnvironmentVariableW(L"GRAVELORN_SETUP_FILE_WAIT", L"600");
    job.RestartLog();
    EXPECT_FALSE(MovePath(folder / L"missing", folder / L"elsewhere"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteOneFile(folder / L"missing"));
    EXPECT_EQ(InUseMessage(L"Couldn't delete ", folder / L"missing", L"", ERROR_FILE_NOT_FOUND).text, L"");
    EXPECT_TRUE(job.LogLines().empty());
}

// Cancel ends the wait at its next look, and so does the stop of the work the thread does its part
// of (a sibling download that failed): the job ends as cancelled, not with a file's message.
TEST(FileWait, CancelOrTheWorksStopEndsTheWait) {
    for (const bool ownStop : {false, true}) {
        InProcessJob job(L"wait-cancel");
        SetEnvironmentVariableW(L"GRAVELORN_SETUP_FILE_WAIT", L"600");
        TempFolder folder{L"wait"};
        const fs::path held = FolderWithAFile(folder.path());
        ScannerLook look(held, L"inside.txt", 600);
        ASSERT_TRUE(look.Holding());
        job.RestartLog();
        std::atomic<bool> stop{false};
        StopScope scope(stop);
        std::thread cancel([&] {
            Sleep(300);
            if (ownStop)
                stop = true;
            else
                RequestCancel();
        });
        EXPECT_FALSE(RemoveWithoutFollowingLinks(held));
        DWORD error = GetLastError();
        cancel.join();
        EXPECT_EQ(error, DWORD(ERROR_CANCELLED)) << (ownStop ? "stopped" : "cancelled");
        EXPECT_EQ(InUseMessage(L"Couldn't delete ", held, L"", ERROR_CANCELLED).text, L"Cancelled.");
        EXPECT_TRUE(job.LogLines().empty());
    }
}
