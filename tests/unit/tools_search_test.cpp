/*
 * Pins how an installed tool is found: the table of tools, the candidates a PATH value yields, the
 * walk over those candidates on disk, and the search below a tool's own folder. The disk tests
 * build their trees in a temporary folder, and an empty path stands for not found throughout.
 */
#include "install/tool_folder.h"
#include "install/tools.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(ToolTable, TheFiveToolsInTheOrderTheyAreHandled) {
    std::vector<std::pair<std::wstring, std::wstring>> tools;
    for (const ToolEntry& tool : ToolTable())
        tools.emplace_back(tool.name, tool.executable);
    // Compared as a sequence, so a tool added, renamed or moved in the table has to be changed
    // here too.
    EXPECT_EQ(tools, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Git", L"git.exe"},
                                                                         {L"CMake", L"cmake.exe"},
                                                                         {L"Ninja", L"ninja.exe"},
                                                                         {L"Clang", L"clang++.exe"},
                                                                         {L"Python", L"python.exe"}}));
}

TEST(PathCandidates, EachPieceAsWrittenButNeverTheStoreAliases) {
    const std::wstring aliases = L"C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps";
    // Empty pieces yield nothing. Quotes, spaces and %variables% are kept as they are, neither
    // stripped nor expanded, and a trailing backslash isn't doubled.
    const std::vector<std::pair<std::wstring, std::vector<fs::path>>> cases = {
        {L"", {}},
        {L";;", {}},
        {L"C:\\Python312", {L"C:\\Python312\\python.exe"}},
        {aliases + L";C:\\Python312", {L"C:\\Python312\\python.exe"}},
        {aliases, {}},
        {L"C:\\users\\u\\appdata\\local\\microsoft\\windowsapps",
         {L"C:\\users\\u\\appdata\\local\\microsoft\\windowsapps\\python.exe"}},
        {L"C:\\A;;C:\\B;", {L"C:\\A\\python.exe", L"C:\\B\\python.exe"}},
        {L"\"C:\\Quoted\"", {L"\"C:\\Quoted\"\\python.exe"}},
        {L" C:\\Spaced ", {L" C:\\Spaced \\python.exe"}},
        {L"%SystemRoot%", {L"%SystemRoot%\\python.exe"}},
        {L"C:\\Trailing\\", {L"C:\\Trailing\\python.exe"}},
    };
    for (const auto& [path, candidates] : cases)
        EXPECT_EQ(PathCandidates(path, L"python.exe"), candidates) << fs::path(path).string();
}

TEST(FindOnPath, TakesTheFirstFolderThatHasTheTool) {
    TempFolder folder;
    WriteBytes(folder / L"WindowsApps" / L"python.exe", "alias");
    WriteBytes(folder / L"real" / L"python.exe", "MZ");
    WriteBytes(folder / L"later" / L"python.exe", "MZ");
    std::wstring base = folder.path().wstring();
    // The search has to get past the alias folder, a folder that doesn't exist, an empty piece and
    // a quoted piece, whose quotes make it a path that isn't there. It then stops at real, before
    // later.
    std::wstring path = base + L"\\WindowsApps;" + base + L"\\empty;;\"" + base + L"\\real\";" + base +
                        L"\\real;" + base + L"\\later";
    EXPECT_EQ(FindOnPath(path, L"python.exe"), folder / L"real" / L"python.exe");
    EXPECT_EQ(FindOnPath(base + L"\\WindowsApps", L"python.exe"), fs::path());
    EXPECT_EQ(FindOnPath(path, L"git.exe"), fs::path());
}

TEST(FindFile, LooksAtMostThreeFoldersDeep) {
    TempFolder folder;
    WriteBytes(folder / L"Git" / L"a" / L"b" / L"c" / L"d" / L"git.exe", "too deep");
    // Four folders below the root is one too many. The file added next sits three below, in a, b
    // and c, and is found; a file in the root itself counts as well.
    EXPECT_EQ(FindFile(folder / L"Git", L"git.exe"), fs::path());
    WriteBytes(folder / L"Git" / L"a" / L"b" / L"c" / L"git.exe", "deep enough");
    EXPECT_EQ(FindFile(folder / L"Git", L"git.exe"), folder / L"Git" / L"a" / L"b" / L"c" / L"git.exe");
    WriteBytes(folder / L"Top" / L"git.exe", "top");
    EXPECT_EQ(FindFile(folder / L"Top", L"git.exe"), folder / L"Top" / L"git.exe");
}

TEST(FindFile, OnlyARegularFileOfExactlyThatName) {
    TempFolder folder;
    // A folder bearing the tool's name isn't a match, but the search still goes into it, as the
    // file written below shows.
    fs::create_directories(folder / L"Clang" / L"clang++.exe");
    WriteBytes(folder / L"Clang" / L"bin" / L"clang++.exe.old", "no");
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"), fs::path());
    WriteBytes(folder / L"Clang" / L"clang++.exe" / L"bin" / L"clang++.exe", "inside a folder of that name");
    EXPECT_EQ(FindFile(folder / L"Clang", L"clang++.exe"),
              folder / L"Clang" / L"clang++.exe" / L"bin" / L"clang++.exe");
    // A root that doesn't exist gives an empty path rather than an exception.
    EXPECT_EQ(FindFile(folder / L"missing", L"clang++.exe"), fs::path());
}
