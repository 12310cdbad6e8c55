#include "install/build.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using Kind = BuildLineReport::Kind;

static BuildLineReport Percent(int p) {
    return {Kind::Percent, {}, p};
}
static BuildLineReport Status(const std::wstring& text) {
    return {Kind::Status, text, 0};
}

TEST(ParseBuildLine, StatusStepCountersAndPercentages) {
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
    EXPECT_EQ(BuildArguments(L"E:\\", false), L"-u tools\\build.py --iso \"E:\\\\\"");
    EXPECT_EQ(BuildArguments(L"D:\\Discs\\Gravelorn.iso", true), L"-u tools\\build.py");
    EXPECT_EQ(BuildArguments(L"", true), L"-u tools\\build.py");
}

namespace {

// The patterns the hand-written matchers stand for, searched the way the build's lines once were.
struct RegexMatchers {
    std::regex stepCounter{R"(^\[([0-9]+)/([0-9]+)\])"};
    std::regex percentage{R"(^\s*([0-9]+)%)"};

    void ExpectSameAnswers(const std::string& line) const {
        std::smatch match;
        std::optional<StepCounterMatch> counter = MatchStepCounter(line);
        ASSERT_EQ(counter.has_value(), std::regex_search(line, match, stepCounter)) << Shown(line);
        if (counter) {
            EXPECT_EQ(counter->done, match[1].str()) << Shown(line);
            EXPECT_EQ(counter->total, match[2].str()) << Shown(line);
        }
        std::optional<std::string_view> percent = MatchPercentage(line);
        ASSERT_EQ(percent.has_value(), std::regex_search(line, match, percentage)) << Shown(line);
        if (percent) {
            EXPECT_EQ(*percent, match[1].str()) << Shown(line);
        }
    }

    static std::string Shown(const std::string& line) {
        std::string shown;
        for (unsigned char c : line) {
            char hex[8];
            snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
            shown += hex;
        }
        return shown;
    }
};

// Short lines from the characters the patterns care about, with every kind of space and some
// bytes beyond ASCII, so that near misses of every part come up many times.
std::string RandomLine(std::mt19937& random) {
    static const std::string alphabet("[]/%0123456789  a\t\v\f\r\n\x1C\x1F\x85\xA0\xFF\x80\0", 29);
    std::uniform_int_distribution<size_t> length(0, 12), pick(0, alphabet.size() - 1);
    std::string line(length(random), ' ');
    for (char& c : line)
        c = alphabet[pick(random)];
    return line;
}

TEST(BuildLineMatchers, AnswerLikeTheRegularExpressionsOnRandomLines) {
    const RegexMatchers regexes;
    std::mt19937 random(20261218);
    for (int i = 0; i < 200000; ++i)
        regexes.ExpectSameAnswers(RandomLine(random));
}

TEST(BuildLineMatchers, AnswerLikeTheRegularExpressionsOnEveryByteAtEachPlace) {
    const RegexMatchers regexes;
    const std::string templates[] = {"[12/34] x", "  45% y", "45%", "[0/0]", " \t7%"};
    for (const std::string& line : templates)
        for (size_t at = 0; at < line.size(); ++at)
            for (int byte = 0; byte < 256; ++byte) {
                std::string changed = line;
                changed[at] = char(byte);
                regexes.ExpectSameAnswers(changed);
            }
}

TEST(BuildLineMatchers, AnswerLikeTheRegularExpressionsOnTheBuildsOwnLines) {
    const RegexMatchers regexes;
    const std::string lines[] = {"[3/120] Building CXX object a.obj",
                                 "[120/120] Linking",
                                 "[0/0] nothing",
                                 "  45% done",
                                 "45%",
                                 "text before 45%",
                                 "[5/10]",
                                 "[5/10",
                                 "[/10] x",
                                 "[5/] x",
                                 "[99999999999/1] big",
                                 "  99999999999%",
                                 "\t\v\f 12%",
                                 "",
                                 " ",
                                 "==> Configuring",
                                 "[1/2]]",
                                 "[[1/2]",
                                 "%",
                                 "12 %"};
    for (const std::string& line : lines)
        regexes.ExpectSameAnswers(line);
}

} // namespace
