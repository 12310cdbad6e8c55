/*
 * Pins down the arithmetic and wording around a download: the status text, the percentage, the
 * parsing of the length header and the decision whether the body is whole. A length of 0 stands
 * for unknown throughout, so the functions can pass it on without a separate flag.
 */
#include "services/download.h"

#include <gtest/gtest.h>

TEST(DownloadRules, StatusTextNamesTheToolAndBothFigures) {
    constexpr uint64_t MB = 1048576;
    // Figures are rounded to the nearest megabyte: one byte over 12.5 MB shows 13, one byte under
    // shows 12. Without a length the "of" part is left out.
    const struct {
        const wchar_t* label;
        uint64_t received, length;
        const wchar_t* text;
    } cases[] = {
        {L"CMake", 7 * MB, 45 * MB, L"Downloading CMake: 7 MB of 45 MB"},
        {L"Python", 1000, 0, L"Downloading Python: 0 MB"},
        {L"Git", 12 * MB + MB / 2 + 1, 58 * MB, L"Downloading Git: 13 MB of 58 MB"},
        {L"Git", 12 * MB + MB / 2 - 1, 58 * MB, L"Downloading Git: 12 MB of 58 MB"},
        {L"Clang", 0, 3 * MB, L"Downloading Clang: 0 MB of 3 MB"},
        // Near the end the running figure may round up, and so does the total: never "46 of 45".
        {L"Ninja", 45 * MB + MB * 9 / 10, 45 * MB + MB * 9 / 10, L"Downloading Ninja: 46 MB of 46 MB"},
        {L"Ninja", 300 * MB, 0, L"Downloading Ninja: 300 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadStatusText(c.label, c.received, c.length), c.text) << c.received << " " << c.length;
    // An overlong label must be cut to 255 characters, with the start of the text kept.
    std::wstring longText = DownloadStatusText(std::wstring(400, L'x'), 0, 0);
    EXPECT_LE(longText.size(), 255u);
    EXPECT_EQ(longText.substr(0, 14), L"Downloading xx");
}

TEST(DownloadRules, PercentIsTruncatedAndUnknownWithoutALength) {
    // Without a length the answer is -1, not 0. 199 of 200 is 99.5 and gives 99, so 100 appears
    // only when everything has arrived.
    const struct {
        uint64_t received, length;
        int percent;
    } cases[] = {
        {0, 0, -1},      {5000, 0, -1},
        {0, 200, 0},     {1, 200, 0},
        {2, 200, 1},     {199, 200, 99},
        {200, 200, 100}, {(1ull << 40) - 1, 1ull << 40, 99}, // large files don't overflow the multiplication
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadPercent(c.received, c.length), c.percent) << c.received << " of " << c.length;
}

TEST(DownloadRules, ContentLengthIsPlainDecimal) {
    // Signs, spaces, trailing letters and numbers beyond 64 bits all give 0, the same as no
    // length.
    const std::pair<const wchar_t*, uint64_t> cases[] = {
        {L"0", 0},
        {L"1234", 1234},
        {L"18446744073709551", 18446744073709551ull},
        {L"", 0},
        {L"12a", 0},
        {L"-5", 0},
        {L" 12", 0},
        {L"99999999999999999999999", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseContentLength(text), value) << text;
}

TEST(DownloadRules, OnlyAWholeBodyCounts) {
    EXPECT_TRUE(DownloadComplete(100, 100, false));
    EXPECT_FALSE(DownloadComplete(99, 100, false));
    EXPECT_TRUE(DownloadComplete(99, 0, false)); // no length sent, ended cleanly
    EXPECT_FALSE(DownloadComplete(99, 0, true)); // no length sent, but the connection broke
    EXPECT_FALSE(DownloadComplete(100, 100, true));
}
