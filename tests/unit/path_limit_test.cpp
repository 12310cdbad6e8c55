/*
 * Checks the folder limit from both sides: 100 characters give no message, one more gives the full
 * text.
 */
#include "install/path_limit.h"

#include <gtest/gtest.h>

TEST(InstallFolderLength, AFolderPastTheLimitGetsTheMessageWithBothFigures) {
    const std::wstring longest = L"C:\\" + std::wstring(MaxInstallFolderLength - 3, L'g');
    EXPECT_EQ(InstallFolderTooLongMessage(longest), L"");
    EXPECT_EQ(InstallFolderTooLongMessage(longest + L"g"),
              L"The install folder's path is too long (101 characters). Choose a folder of at most 100 "
              L"characters, such as C:\\Gravelorn-Ashvane.");
}
