/*
 * Pins how an existing working copy is updated and which release tag is used when none is given.
 */
#include "install/layout.h"
#include "install/source.h"
#include "services/text.h"

#include <gtest/gtest.h>

TEST(ChooseUpdate, ChangesOfItsOwnWinThenTheBranchThenTheRelease) {
    EXPECT_EQ(ChooseUpdate(true, " M README.md"), UpdatePlan::KeepAsItIs);
    EXPECT_EQ(ChooseUpdate(false, " M README.md"), UpdatePlan::KeepAsItIs);
    EXPECT_EQ(ChooseUpdate(true, ""), UpdatePlan::PullBranch);
    EXPECT_EQ(ChooseUpdate(false, ""), UpdatePlan::CheckOutRelease);
}

TEST(ReleaseTagOr, FallsBackToThisSetupsVersion) {
    EXPECT_EQ(ReleaseTagOr(L"v2.0.0"), L"v2.0.0");
    // The first check ties the fallback to the built-in version, the second to its literal value,
    // so a version change has to be made here too.
    EXPECT_EQ(ReleaseTagOr(L""), L"v" + FromUtf8(SetupVersionNumber()));
    EXPECT_EQ(ReleaseTagOr(L""), L"v1.0.3");
}
