#include "services/text.h"

#include <windows.h>

#include <gtest/gtest.h>

static constexpr std::uint64_t MiB = 1ull << 20;

TEST(Utf8, Conversions) {
    EXPECT_EQ(ToUtf8(L""), "");
    EXPECT_EQ(ToUtf8(L"\u00e9\u6f22"), "\xC3\xA9\xE6\xBC\xA2");
    EXPECT_EQ(ToUtf8(std::wstring(1, wchar_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUtf8(""), L"");
    EXPECT_EQ(FromUtf8("\xC3\xA9"), L"\u00e9");
    if (GetACP() == 1252) {
        EXPECT_EQ(FromUtf8("A\xE9"), L"A\u00e9");
    }
    EXPECT_EQ(FromUtf8("A\xE9").size(), 2u);
}

TEST(FormatSize, MegabytesBelowOneGibibyte) {
    EXPECT_EQ(FormatSize(0), L"0 MB");
    EXPECT_EQ(FormatSize(MiB / 2 - 1), L"0 MB");
    EXPECT_EQ(FormatSize(3 * MiB), L"3 MB");
    EXPECT_EQ(FormatSize(1073741823), L"1024 MB");
    EXPECT_EQ(FormatSize(1073741824), L"1.0 GB");
    EXPECT_EQ(FormatSize(3ull << 29), L"1.5 GB");
}
