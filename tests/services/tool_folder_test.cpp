#include "install/tool_folder.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(FindFile, LooksAtMostThreeFoldersDeep) {
    TempFolder folder;
    WriteBytes(folder / L"Git" / L"a" / L"b" / L"c" / L"d" / L"git.exe", "too deep");
    EXPECT_EQ(FindFile(folder / L"Git", L"git.exe"), fs::path());
    WriteBytes(folder / L"Git" / L"a" / L"b" / L"c" / L"git.exe", "deep enough");
    EXPECT_EQ(FindFile(folder / L"Git", L"git.exe"), folder / L"Git" / L"a" / L"b" / L"c" / L"git.exe");
    WriteBytes(folder / L"Top" / L"git.exe", "top");
    EXPECT_EQ(FindFile(folder / L"Top", L"git.exe"), folder / L"Top" / L"git.exe");
}

TEST(FindFile, OnlyARegularFileOfExactlyThatName) {
    TempFolder folder;
    fs::create_directories(folder / L"Clang" / L"clang++.exe");
    WriteBytes(folder / L"Clang" / L"bin" / L"clang++.exe.old", "no");
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"), fs::path());
    WriteBytes(folder / L"Clang" / L"clang++.exe" / L"bin" / L"clang++.exe", "inside a folder of that name");
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"),
              folder / L"Clang" / L"clang++.exe" / L"bin" / L"clang++.exe");
    EXPECT_EQ(FindFile(folder / L"missing", L"clang++.exe"), fs::path());
}
