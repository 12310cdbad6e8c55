/*
 * Checks how console output is split into writes, for lines passed on from a child process and for
 * the program's own log, stage and progress lines, and then how the setup log is opened and
 * appended to. The fixture uses a message pipe, so two lines joined in one write, or one line
 * split over two, show up as a different list.
 */
#include "services/process.h"
#include "services/console.h"
#include "services/log.h"
#include "services/report.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Console mode printing into a message-mode pipe, where every read returns exactly one write.
class ConsoleWrites : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time from sharing a pipe name.
        std::wstring name = L"\\\\.\\pipe\\gravelorn-console-" + std::to_wstring(GetCurrentProcessId());
        reader_.reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 0, 1 << 20, 0, nullptr));
        ASSERT_NE(reader_.get(), INVALID_HANDLE_VALUE);
        writer_.reset(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(writer_.get(), INVALID_HANDLE_VALUE);
        SetConsole(true, writer_.get());
        ResetProgress();
    }
    void TearDown() override { SetConsole(false, INVALID_HANDLE_VALUE); }
    std::vector<std::string> Writes() {
        std::vector<std::string> writes;
        DWORD available = 0;
        while (PeekNamedPipe(reader_.get(), nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            // A message must fit this buffer, or one write would be read back as several.
            std::string message(1 << 16, '\0');
            DWORD got = 0;
            ReadFile(reader_.get(), message.data(), DWORD(message.size()), &got, nullptr);
            writes.push_back(message.substr(0, got));
        }
        return writes;
    }
    UniqueFile reader_, writer_;
};

TEST_F(ConsoleWrites, EveryLineOfAChildIsOneWriteOfItsOwn) {
    JobObject = CreateKillOnCloseJob();
    ASSERT_EQ(RunProcess(FixtureExe(L"fixture_print"), L"\"[1/2] a\\r\\n==> b\\nc\\r\\n  45%\\nd\"", L"", {}),
              0u);
    JobObject.reset();
    std::vector<std::string> writes = Writes();
    ASSERT_FALSE(writes.empty());
    writes.erase(writes.begin()); // the "$ " line
    // The child mixes both line endings and leaves its last line open, yet each printed line ends
    // in a single newline. The percentage line isn't expected on the console.
    EXPECT_EQ(writes, (std::vector<std::string>{"[1/2] a\n", "==> b\n", "c\n", "d\n"}));
}

TEST_F(ConsoleWrites, LogAndProgressLinesAreOneWriteEach) {
    Log(L"first");
    Stage(L"Building");
    ReportProgress(0.5);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"first\n", "== Building\n", "progress 0.000 Building\n"}));
}

TEST(SetupLog, TheFileIsAppendedToAndAFailedOpenLeavesItAlone) {
    TempFolder folder;
    WriteBytes(folder / L"setup.log", "earlier\r\n");
    OpenLog((folder / L"setup.log").wstring());
    {
        // The lock covers just the look at LogStream and is released before Log runs.
        std::lock_guard lock(LogMutex);
        EXPECT_TRUE(LogStream.good());
    }
    // With no usable console handle, the line must still reach the file.
    SetConsole(true, INVALID_HANDLE_VALUE);
    Log(L"later");
    CloseLog();
    EXPECT_EQ(ReadBytes(folder / L"setup.log"), "earlier\r\nlater\r\n");
    // The parent folder doesn't exist, so the open fails, and the Log call after it has to cope
    // with that.
    OpenLog((folder / L"missing" / L"setup.log").wstring());
    {
        std::lock_guard lock(LogMutex);
        EXPECT_FALSE(LogStream.good());
    }
    Log(L"nowhere");
    CloseLog();
    SetConsole(false, INVALID_HANDLE_VALUE);
}

} // namespace
