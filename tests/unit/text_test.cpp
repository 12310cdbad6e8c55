/*
 * Pins the text helpers: conversion between UTF-8 and UTF-16, the wording of sizes and durations,
 * and the cleaning of UTF-8. CleanUtf8 is held against the Windows converter as a reference, first
 * with hand-picked edge cases and then with random bytes, and its replacements are checked
 * separately.
 */
#include "services/text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>

static constexpr std::uint64_t MiB = 1ull << 20;

TEST(Utf8, Conversions) {
    EXPECT_EQ(ToUtf8(L""), "");
    EXPECT_EQ(ToUtf8(L"\u00e9\u6f22"), "\xC3\xA9\xE6\xBC\xA2");
    // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(ToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUtf8(""), L"");
    EXPECT_EQ(FromUtf8("\xC3\xA9"), L"\u00e9");
    // Bytes that aren't valid UTF-8 are read in the system's ANSI code page, so the exact letter
    // can be checked only where that is 1252.
    if (GetACP() == 1252) {
        EXPECT_EQ(FromUtf8("A\xE9"), L"A\u00e9");
    }
    EXPECT_EQ(FromUtf8("A\xE9").size(), 2u);
}

TEST(FormatSize, MegabytesBelowOneGibibyte) {
    EXPECT_EQ(FormatSize(0), L"0 MB");
    // Megabytes round to the nearest: a byte under half gives 0, and a byte under 1 GiB gives 1024
    // MB because the unit is chosen before rounding.
    EXPECT_EQ(FormatSize(MiB / 2 - 1), L"0 MB");
    EXPECT_EQ(FormatSize(3 * MiB), L"3 MB");
    EXPECT_EQ(FormatSize(1073741823), L"1024 MB");
    EXPECT_EQ(FormatSize(1073741824), L"1.0 GB");
    EXPECT_EQ(FormatSize(3ull << 29), L"1.5 GB");
}

// CleanUtf8's idea of valid UTF-8 is the platform converter's, which FromUtf8 goes by.
TEST(SecondsText, WholeSecondsOrTenths) {
    EXPECT_EQ(SecondsText(100), L"0.1 s");
    EXPECT_EQ(SecondsText(2000), L"2 s");
    EXPECT_EQ(SecondsText(1500), L"1.5 s");
    EXPECT_EQ(SecondsText(10003), L"10 s");
    // 2960 ms rounds to 3.0 s, and a zero tenth is dropped.
    EXPECT_EQ(SecondsText(2960), L"3 s");
}

TEST(CleanUtf8, TakesExactlyWhatTheConverterTakes) {
    const std::vector<std::string> cases = {
        "",
        "plain",
        "\xC3\xA9",
        "\xE6\xBC\xA2",
        "\xF0\x9F\x98\x80",
        "\xF4\x8F\xBF\xBF",
        "\xEF\xBF\xBD",
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x80\x80",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80",
        "\xC3",
        "\xE6\xBC",
        "a\xC3"
        "b",
        "\xC2\x80",
        "\xC2\x9F",
        "\xC2\xA0",
        std::string("\0", 1),
    };
    // The fixed seed makes a failure repeatable. Strings have 0 to 5 bytes, about three quarters
    // of them 0x80 or above, so broken and complete sequences both turn up.
    std::mt19937 random(12);
    std::vector<std::string> all = cases;
    for (int i = 0; i < 20000; ++i) {
        std::string bytes(random() % 6, '\0');
        for (char& c : bytes)
            c = char(random() % 2 ? 0x80 + random() % 0x80 : random() % 0x100);
        all.push_back(bytes);
    }
    for (const std::string& bytes : all) {
        std::string out;
        // The converter reports failure for a length of 0, so the empty string is counted as valid
        // here.
        bool converterTakesIt =
            bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                                 int(bytes.size()), nullptr, 0) > 0;
        EXPECT_EQ(CleanUtf8(bytes, out), converterTakesIt) << testing::PrintToString(bytes);
    }
}

// Each control character becomes one U+FFFD, whether it took one byte or two. Tab and newline
// stay, and so do U+00A0, just past C1, and the zero-width space.
TEST(CleanUtf8, ReplacesControlCharactersOfC0DelAndC1Only) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\tb\nc", "a\tb\nc"},
        {"\x01\x1F\x7F", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\xEF\xBF\xBD\xEF\xBF\xBD\xC2\xA0"},
        {"\xE2\x80\x8B \xF0\x9F\x98\x80", "\xE2\x80\x8B \xF0\x9F\x98\x80"},
    };
    for (const auto& [in, expected] : cases) {
        std::string out;
        ASSERT_TRUE(CleanUtf8(in, out)) << testing::PrintToString(in);
        EXPECT_EQ(out, expected) << testing::PrintToString(in);
    }
}
