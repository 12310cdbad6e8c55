#include "install/tools.h"

#include <gtest/gtest.h>

TEST(ToolTable, TheFiveToolsInTheOrderTheyAreHandled) {
    std::vector<std::pair<std::wstring, std::wstring>> tools;
    for (const ToolEntry& tool : ToolTable())
        tools.emplace_back(tool.name, tool.executable);
    EXPECT_EQ(tools, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Git", L"git.exe"},
                                                                         {L"CMake", L"cmake.exe"},
                                                                         {L"Ninja", L"ninja.exe"},
                                                                         {L"Clang", L"clang++.exe"},
                                                                         {L"Python", L"python.exe"}}));
}

TEST(PathCandidates, EachPieceAsWrittenButNeverTheStoreAliases) {
    const std::wstring aliases = L"C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps";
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
