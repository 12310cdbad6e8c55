/*
 * Covers the text rules around a child process: how a path is quoted on its command line, which
 * output lines count as a progress meter, and how raw output chunks become lines. Quoted paths are
 * judged by splitting the command again as the child would. The splitter is fed chunk by chunk and
 * must hold an unfinished line between calls, until Finish gives back what is left.
 */
#include "services/process.h"
#include "services/unique.h"

#include <gtest/gtest.h>

#include <shellapi.h>

// What a child's C runtime makes of a command line: the same splitting as CommandLineToArgvW.
static std::vector<std::wstring> Arguments(const std::wstring& commandLine) {
    int count = 0;
    UniqueLocal argv(CommandLineToArgvW(commandLine.c_str(), &count));
    std::vector<std::wstring> arguments;
    auto* words = static_cast<wchar_t**>(argv.get());
    // A failed split leaves words null and gives an empty list, which the comparison then reports.
    for (int i = 0; words && i < count; ++i)
        arguments.push_back(words[i]);
    return arguments;
}

TEST(Quote, EveryPathReachesTheChildUnchanged) {
    for (const std::wstring path : {L"C:\\Games\\Gravelorn", L"E:\\", L"C:\\My Discs\\", L"D:\\a b\\\\",
                                    L"C:\\Program Files\\Gravelorn\\disc.iso", L"\\\\server\\share\\"}) {
        // The option after the path matters: if a trailing backslash escaped the closing quote,
        // --next would run into the path.
        std::wstring command = L"python -u tools\\build.py --iso " + Quote(path) + L" --next";
        EXPECT_EQ(Arguments(command), (std::vector<std::wstring>{L"python", L"-u", L"tools\\build.py",
                                                                 L"--iso", path, L"--next"}));
    }
}

TEST(Quote, APathWithoutATrailingBackslashOnlyGainsTheQuotes) {
    EXPECT_EQ(Quote(L"C:\\Games\\Gravelorn"), L"\"C:\\Games\\Gravelorn\"");
    // A backslash just before the closing quote is doubled, or it would escape that quote.
    EXPECT_EQ(Quote(L"E:\\"), L"\"E:\\\\\"");
    EXPECT_EQ(Quote(L""), L"\"\"");
}

TEST(ProgressMeterLine, TwoSpacesAndAPercentSign) {
    // Both signs are needed: two leading spaces and a percent sign somewhere after them. A tab and
    // a space don't pass for two spaces.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"  45%", true},       {"  [###   ] 45% done", true},
        {"  %", true},         {" 45%", false},
        {"  Building", false}, {"45%", false},
        {"\t 45%", false},     {"", false},
        {"  ", false},
    };
    for (const auto& [line, meter] : cases)
        EXPECT_EQ(IsProgressMeterLine(line), meter) << line;
}

// One run of the splitter: the chunks as they arrive, the lines reported on the way, and the text
// left without a line end.
struct SplitCase {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string tail;
};

TEST(OutputLines, SplitsAtEitherLineEndAcrossChunks) {
    // In "a\r" then "\nb", the CR already ends line a, and the LF that opens the next chunk must
    // not report an empty line. Blank lines are dropped for the same reason, and a byte that isn't
    // valid UTF-8 passes through unchanged.
    const std::vector<SplitCase> cases = {
        {{"a\r\nb\r\n"}, {"a", "b"}, ""},
        {{"a\r", "\nb"}, {"a"}, "b"},
        {{"ab", "c"}, {}, "abc"},
        {{"one\n\n\ntwo\rthree\n"}, {"one", "two", "three"}, ""},
        {{"par", "tial li", "ne\nnext"}, {"partial line"}, "next"},
        {{"\r\n\r\n"}, {}, ""},
        {{"bad \xe9\n"}, {"bad \xe9"}, ""},
    };
    for (const SplitCase& c : cases) {
        OutputLines splitter;
        std::vector<std::string> lines;
        for (const std::string& chunk : c.chunks)
            splitter.Add(chunk, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(splitter.Finish(), c.tail);
    }
}
