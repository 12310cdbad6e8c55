/*
 * Kills a setup in mid-build and checks that no process of its build tree survives and that the
 * same folder can then be built. The build records its process ids in a file named by an
 * environment variable. The test reads that file after the kill and follows each id through
 * Linux's /proc, reached over drive Z:.
 */
#include "install/layout.h"
#include "services/text.h"
#include "services/unique.h"
#include "tests/world_e2e/world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

// A Linux process is alive while it exists and isn't a zombie.
static bool Alive(const std::string& pid) {
    // A process that is gone has no stat file, so the stream yields an empty string and no ')' is
    // found.
    std::ifstream stat(fs::path(L"Z:\\proc") / FromUtf8(pid) / L"stat");
    std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The state letter follows the name in parentheses, and the name may hold a ')' itself, so the
    // last one counts: "7 (a) b) Z 1" gives " Z ".
    size_t close = content.rfind(')');
    return close != std::string::npos && content.compare(close + 1, 3, " Z ") != 0;
}

// The kill comes from outside and ends its tree asynchronously: wait, with a generous bound.
static bool Gone(const std::string& pid) {
    // 600 rounds of 50 ms allow about 30 seconds.
    for (int i = 0; i < 600 && Alive(pid); ++i)
        Sleep(50);
    return !Alive(pid);
}

TEST(KilledSetup, TakesItsWholeBuildTreeWithItAndTheNextRunBuilds) {
    TempFolder folder;
    fs::path pids = folder / L"build-pids.txt";
    std::map<std::wstring, std::wstring> environment = WorldEnvironment(L"slow");
    environment[L"GRAVELORN_TEST_PID_FILE"] = FromUtf8(UnixPath(pids));
    {
        ScopedEnvironment scoped(environment);
        RunningSetup setup(folder / L"install");
        ASSERT_TRUE(setup.WaitFor("[2/300]")) << setup.output();
        setup.Kill();
    }
    std::map<std::string, std::string> tree;
    std::istringstream lines(ReadBytes(pids));
    for (std::string name, pid; lines >> name >> pid;)
        tree[name] = pid;
    // This must hold before the lookups below, because operator[] would quietly add an empty id
    // for a missing name.
    ASSERT_EQ(tree.size(), 2u) << ReadBytes(pids);
    EXPECT_TRUE(Gone(tree["build.py"])) << "the build script outlived the setup";
    EXPECT_TRUE(Gone(tree["sleep"])) << "a process the build started outlived the setup";
    EXPECT_FALSE(fs::exists(MarkerPath(folder / L"install" / L"gravelorn-ashvane")));

    // The same install folder again, with default switches, so what the killed run left behind is
    // what this run has to cope with.
    RunResult again = RunSetup({L"--prepare", L"--out", (folder / L"install").wstring(), L"--game",
                                (WorldDir() / L"disc.iso").wstring()},
                               WorldEnvironment());
    EXPECT_EQ(again.exitCode, 0u) << again.output;
    EXPECT_NE(again.output.find("\nprogress 1 Built\n"), std::string::npos);
}
