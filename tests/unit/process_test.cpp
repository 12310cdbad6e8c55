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
    for (int i = 0; words && i < count; ++i)
        arguments.push_back(words[i]);
    return arguments;
}

TEST(Quote, EveryPathReachesTheChildUnchanged) {
    for (const std::wstring path : {L"C:\\Games\\Gravelorn", L"E:\\", L"C:\\My Discs\\", L"D:\\a b\\\\",
                                    L"C:\\Program Files\\Gravelorn\\disc.iso", L"\\\\server\\share\\"}) {
        std::wstring command = L"python -u tools\\build.py --iso " + Quote(path) + L" --next";
        EXPECT_EQ(Arguments(command), (std::vector<std::wstring>{L"python", L"-u", L"tools\\build.py",
                                                                 L"--iso", path, L"--next"}));
    }
}

TEST(Quote, APathWithoutATrailingBackslashOnlyGainsTheQuotes) {
    EXPECT_EQ(Quote(L"C:\\Games\\Gravelorn"), L"\"C:\\Games\\Gravelorn\"");
    EXPECT_EQ(Quote(L"E:\\"), L"\"E:\\\\\"");
    EXPECT_EQ(Quote(L""), L"\"\"");
}

TEST(ProgressMeterLine, TwoSpacesAndAPercentSign) {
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

struct SplitCase {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    std::string tail;
};

TEST(OutputLines, SplitsAtEitherLineEndAcrossChunks) {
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
        std::vector<std::string> lines, tail;
        for (const std::string& chunk : c.chunks)
            splitter.Add(chunk, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines);
        splitter.Finish([&](std::string_view line) { tail.emplace_back(line); });
        EXPECT_EQ(tail, c.tail.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.tail});
    }
}

// A line end found a word at a time: at every place in a word, after bytes that look like a line
// end's value without being one (other control characters, bytes that differ from CR or LF only in
// the high bit or the lowest), and before more of them.
TEST(OutputLines, FindsTheFirstLineEndWhereverItFallsInAWord) {
    const std::string lookalikes = std::string("\t\x0b\x0c\x0e\x09\x8a\x8d\x00\x1a\xff\x8b\x0fAz", 14);
    for (const char end : {'\n', '\r'}) {
        for (size_t length = 1; length <= 17; ++length) {
            std::string line;
            for (size_t i = 0; i < length; ++i)
                line += lookalikes[(i + length) % lookalikes.size()];
            const std::string after = lookalikes.substr(length % 5, 9);
            OutputLines splitter;
            std::vector<std::string> lines, tail;
            splitter.Add(line + end + after, [&](std::string_view l) { lines.emplace_back(l); });
            splitter.Finish([&](std::string_view l) { tail.emplace_back(l); });
            EXPECT_EQ(lines, std::vector<std::string>{line}) << int(end) << " after " << length << " bytes";
            EXPECT_EQ(tail, std::vector<std::string>{after}) << int(end) << " after " << length << " bytes";
        }
    }
}

// The lines a splitter hands on for the given chunks, the unterminated tail last.
static std::vector<std::string> Split(const std::vector<std::string>& chunks) {
    OutputLines splitter;
    std::vector<std::string> lines;
    auto keep = [&](std::string_view line) { lines.emplace_back(line); };
    for (const std::string& chunk : chunks)
        splitter.Add(chunk, keep);
    splitter.Finish(keep);
    return lines;
}

TEST(OutputLines, ALongLineIsCutOnceAndItsRestDropped) {
    const size_t max = OutputLines::MaxLine;
    const std::string cut = std::string(OutputLines::CutMark);
    const std::string full(max, 'a');
    // A line of exactly the limit stays whole, one byte more is cut, in one chunk or many.
    EXPECT_EQ(Split({full + "\nnext\n"}), (std::vector<std::string>{full, "next"}));
    EXPECT_EQ(Split({full + "b\nnext\n"}), (std::vector<std::string>{full + cut, "next"}));
    std::vector<std::string> pieces(3 * max / 1000 + 1, std::string(1000, 'a'));
    pieces.push_back("\rnext");
    EXPECT_EQ(Split(pieces), (std::vector<std::string>{full + cut, "next"}));
    // Unterminated: handed on as soon as it is known to be too long; nothing more after it.
    EXPECT_EQ(Split({full, "bbb", "ccc"}), (std::vector<std::string>{full + cut}));
    // A character that the limit would split goes whole with the rest of the line.
    const std::string euro = "\xE2\x82\xAC";
    const std::string before(max - 1, 'a');
    EXPECT_EQ(Split({before + euro + "\n"}), (std::vector<std::string>{before + cut}));
    const std::string fits(max - 3, 'a');
    EXPECT_EQ(Split({fits + euro + "x\n"}), (std::vector<std::string>{fits + euro + cut}));
}

TEST(OutputLines, CutsBeforeAUtf8CharacterItWouldSplit) {
    std::string line(OutputLines::MaxLine + 8, 'a');
    EXPECT_EQ(OutputLines::CutAt(line), OutputLines::MaxLine);
    for (size_t width : {2, 3, 4}) {
        for (size_t into = 1; into < width; ++into) {
            std::string text(OutputLines::MaxLine - into, 'a');
            const char* leads[] = {"", "", "\xC3", "\xE2", "\xF0"};
            text += leads[width];
            text += std::string(width - 1, '\x80');
            text += "zzzz";
            EXPECT_EQ(OutputLines::CutAt(text), OutputLines::MaxLine - into) << width << " " << into;
        }
    }
}

// A start refused for a moment is tried again, a missing program or folder gives up at once, and
// the tries are bounded: what the attempts answer in turn, what was tried again, the outcome.
TEST(StartRetrying, TriesARefusedStartAgainButNeverAMissingProgram) {
    struct Case {
        std::vector<DWORD> answers;
        std::vector<DWORD> refused;
        DWORD result;
    };
    const std::vector<Case> cases = {
        {{0}, {}, 0},
        {{ERROR_INTERNAL_ERROR, 0}, {ERROR_INTERNAL_ERROR}, 0},
        {{ERROR_FILE_NOT_FOUND}, {}, ERROR_FILE_NOT_FOUND},
        {{ERROR_SHARING_VIOLATION, ERROR_DIRECTORY}, {ERROR_SHARING_VIOLATION}, ERROR_DIRECTORY},
        {{ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR, 0},
         {ERROR_INTERNAL_ERROR, ERROR_INTERNAL_ERROR},
         ERROR_INTERNAL_ERROR},
    };
    for (const Case& c : cases) {
        size_t tried = 0;
        std::vector<DWORD> refused;
        DWORD result = StartRetrying([&] { return c.answers.at(tried++); },
                                     [&](DWORD error) { refused.push_back(error); });
        EXPECT_EQ(result, c.result) << c.answers.size() << " answers, first " << c.answers.front();
        EXPECT_EQ(refused, c.refused) << c.answers.size() << " answers, first " << c.answers.front();
    }
}
