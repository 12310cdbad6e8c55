#include "services/console.h"
#include "services/process.h"
#include "services/report.h"
#include "tests/support/console.h"
#include "tests/support/job.h"

#include <gtest/gtest.h>

namespace {

// Console mode printing into a message-mode pipe, where every read returns exactly one write.
class ConsoleWrites : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_NE(console_.Writer(), INVALID_HANDLE_VALUE); }
    std::vector<std::string> Writes() { return console_.Writes(); }
    ConsoleOutput console_;
    JobScope job_{console_.Writer()};
};

// A burst of a child's lines, read at once, reaches the parent in one write; the unterminated last
// line once the child has ended.
TEST_F(ConsoleWrites, TheLinesOfOneReadAreOneWrite) {
    ASSERT_EQ(RunProcess(FixtureExe(L"fixture_print"), L"\"[1/2] a\\r\\n==> b\\nc\\r\\n  45%\\nd\"", L"", {}),
              0u);
    std::vector<std::string> writes = Writes();
    ASSERT_FALSE(writes.empty());
    writes.erase(writes.begin()); // the "$ " line
    EXPECT_EQ(writes, (std::vector<std::string>{"[1/2] a\n==> b\nc\n", "d\n"}));
}

TEST_F(ConsoleWrites, LogAndProgressLinesAreOneWriteEach) {
    Log(L"first");
    Stage(L"Building");
    ReportProgress(0.5);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"first\n", "== Building\n", "progress 0.000 Building\n"}));
}

} // namespace

TEST(ConsoleWrite, WithoutAConsoleNothingHappens) {
    SetConsole(true, nullptr);
    ConsoleWrite(L"dropped");
    SetConsole(false, INVALID_HANDLE_VALUE);
    ConsoleWrite(L"dropped");
}
