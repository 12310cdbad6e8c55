/*
 * Pins the tool table and PATH candidates together with two rules for downloading several tools:
 * the order in which they start and the single status line they share. The order is given as
 * positions in the list of sizes, and the status text is built from the names in flight and the
 * summed byte counts.
 */
#include "install/tool_pipeline.h"
#include "install/tool_progress.h"
#include "install/tools.h"

#include <gtest/gtest.h>

TEST(ToolTable, TheFiveToolsInTheOrderTheyAreHandled) {
    std::vector<std::pair<std::wstring, std::wstring>> tools;
    for (const ToolEntry& tool : ToolTable())
        tools.emplace_back(tool.name, tool.executable);
    // The table's order is part of what is checked, not just its contents.
    EXPECT_EQ(tools, (std::vector<std::pair<std::wstring, std::wstring>>{{L"Git", L"git.exe"},
                                                                         {L"CMake", L"cmake.exe"},
                                                                         {L"Ninja", L"ninja.exe"},
                                                                         {L"Clang", L"clang++.exe"},
                                                                         {L"Python", L"python.exe"}}));
}

TEST(PathCandidates, EachPieceAsWrittenButNeverTheStoreAliases) {
    const std::wstring aliases = L"C:\\Users\\u\\AppData\\Local\\Microsoft\\WindowsApps";
    // Each case pairs a PATH value with the full candidate paths expected from it, in PATH order.
    // No file has to exist, since the pieces are only split and joined.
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

TEST(ToolDownloads, TheLargestStartFirstAndUnknownSizesLast) {
    // A size of 0 means unknown. For 38, 47, 0, 175, 17 the order is 175 at position 3, then 47,
    // 38 and 17 at 1, 0 and 4, and the unknown one at 2. Equal sizes keep their order, as 3, 3, 9
    // gives 2, 0, 1.
    const struct {
        std::vector<uint64_t> sizes;
        std::vector<size_t> order;
    } cases[] = {
        {{38, 47, 0, 175, 17}, {3, 1, 0, 4, 2}},
        {{0, 5, 0}, {1, 0, 2}},
        {{3, 3, 9}, {2, 0, 1}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadOrder(c.sizes), c.order) << c.sizes.size();
}

TEST(ToolDownloads, OneStatusNamesWhatIsInFlight) {
    constexpr uint64_t MB = 1 << 20;
    // The wording follows the alone flag, not the number of names: Python by itself with the flag
    // off is still one of the tools. With a total of 0 the "of" part is left out, since there is
    // nothing to measure against.
    const struct {
        std::vector<std::wstring> inFlight;
        bool alone;
        uint64_t received, total;
        std::wstring text;
    } cases[] = {
        {{L"Clang", L"CMake"},
         false,
         96 * MB,
         277 * MB,
         L"Downloading the tools: Clang, CMake: 96 MB of 277 MB"},
        {{L"Python"}, false, 270 * MB, 277 * MB, L"Downloading the tools: Python: 270 MB of 277 MB"},
        {{L"Git"}, true, 12 * MB, 58 * MB, L"Downloading Git: 12 MB of 58 MB"},
        {{L"Git", L"Ninja"}, false, 3 * MB, 0, L"Downloading the tools: Git, Ninja: 3 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolsDownloadText(c.inFlight, c.alone, c.received, c.total), c.text);
}
