#include "ui/folder_check.h"

#include <gtest/gtest.h>

TEST(WindowRules, SpaceHintNamesTheFreeSpace) {
    EXPECT_EQ(SpaceHintText(1073741824ull, false),
              L"1.0 GB free on that drive; about 8 GB is needed (4 GB once the disc is extracted).");
    EXPECT_EQ(SpaceHintText(1073741823ull, false),
              L"1024 MB free on that drive; about 8 GB is needed (4 GB once the disc is extracted).");
    // An install there keeps its extracted disc: an update needs what the job asks for then.
    EXPECT_EQ(SpaceHintText(5ull << 30, true),
              L"5.0 GB free on that drive; about 4 GB is needed for the update.");
}
