#include "services/files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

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
