#include "tests/support/test_support.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

TEST(WindowRules, InitialInstallFolder) {
    TempFolder setupFolder(L"setup-in-install");
    TempFolder plain(L"setup-elsewhere");
    fs::create_directories(setupFolder / L"gravelorn-ashvane" / L".git");
    EXPECT_EQ(InitialInstallFolder(L"E:\\Mine", setupFolder.path(), L"C:"), L"E:\\Mine");
    EXPECT_EQ(InitialInstallFolder(L"", setupFolder.path(), L"C:"), setupFolder.path().wstring());
    EXPECT_EQ(InitialInstallFolder(L"", plain.path(), L"C:"), L"C:\\Gravelorn-Ashvane");
    EXPECT_EQ(InitialInstallFolder(L"", plain.path(), L"D:"), L"D:\\Gravelorn-Ashvane");
}
