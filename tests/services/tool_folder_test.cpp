/*
 * Checks FindFile(), which looks for an executable below a folder and returns its full path, or an
 * empty path when there is none. The tests build small trees and cover how deep the search goes,
 * what counts as a match, and paths beyond MAX_PATH.
 */
#include "install/tool_folder.h"
#include "services/files.h"
#include "services/unique.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(FindFile, LooksAtMostThreeFoldersDeep) {
    TempFolder folder;
    // Depth counts from the folder searched: a\b\c\d is four folders down and missed, a\b\c is
    // three and found.
    WriteBytes(folder / L"Git" / L"a" / L"b" / L"c" / L"d" / L"git.exe", "too deep");
    EXPECT_EQ(FindFile(folder / L"Git", L"git.exe"), fs::path());
    WriteBytes(folder / L"Git" / L"a" / L"b" / L"c" / L"git.exe", "deep enough");
    EXPECT_EQ(FindFile(folder / L"Git", L"git.exe"), folder / L"Git" / L"a" / L"b" / L"c" / L"git.exe");
    WriteBytes(folder / L"Top" / L"git.exe", "top");
    EXPECT_EQ(FindFile(folder / L"Top", L"git.exe"), folder / L"Top" / L"git.exe");
}

TEST(FindFile, OnlyARegularFileOfExactlyThatName) {
    TempFolder folder;
    // A folder with the wanted name is no match, but the search still goes into it.
    fs::create_directories(folder / L"Clang" / L"clang++.exe");
    WriteBytes(folder / L"Clang" / L"bin" / L"clang++.exe.old", "no");
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"), fs::path());
    WriteBytes(folder / L"Clang" / L"clang++.exe" / L"bin" / L"clang++.exe", "inside a folder of that name");
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"),
              folder / L"Clang" / L"clang++.exe" / L"bin" / L"clang++.exe");
    EXPECT_EQ(FindFile(folder / L"missing", L"clang++.exe"), fs::path());
}

// An install folder near the limit with an archive deeper than expected: the walk still sees it.
TEST(FindFile, FindsAToolPastMaxPath) {
    TempFolder folder;
    // "\Clang\", both long names, their separators and "clang++.exe" make 7 + 120 + 1 + 120 + 1 +
    // 11 = 260 characters, before the temp folder's own path is added.
    fs::path deep = folder / L"Clang" / std::wstring(120, L'a') / std::wstring(120, L'b');
    std::wstring longDeep = L"\\\\?\\" + deep.wstring();
    // Outermost first, since CreateDirectoryW makes one level at a time. The prefix lifts the
    // length limit.
    for (const fs::path& part : {deep.parent_path().parent_path(), deep.parent_path(), deep})
        CreateDirectoryW((L"\\\\?\\" + part.wstring()).c_str(), nullptr);
    UniqueFile file(CreateFileW((longDeep + L"\\clang++.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    // The file was opened without sharing, so it must be closed before the clean-up below can
    // remove it.
    file.reset();
    ASSERT_GT((deep / L"clang++.exe").wstring().size(), size_t(MAX_PATH));
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"), deep / L"clang++.exe");
    // The test folder's own clean-up takes no path that long.
    EXPECT_TRUE(RemoveWithoutFollowingLinks(folder / L"Clang"));
}
