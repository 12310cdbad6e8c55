#include "install/layout.h"

#include <gtest/gtest.h>

TEST(Layout, VersionIsFifteenBytesWithTheCommit) {
    std::string version = SetupVersion;
    ASSERT_EQ(version.size(), 15u);
    EXPECT_EQ(version.substr(0, 7), "1.0.3 (");
    EXPECT_EQ(version.back(), ')');
    for (char c : version.substr(7, 7))
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << version;
    EXPECT_EQ(SetupVersionNumber(), "1.0.3");
}

TEST(Layout, PathFunctionsOnlyCompose) {
    EXPECT_EQ(GameExePath(L"C:\\G").wstring(),
              L"C:\\G\\gravelorn-ashvane\\build\\runtime\\GravelornAshvane.exe");
    EXPECT_EQ(MarkerPath(L"C:\\G\\gravelorn-ashvane").wstring(),
              L"C:\\G\\gravelorn-ashvane\\build\\built-by-setup.txt");
}

TEST(Layout, MarkerFirstLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc\r\n", "abc"}, {"abc\n", "abc"},           {"abc", "abc"},     {"abc \r\n", "abc "},
        {"", ""},           {"abc\r\nmore\r\n", "abc"}, {"abc\r", "abc\r"}, {"\r\n", ""},
    };
    for (const auto& [content, line] : cases)
        EXPECT_EQ(MarkerFirstLine(content), line) << content;
}
