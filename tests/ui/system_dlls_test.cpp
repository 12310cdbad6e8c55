#include "tests/support/planted_dlls.h"

#include <gtest/gtest.h>

// The window made, drawn (dark title bar, control themes, common controls) and saved as a picture
// (the imaging component), from a folder that holds DLLs of system names and in a current folder
// that does too: none of them is loaded.
TEST(PlantedDlls, AWindowStartLoadsNone) {
    TempFolder downloads(L"downloads"), current(L"current");
    const fs::path exe = downloads / L"GravelornSetup.exe";
    fs::copy_file(SetupExe(), exe);
    PlantedDlls planted({downloads.path(), current.path()});
    const fs::path picture = current / L"window.png";
    RunResult run = RunProgram(SetupCommandLine({L"--snapshot", picture.wstring()}, exe),
                               planted.Environment(), current.path());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(fs::exists(picture));
    EXPECT_EQ(planted.Loaded(), "");
}
