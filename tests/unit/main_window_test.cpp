#include "ui/main_window.h"

#include <gtest/gtest.h>

TEST(WindowRules, SpaceHintNamesTheFreeSpace) {
    EXPECT_EQ(SpaceHintText(1073741824ull),
              L"1.0 GB free on that drive; about 8 GB is needed (4 GB once the disc is extracted).");
    EXPECT_EQ(SpaceHintText(1073741823ull),
              L"1024 MB free on that drive; about 8 GB is needed (4 GB once the disc is extracted).");
}
