#include "tests/support/planted_dlls.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

// A whole console install, run from a folder that holds DLLs of system names (and in a current
// folder that does too), loads none of them: every DLL comes from the system folder.
TEST(PlantedDlls, AConsoleInstallLoadsNone) {
    TempFolder downloads(L"downloads"), current(L"current");
    const fs::path exe = downloads / L"GravelornSetup.exe";
    fs::copy_file(SetupExe(), exe);
    PlantedDlls planted({downloads.path(), current.path()});
    EnvironmentChanges environment = WorldEnvironment();
    for (const auto& [name, value] : planted.Environment())
        environment[name] = value;
    RunResult run = RunProgram(SetupCommandLine({L"--prepare", L"--out", (current / L"install").wstring(),
                                                 L"--game", (WorldDir() / L"disc.iso").wstring()},
                                                exe),
                               environment, current.path());
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_NE(run.output.find("\nprogress 1 Built\n"), std::string::npos);
    EXPECT_EQ(planted.Loaded(), "");
}
