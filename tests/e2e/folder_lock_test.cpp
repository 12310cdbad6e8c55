#include "install/layout.h"
#include "services/files.h"
#include "services/text.h"
#include "tests/support/update_world.h"

#include <gtest/gtest.h>

#include <algorithm>

// Setups started on one install folder at once.
using FolderLock = UpdateWorld;

TEST_F(FolderLock, TwoSetupsOnOneFolderAtOnceGiveItToOne) {
    const std::string busy = "Another Gravelorn setup is already working in " + ToUtf8(Install().wstring()) +
                             ". Wait for it to finish, then try again.";
    // The clone's transfer waits three seconds, so that both start while the first still works.
    Child first(ConsoleInstallCommand(Install()), {Held("pack", 3)});
    Child second(ConsoleInstallCommand(Install()), {Held("pack", 3)});
    // The loser says one line at once; the winner's output fits the pipe until it is read.
    RunResult results[2];
    for (auto [child, result] : {std::pair{&first, &results[0]}, std::pair{&second, &results[1]}}) {
        child->ReadToEnd();
        result->output = child->Printed();
        result->exitCode = child->Wait();
    }
    const RunResult& loser = results[0].exitCode == 0 ? results[1] : results[0];
    const RunResult& winner = results[0].exitCode == 0 ? results[0] : results[1];
    ExpectBuilt(winner);
    EXPECT_EQ(loser.exitCode, 1u);
    EXPECT_EQ(loser.output, busy + "\n");
    std::vector<std::string> log = SplitLines(ReadBytes(Install() / L"setup.log"));
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(),
                      [](const std::string& line) { return line.starts_with("Gravelorn Ashvane Setup, "); }),
        1)
        << "the second setup wrote to the first one's log";
}
