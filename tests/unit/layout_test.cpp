#include "install/layout.h"
#include "services/files.h"
#include "tests/support/test_support.h"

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

class AlreadyBuilt : public ::testing::Test {
  protected:
    void Build(const std::string& marker, bool game = true) {
        fs::path checkout = folder / L"gravelorn-ashvane";
        WriteBytes(checkout / L"game" / L"extracted" / L"default.xex", "xex");
        if (game) WriteBytes(GameExePath(folder.path()), "MZ");
        WriteBytes(MarkerPath(checkout), marker);
    }
    TempFolder folder;
};

TEST_F(AlreadyBuilt, TheWrittenMarkerCounts) {
    Build("");
    WriteMarker(folder / L"gravelorn-ashvane");
    EXPECT_EQ(ReadBytes(MarkerPath(folder / L"gravelorn-ashvane")), std::string(SetupVersion) + "\r\n");
    EXPECT_TRUE(IsAlreadyBuilt(folder.path()));
}

TEST_F(AlreadyBuilt, MarkerVariants) {
    const std::string version = SetupVersion;
    const std::pair<std::string, bool> cases[] = {
        {version + "\r\n", true},
        {version, true},
        {version + "\nnext line\n", true},
        {version + " \r\n", false},
        {"", false},
        {"1.0.2" + version.substr(5), false},
        {version.substr(0, 13) + "x)", false},
    };
    for (const auto& [marker, built] : cases) {
        Build(marker);
        EXPECT_EQ(IsAlreadyBuilt(folder.path()), built) << marker;
    }
}

TEST_F(AlreadyBuilt, MissingGameMeansNotBuilt) {
    Build(std::string(SetupVersion) + "\r\n", false);
    EXPECT_FALSE(IsAlreadyBuilt(folder.path()));
    DeleteMarker(folder / L"gravelorn-ashvane");
    DeleteMarker(folder / L"gravelorn-ashvane");
    EXPECT_FALSE(Exists(MarkerPath(folder / L"gravelorn-ashvane")));
}
