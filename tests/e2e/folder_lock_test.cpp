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

// The folder our own messages suggest, at a drive root and not there yet, taken by a setup started
// with \\?\: while it works, every other spelling of that folder is turned away, and a network name
// of this computer's drive is refused outright. After a kill -9 the \\?\ spelling builds.
TEST_F(FolderLock, AFolderAtADriveRootThatIsntThereYetIsOneFolderInEverySpelling) {
    const std::wstring pid = std::to_wstring(GetCurrentProcessId());
    const std::wstring name = L"Gravelorn-Ashvane-" + pid;
    const fs::path folder = L"C:\\" + name;
    RemoveWithoutFollowingLinks(folder);
    struct Removal {
        fs::path folder;
        ~Removal() { RemoveWithoutFollowingLinks(folder); }
    } removal{folder};
    const std::wstring literal = L"\\\\?\\" + folder.wstring();
    Child first(ConsoleInstallCommand(literal), {Held("pack", 60), {}, false});
    ASSERT_TRUE(first.Started());
    for (int waited = 0; waited < 60000 && first.Running() && !Exists(Instant()); waited += 10)
        Sleep(10);
    ASSERT_TRUE(Exists(Instant())) << "the first setup never reached its clone";
    ASSERT_TRUE(IsExistingFolder(folder));

    const struct {
        std::wstring typed;
        std::wstring shown; // as the setup reads it
    } others[] = {
        {folder.wstring(), folder.wstring()},
        {L"c:\\gravelorn-ashvane-" + pid, L"c:\\gravelorn-ashvane-" + pid},
        {L"\\\\.\\C:\\" + name, folder.wstring()},
        {L"\\\\localhost\\C$\\" + name, L"\\\\localhost\\C$\\" + name},
    };
    for (const auto& other : others) {
        RunResult second = RunProgram(ConsoleInstallCommand(other.typed), Environment());
        EXPECT_EQ(second.exitCode, 1u) << ToUtf8(other.typed);
        EXPECT_EQ(second.output, "Another Gravelorn setup is already working in " + ToUtf8(other.shown) +
                                     ". Wait for it to finish, then try again.\n");
    }
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    ASSERT_TRUE(GetComputerNameW(computer, &size));
    const std::wstring network = L"\\\\" + std::wstring(computer, size) + L"\\C$\\" + name;
    RunResult refused = RunProgram(ConsoleInstallCommand(network), Environment());
    EXPECT_EQ(refused.exitCode, 1u);
    EXPECT_EQ(refused.output,
              ToUtf8(network) +
                  " reaches a drive of this computer by a network name, which Setup can't tell "
                  "from the drive itself. Choose the folder on the drive instead: C:\\" +
                  ToUtf8(name) + ".\n");

    KillNine(literal);
    DWORD ended = 0;
    EXPECT_TRUE(first.WaitFor(60000, ended));
    fs::remove(Instant());
    RunResult again = RunProgram(ConsoleInstallCommand(literal), Environment());
    ExpectBuilt(again);
    EXPECT_TRUE(
        Has(again.output, "Gravelorn Ashvane Setup, installing to " + ToUtf8(folder.wstring()) + "\n"));
    EXPECT_EQ(RunTool(L"git -C " + Quote((folder / L"gravelorn-ashvane").wstring()) + L" status --porcelain"),
              "");
}
