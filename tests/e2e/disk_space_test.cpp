#include "install/disk_space.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

// Drive S: is a 3.5 GiB tmpfs that the CTest fixture maps into the Wine prefix.
TEST(SmallVolume, ConsoleModeWarnsAndTriesAnyway) {
    if (GetDriveTypeW(L"S:\\") == DRIVE_NO_ROOT_DIR) GTEST_SKIP() << "no small volume mapped to S:";
    fs::path install = L"S:\\install-low-space";
    std::error_code ignored;
    fs::remove_all(install, ignored);
    WriteBytes(L"S:\\disc.iso", "disc");
    ULARGE_INTEGER free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"S:\\", &free, nullptr, nullptr));
    ASSERT_LT(free.QuadPart, 8 * GiB);
    // Nothing may leave this machine: tools are looked for on an empty PATH, services on a closed port.
    RunResult run = RunSetup({L"--prepare", L"--out", install.wstring(), L"--game", L"S:\\disc.iso"},
                             {{L"PATH", L"C:\\windows\\system32"},
                              {L"GRAVELORN_SETUP_GITHUB", L"http://127.0.0.1:9"},
                              {L"GRAVELORN_SETUP_GITHUB_API", L"http://127.0.0.1:9"},
                              {L"GRAVELORN_SETUP_NUGET", L"http://127.0.0.1:9"}});
    std::string warning = "Only " + std::to_string(free.QuadPart / GiB) +
                          " GB free on this drive; about 8 GB is needed. Trying anyway.";
    std::vector<std::string> lines = SplitLines(run.output);
    ASSERT_GE(lines.size(), 2u) << run.output;
    EXPECT_EQ(lines[1], warning) << run.output;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), 1);
    EXPECT_EQ(run.exitCode, 1u);
    fs::remove_all(install, ignored);
}
