/*
 * Fixes the closing message: the first flag selects the short text whatever the second says, and
 * otherwise the second adds the shortcut's name.
 */
#include "install/finish.h"

#include <gtest/gtest.h>

TEST(CompletionMessage, ByModeAndShortcutChoice) {
    EXPECT_EQ(CompletionMessage(true, false), L"Gravelorn is built.");
    EXPECT_EQ(CompletionMessage(true, true), L"Gravelorn is built.");
    EXPECT_EQ(CompletionMessage(false, false), L"Done. Start the game with the launcher.");
    EXPECT_EQ(CompletionMessage(false, true),
              L"Done. Start the game with the launcher (\"Gravelorn Ashvane\" on the desktop).");
}
