/*
 * Checks the quoting of a command line in two ways: against exact expected text, and by letting
 * Windows split the finished line again. The second way shows that the program path and the
 * arguments come back as they went in.
 */
#include "app/play.h"
#include "services/unique.h"

#include <gtest/gtest.h>
#include <shellapi.h>

static std::vector<std::wstring> SplitByPlatform(const std::wstring& commandLine) {
    int count = 0;
    UniqueLocal argv(CommandLineToArgvW(commandLine.c_str(), &count));
    // The words lie in the block that argv holds, so they are copied into strings before it goes.
    auto* words = static_cast<wchar_t**>(argv.get());
    return std::vector<std::wstring>(words, words + count);
}

TEST(PlayQuoting, ExactQuotingRule) {
    // Backslashes double only before a quote: a\"b gets two for its own and one for the quote,
    // while mid\dle keeps its one.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"", L"\"\""},
        {L"plain", L"\"plain\""},
        {L"two words", L"\"two words\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"C:\\dir\\", L"\"C:\\dir\\\\\""},
        {L"end\\\\", L"\"end\\\\\\\\\""},
        {L"mid\\dle", L"\"mid\\dle\""},
    };
    for (const auto& [argument, quoted] : cases)
        EXPECT_EQ(QuoteArgument(argument), quoted);
}

TEST(PlayQuoting, PlatformSplittingGivesEveryArgumentBack) {
    std::vector<std::wstring> arguments = {L"",         L"with space", L"quote\"inside", L"\"",
                                           L"trail\\",  L"trail\\\\",  L"C:\\a b\\",     L"\\\"\\",
                                           L"-x=\"y\"", L"é ü 漢字"};
    std::wstring commandLine = PlayCommandLine(L"C:\\Games\\g r\\GravelornAshvane.exe", arguments);
    std::vector<std::wstring> split = SplitByPlatform(commandLine);
    // The program path is the extra word; the indexing below needs this count.
    ASSERT_EQ(split.size(), arguments.size() + 1);
    EXPECT_EQ(split[0], L"C:\\Games\\g r\\GravelornAshvane.exe");
    for (size_t i = 0; i < arguments.size(); ++i)
        EXPECT_EQ(split[i + 1], arguments[i]) << i;
}
