/*
 * Checks that NearestExisting climbs to the closest folder that exists and gives an empty path
 * when there is none.
 */
#include "tests/support/test_support.h"
#include "ui/folder_check.h"

#include <gtest/gtest.h>

TEST(WindowRules, SpaceHintWalksUpToAnExistingFolder) {
    TempFolder temp(L"nearest");
    EXPECT_EQ(NearestExisting(temp / L"new" / L"deeper"), temp.path());
    EXPECT_EQ(NearestExisting(temp.path()), temp.path());
    // This needs a machine without a Q: drive.
    EXPECT_EQ(NearestExisting(L"Q:\\does\\not\\exist"), fs::path());
    EXPECT_EQ(NearestExisting(L"relative-nothing"), fs::path());
}
