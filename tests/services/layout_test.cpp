#include "install/layout.h"
#include "services/files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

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
