#include "services/files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

TEST(DirectorySize, OfFilesFoldersAndNothing) {
    TempFolder folder{L"size"};
    WriteBytes(folder / L"a/one", std::string(10, 'x'));
    WriteBytes(folder / L"a/b/two", std::string(20, 'x'));
    WriteBytes(folder / L"a/b/c/empty", "");
    EXPECT_EQ(DirectorySize(folder / L"a"), 30u);
    EXPECT_EQ(DirectorySize(folder / L"a/b/two"), 20u);
    EXPECT_EQ(DirectorySize(folder / L"missing"), 0u);
}
