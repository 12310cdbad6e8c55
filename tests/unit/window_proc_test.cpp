/*
 * Pins the trim limit as inclusive: 400000 stays, 400001 is trimmed.
 */
#include "ui/window_proc.h"

#include <gtest/gtest.h>

TEST(WindowRules, TheLogPaneIsTrimmedOnlyAboveItsLimit) {
    EXPECT_FALSE(LogPaneNeedsTrim(400000));
    EXPECT_TRUE(LogPaneNeedsTrim(400001));
}
