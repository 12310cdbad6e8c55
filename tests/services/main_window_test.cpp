#include "tests/support/test_support.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>

TEST(WindowRules, SpaceHintWalksUpToAnExistingFolder) {
    TempFolder temp(L"nearest");
    EXPECT_EQ(NearestExisting(temp / L"new" / L"deeper"), temp.path());
    EXPECT_EQ(NearestExisting(temp.path()), temp.path());
    EXPECT_EQ(NearestExisting(L"Q:\\does\\not\\exist"), fs::path());
    EXPECT_EQ(NearestExisting(L"relative-nothing"), fs::path());
}

TEST(WindowRules, InitialInstallFolder) {
    TempFolder setupFolder(L"setup-in-install");
    TempFolder plain(L"setup-elsewhere");
    fs::create_directories(setupFolder / L"gravelorn-ashvane" / L".git");
    EXPECT_EQ(InitialInstallFolder(L"E:\\Mine", setupFolder.path(), L"C:"), L"E:\\Mine");
    EXPECT_EQ(InitialInstallFolder(L"", setupFolder.path(), L"C:"), setupFolder.path().wstring());
    EXPECT_EQ(InitialInstallFolder(L"", plain.path(), L"C:"), L"C:\\Gravelorn-Ashvane");
    EXPECT_EQ(InitialInstallFolder(L"", plain.path(), L"D:"), L"D:\\Gravelorn-Ashvane");
}
