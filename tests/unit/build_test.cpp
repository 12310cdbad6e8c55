/*
 * Covers the way from a line of build output to what the user sees. The hand-written matchers pick
 * out counters and percentages, BuildLineParser turns a line into a typed report, BuildPhases maps
 * successive percentages onto one fraction that doesn't go back, and BuildFailedMessage puts a
 * reason in front of the advice. The matchers are held to two regular expressions, on fixed,
 * random and systematically damaged lines. BuildPhases keeps state between calls, so its tests
 * depend on the order of calls, while the parser is const and is expected to carry nothing over.
 */
#include "install/build.h"
#include "install/build_progress.h"
#include "services/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>

using Kind = BuildLineReport::Kind;

static BuildLineReport Steps(int p) {
    return {Kind::StepCounter, {}, p};
}
static BuildLineReport Percent(int p) {
    return {Kind::Percentage, {}, p};
}
static BuildLineReport Status(const std::wstring& text) {
    return {Kind::Status, text, 0};
}
static BuildLineReport Reason(const std::wstring& text) {
    return {Kind::FailureReason, text, 0};
}

TEST(ParseBuildLine, StatusStepCountersAndPercentages) {
    // Step counters and percentages are separate kinds here, because BuildPhases weighs them
    // differently. In "[5/10] 99%" the counter wins and gives 50. "[2147483647/1]" is ignored
    // although both numbers fit 32 bits, as its percentage would be a hundred times too large for
    // an int. A failure reason must start the line with the exact lower-case or upper-case prefix,
    // and a control character in it becomes U+FFFD.
    const std::vector<std::pair<std::string, BuildLineReport>> cases = {
        {"==> Compiling", Status(L"Compiling")},
        {"==> \xc3\xa9tape 2", Status(L"\u00e9tape 2")},
        {"==> ", Status(L"")},
        {"==>", {}},
        {"==>xCompiling", {}},
        {" ==> Compiling", {}},
        {"[3/120] Building CXX object a.obj", Steps(2)},
        {"[120/120] Linking", Steps(100)},
        {"[0/10]", Steps(0)},
        {"[5/10] 99%", Steps(50)},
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
        {"[12/10] more done than planned", Steps(120)},
        // Counts that don't fit 32 bits are no counts: the line is ignored, the build goes on.
        {"[1/99999999999] too many steps", {}},
        {"[99999999999/100] too many done", {}},
        {"[2147483647/2147483647]", Steps(100)},
        {"[2147483647/1]", {}},
        {"  99999999999%", {}},
        {"2147483647%", Percent(2147483647)},
        {"[0001/0004] leading zeros", Steps(25)},
        // The build's own words for what stopped it, as a failure message begins with them.
        {"FAILED: build/obj/app/Main.OBJ", Reason(L"FAILED: build/obj/app/Main.OBJ")},
        {"error: couldn't extract default.xex", Reason(L"error: couldn't extract default.xex")},
        {"fatal: unable to access 'x'", Reason(L"fatal: unable to access 'x'")},
        {"error:\x1b[31m red \xc3\xa9", Reason(L"error:\ufffd[31m red \u00e9")},
        {"src/main.cpp(42): error: expected ';'", {}},
        {" error: indented", {}},
        {"Error: another spelling", {}},
        {"errors: 3", {}},
        {"FAILED", {}},
    };
    const BuildLineParser parser;
    for (const auto& [line, report] : cases) {
        BuildLineReport got = parser.Parse(line);
        // The fields are compared one by one so that a failure shows which of them differs, with
        // the input line beside it.
        EXPECT_EQ(got.kind, report.kind) << line;
        EXPECT_EQ(got.percent, report.percent) << line;
        EXPECT_EQ(got.text, report.text) << line;
    }
}

TEST(ParseBuildLine, AStatusBetweenCountersChangesNothingElse) {
    const BuildLineParser parser;
    EXPECT_EQ(parser.Parse("[5/10] a"), Steps(50));
    EXPECT_EQ(parser.Parse("==> Linking"), Status(L"Linking"));
    EXPECT_EQ(parser.Parse("[6/10] b"), Steps(60));
}

TEST(BuildArguments, TheSourceGoesWithTheFirstBuildOnly) {
    EXPECT_EQ(BuildArguments(L"D:\\Discs\\Gravelorn.iso", false),
              L"-u tools\\build.py --iso \"D:\\Discs\\Gravelorn.iso\"");
    EXPECT_EQ(BuildArguments(L"E:\\", false), L"-u tools\\build.py --iso \"E:\\\\\"");
    EXPECT_EQ(BuildArguments(L"D:\\Discs\\Gravelorn.iso", true), L"-u tools\\build.py");
    EXPECT_EQ(BuildArguments(L"", true), L"-u tools\\build.py");
}

// The build's counted phases share its slice as they come; the fractions of the phases' percentages.
static std::vector<double> Fractions(const std::vector<std::pair<CountKind, int>>& counts) {
    // One object serves the whole list, since each fraction depends on the counts given before it.
    // A new object starts the slice again.
    BuildPhases phases;
    std::vector<double> fractions;
    for (const auto& [kind, percent] : counts)
        fractions.push_back(phases.Fraction(kind, percent));
    return fractions;
}

// Both ends are included, so equal bounds give a single count, as in a phase that reports 100
// once.
static std::vector<std::pair<CountKind, int>> Phase(CountKind kind, int from, int to) {
    std::vector<std::pair<CountKind, int>> counts;
    for (int percent = from; percent <= to; ++percent)
        counts.push_back({kind, percent});
    return counts;
}

static std::vector<std::pair<CountKind, int>>
Joined(std::vector<std::vector<std::pair<CountKind, int>>> phases) {
    std::vector<std::pair<CountKind, int>> counts;
    for (const auto& phase : phases)
        counts.insert(counts.end(), phase.begin(), phase.end());
    return counts;
}

TEST(BuildPhases, NoPhaseTakesTheSliceToItsEndAndNoneGoesBack) {
    const CountKind steps = CountKind::StepCounter, percent = CountKind::Percentage;
    std::vector<std::vector<std::pair<CountKind, int>>> many;
    // Even rounds are percentage phases and odd ones step counters, each running from 0 to 100.
    // Every round therefore changes the kind and also falls from 100 back to 0, which makes sixty
    // phases for one slice to hold.
    for (int i = 0; i < 60; ++i)
        many.push_back(Phase(i % 2 ? steps : percent, 0, 100));
    const struct {
        const char* name;
        std::vector<std::pair<CountKind, int>> counts;
    } cases[] = {
        {"generating, compiling, linking", Joined({Phase(percent, 0, 100), Phase(steps, 8, 100),
                                                   Phase(steps, 100, 100), Phase(percent, 100, 100)})},
        {"a compile that restarts its counter", Joined({Phase(steps, 0, 100), Phase(steps, 0, 100)})},
        {"a failure half way", Joined({Phase(percent, 0, 100), Phase(steps, 0, 50)})},
        {"sixty phases", Joined(many)},
        {"counts beyond 100", {{steps, 150}, {steps, 2147483647}, {percent, 300}}},
    };
    for (const auto& c : cases) {
        std::vector<double> fractions = Fractions(c.counts);
        // Equal neighbours pass, so progress may stand still but not fall. The next check is
        // strict: even after sixty phases or a count of 2147483647 some of the slice must be left,
        // because the build can't know that a phase was the last.
        EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end())) << c.name;
        EXPECT_LT(fractions.back(), 1.0) << c.name;
        EXPECT_GE(fractions.front(), 0.0) << c.name;
    }
}

TEST(BuildPhases, EachPhaseStartsWhereTheLastStoppedAndTheCompileTakesTheMost) {
    const CountKind steps = CountKind::StepCounter, percent = CountKind::Percentage;
    BuildPhases phases;
    // The calls below build on each other and can't be reordered. This first one completes a
    // percentage phase and fixes the point where the compile has to begin.
    double generated = phases.Fraction(percent, 100);
    EXPECT_EQ(phases.Fraction(steps, 0), generated) << "a new phase begins where the last one stopped";
    double compiled = phases.Fraction(steps, 100);
    // If the percentage phase had stopped at 0.2, for example, 0.8 would be left and the compile
    // would have to cover more than 0.4 of the slice.
    EXPECT_GT(compiled - generated, (1 - generated) / 2)
        << "the compile takes the larger part of what is left";
    EXPECT_GT(compiled - generated, generated) << "and more than a percentage phase of the whole slice";
    // A counter that goes down is the next phase, from where the compile stopped.
    EXPECT_EQ(phases.Fraction(steps, 0), compiled);
}

TEST(BuildFailure, TheMessageBeginsWithTheBuildsOwnReason) {
    const std::wstring console = L"The build failed. The log above (also in setup.log) says why; ";
    const std::wstring window = L"The build failed. The details below (also in setup.log) say why; ";
    const std::wstring launcher =
        L"Help > Report a bug in the launcher, or a GitHub issue with setup.log attached, gets it looked at.";
    const std::wstring noLauncher = L"a GitHub issue with setup.log attached gets it looked at.";
    const std::wstring long300(300, L'x');
    // An empty reason adds nothing in front, and a reason that already ends in a full stop gets no
    // second one. The long reason is cut to 200 characters: the 7 of "error: ", 190 of the x's and
    // the three dots, after which no further full stop is added.
    const struct {
        std::wstring reason;
        bool windowMode;
        bool launcherBuilt;
        std::wstring message;
    } cases[] = {
        {L"", false, true, console + launcher},
        {L"", true, false, window + noLauncher},
        {L"FAILED: build/obj/app/Main.OBJ", false, false,
         L"FAILED: build/obj/app/Main.OBJ. " + console + noLauncher},
        {L"error: couldn't extract default.xex.", true, true,
         L"error: couldn't extract default.xex. " + window + launcher},
        {L"error: " + long300, false, false,
         L"error: " + long300.substr(0, 190) + L"... " + console + noLauncher},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildFailedMessage(c.reason, c.windowMode, c.launcherBuilt), c.message) << ToUtf8(c.reason);
    // A cut never leaves half of a character.
    std::wstring pairs;
    // Each of these characters takes two UTF-16 units, so the text has 300. Keeping 197 units and
    // adding three dots would split the 99th pair, whose first half is unit 197, so the cut has to
    // fall earlier.
    for (int i = 0; i < 150; ++i)
        pairs += L"\U0001F600";
    std::wstring cut = ShortReason(pairs);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.substr(cut.size() - 3), L"...");
    // A lone surrogate has no valid UTF-8 form, so it wouldn't survive the way there and back
    // unchanged.
    EXPECT_EQ(FromUtf8(ToUtf8(cut)), cut) << "no lone surrogate";
}

namespace {

// The patterns the hand-written matchers stand for, searched the way the build's lines once were.
struct RegexMatchers {
    std::regex stepCounter{R"(^\[([0-9]+)/([0-9]+)\])"};
    std::regex percentage{R"(^\s*([0-9]+)%)"};

    // Both the yes or no answer and the captured digits must agree. An ASSERT that fails returns
    // from this function at once, so the captures below are read only when both sides found a
    // match. The second search overwrites match, which is why the counter's groups are compared
    // before it.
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
        // Reading the bytes as unsigned keeps those above 0x7F from turning negative, which would
        // print more than two hex digits and overrun the small buffer's purpose. Byte 0x85 is
        // shown as \x85.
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
    // The length of 29 has to be given because the last character is a zero byte, which the
    // constructor for plain C strings would drop. It must be changed along with the characters.
    static const std::string alphabet("[]/%0123456789  a\t\v\f\r\n\x1C\x1F\x85\xA0\xFF\x80\0", 29);
    // Both bounds of this distribution are inclusive, hence the minus one for the index. A length
    // of 0 is possible and tests the empty line.
    std::uniform_int_distribution<size_t> length(0, 12), pick(0, alphabet.size() - 1);
    std::string line(length(random), ' ');
    for (char& c : line)
        c = alphabet[pick(random)];
    return line;
}

TEST(BuildLineMatchers, AnswerLikeTheRegularExpressionsOnRandomLines) {
    const RegexMatchers regexes;
    // The fixed seed repeats the same lines in each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20261218);
    for (int i = 0; i < 200000; ++i)
        regexes.ExpectSameAnswers(RandomLine(random));
}

TEST(BuildLineMatchers, AnswerLikeTheRegularExpressionsOnEveryByteAtEachPlace) {
    const RegexMatchers regexes;
    const std::string templates[] = {"[12/34] x", "  45% y", "45%", "[0/0]", " \t7%"};
    // Puts each of the 256 byte values in each position of each template, one change at a time on
    // a fresh copy. The templates have 28 characters together, which makes 7168 lines.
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
    // The matchers judge the shape alone. "[0/0] nothing" and "[99999999999/1] big" fit the
    // pattern and must match here, although the parser gives no report for a zero total or a count
    // beyond 32 bits.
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
