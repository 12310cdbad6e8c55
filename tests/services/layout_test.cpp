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
    // A write cut off by a kill never reads as up to date (the version without a line end does).
    for (size_t length = 0; length < version.size(); ++length) {
        Build(version.substr(0, length));
        EXPECT_FALSE(IsAlreadyBuilt(folder.path())) << length;
    }
    // Only the start of the marker is read: a first line longer than that is no version.
    Build(version + std::string(300, 'x') + "\r\n");
    EXPECT_FALSE(IsAlreadyBuilt(folder.path()));
}

TEST_F(AlreadyBuilt, AnUpdateThatWasCutOffIsNotBuilt) {
    Build(std::string(SetupVersion) + "\r\n");
    fs::create_directories(folder / L"gravelorn-ashvane" / L".git");
    WriteBytes(folder / L"gravelorn-ashvane" / L".git" / UpdateNoteName, "kind pull\n");
    EXPECT_FALSE(IsAlreadyBuilt(folder.path()));
}

TEST_F(AlreadyBuilt, MissingGameMeansNotBuilt) {
    Build(std::string(SetupVersion) + "\r\n", false);
    EXPECT_FALSE(IsAlreadyBuilt(folder.path()));
    EXPECT_TRUE(DeleteMarker(folder / L"gravelorn-ashvane"));
    EXPECT_TRUE(DeleteMarker(folder / L"gravelorn-ashvane"));
    EXPECT_FALSE(Exists(MarkerPath(folder / L"gravelorn-ashvane")));
}
