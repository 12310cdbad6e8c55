/*
 * Feeds single build output lines to BuildLineParser and compares the kind, percentage and status
 * of the report it returns, then checks the command line that BuildArguments puts together. A line
 * that carries no progress is expected to equal a default-constructed BuildLineReport. Here step
 * counters and plain percentages come out as the same kind, so a counter is already turned into a
 * percentage.
 */
#include "install/build.h"

#include <gtest/gtest.h>

using Kind = BuildLineReport::Kind;

static BuildLineReport Percent(int p) {
    return {Kind::Percent, {}, p};
}
static BuildLineReport Status(const std::wstring& text) {
    return {Kind::Status, text, 0};
}

TEST(ParseBuildLine, StatusStepCountersAndPercentages) {
    // Percentages are truncated: 3 of 120 is 2.5 and is reported as 2. A counter at the start wins
    // over a later figure, so "[5/10] 99%" gives 50. A total of zero gives no report, which avoids
    // a division by zero.
    const std::vector<std::pair<std::string, BuildLineReport>> cases = {
        {"==> Compiling", Status(L"Compiling")},
        {"==> \xc3\xa9tape 2", Status(L"\u00e9tape 2")},
        {"==> ", Status(L"")},
        {"==>", {}},
        {"==>xCompiling", {}},
        {" ==> Compiling", {}},
        {"[3/120] Building CXX object a.obj", Percent(2)},
        {"[120/120] Linking", Percent(100)},
        {"[0/10]", Percent(0)},
        {"[5/10] 99%", Percent(50)},
        {"[0/0] nothing", {}},
        {"[0/0]", {}},
        {" [3/120] indented", {}},
        {"[3/120", {}},
        {"  45% extracting", Percent(45)},
        {"45%", Percent(45)},
        {"\t 7%", Percent(7)},
        {"done 45%", {}},
        {"  Building", {}},
        {"", {}},
        {"[12/10] more done than planned", Percent(120)},
        // Counts that don't fit 32 bits are no counts: the line is ignored, the build goes on.
        {"[1/99999999999] too many steps", {}},
        {"[99999999999/100] too many done", {}},
        {"[2147483647/2147483647]", Percent(100)},
        {"[2147483647/1]", {}},
        {"  99999999999%", {}},
        {"2147483647%", Percent(2147483647)},
        {"[0001/0004] leading zeros", Percent(25)},
    };
    const BuildLineParser parser;
    for (const auto& [line, report] : cases) {
        BuildLineReport got = parser.Parse(line);
        EXPECT_EQ(got.kind, report.kind) << line;
        EXPECT_EQ(got.percent, report.percent) << line;
        EXPECT_EQ(got.status, report.status) << line;
    }
}

TEST(ParseBuildLine, AStatusBetweenCountersChangesNothingElse) {
    const BuildLineParser parser;
    EXPECT_EQ(parser.Parse("[5/10] a"), Percent(50));
    EXPECT_EQ(parser.Parse("==> Linking"), Status(L"Linking"));
    EXPECT_EQ(parser.Parse("[6/10] b"), Percent(60));
}

TEST(BuildArguments, TheSourceGoesWithTheFirstBuildOnly) {
    EXPECT_EQ(BuildArguments(L"D:\\Discs\\Gravelorn.iso", false),
              L"-u tools\\build.py --iso \"D:\\Discs\\Gravelorn.iso\"");
    // The backslash that ends a drive root is doubled, since a single one would escape the closing
    // quote on a Windows command line.
    EXPECT_EQ(BuildArguments(L"E:\\", false), L"-u tools\\build.py --iso \"E:\\\\\"");
    EXPECT_EQ(BuildArguments(L"D:\\Discs\\Gravelorn.iso", true), L"-u tools\\build.py");
    EXPECT_EQ(BuildArguments(L"", true), L"-u tools\\build.py");
}
