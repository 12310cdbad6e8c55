#include "install/layout.h"
#include "services/files.h"
#include "services/text.h"
#include "tests/support/update_world.h"

#include <gtest/gtest.h>

#include <algorithm>

// The build marker as a parent program meets it through the real exe.
using BuildMarker = UpdateWorld;

TEST_F(BuildMarker, AMarkerThatCantBeRemovedEndsTheJobBeforeTheCodeChanges) {
    ExpectBuilt(Run());
    fs::remove(GameExePath(Install())); // so that the next run is a job despite the marker
    const std::string head = Git(L"rev-parse HEAD");
    const std::string next = Publish({{L"README.md", "next\n"}});
    const fs::path marker = MarkerPath(Checkout());
    const std::string message =
        "Couldn't remove the old build marker " + ToUtf8(marker.wstring()) +
        ". Close any program that has it open, or clear its read-only setting, and try again.";
    SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_READONLY);
    RunResult readOnly = Run(L"install", L"fail");
    EXPECT_EQ(readOnly.exitCode, 1u);
    EXPECT_EQ(LastLine(readOnly), message);
    SetFileAttributesW(marker.c_str(), FILE_ATTRIBUTE_NORMAL);
    {
        UniqueFile held(CreateFileW(marker.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        RunResult heldOpen = Run(L"install", L"fail");
        EXPECT_EQ(heldOpen.exitCode, 1u);
        EXPECT_EQ(LastLine(heldOpen), message);
    }
    EXPECT_EQ(Git(L"rev-parse HEAD"), head) << "the code changed under a marker that says it is built";
    EXPECT_EQ(ReadBytes(marker), std::string(SetupVersion) + "\r\n");
    RunResult again = Run();
    ExpectBuilt(again);
    EXPECT_EQ(Git(L"rev-parse HEAD"), next);
}

// Only the marker's first bytes are read: a huge one answers as fast as a small one.
TEST_F(BuildMarker, AHugeMarkerIsReadOnlyAtItsStart) {
    ExpectBuilt(Run());
    {
        UniqueFile marker(CreateFileW(MarkerPath(Checkout()).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(marker);
        LARGE_INTEGER end{};
        end.QuadPart = 1ll << 40; // a terabyte, sparse: reading it whole can't end
        ASSERT_TRUE(SetFilePointerEx(marker.get(), end, nullptr, FILE_BEGIN));
        ASSERT_TRUE(SetEndOfFile(marker.get()));
    }
    RunResult run = Run();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "progress 1 Already built\n");
}
