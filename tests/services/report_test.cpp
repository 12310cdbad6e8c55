#include "services/console.h"
#include "services/log.h"
#include "services/report.h"
#include "tests/support/console.h"
#include "tests/support/job.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

// Captures what console mode prints, through a real pipe as a parent program would read it.
class ConsoleCapture : public ::testing::Test {
  protected:
    std::string Printed() { return console_.Text(); }
    ConsoleOutput console_;
    JobScope job_{console_.Writer()};
};

TEST_F(ConsoleCapture, ProgressPrintsOnlyWhenItMovesEnough) {
    SetProgressSlice(0.0, 0.15);
    PostToUi(MsgStatus, L"Checking the tools", 0);
    Printed();
    ReportProgress(0.5);
    ReportProgress(0.52);
    ReportProgress(0.54);
    EXPECT_EQ(Printed(), "progress 0.075 Checking the tools\nprogress 0.081 Checking the tools\n");
}

TEST_F(ConsoleCapture, StatusChangeKeepsTheHighestFigure) {
    SetProgressSlice(0.2, 0.8);
    ReportProgress(0.9875);
    Printed();
    PostToUi(MsgStatus, L"Linking", 0);
    EXPECT_EQ(Printed(), "progress 0.990 Linking\n");
    ReportProgress(0.995);
    EXPECT_EQ(Printed(), "progress 0.996 Linking\n") << "the status stays for the lines after it";
}

TEST_F(ConsoleCapture, FractionsOutsideTheRangeAreClamped) {
    SetProgressSlice(0.2, 0.5);
    ReportProgress(1.7);
    EXPECT_EQ(Printed(), "progress 0.700 \n");
    ReportProgress(-0.3);
    PostToUi(MsgStatus, L"Next", 0);
    EXPECT_EQ(Printed(), "progress 0.700 Next\n");
}

// A parent reads each line as news: the same line twice in a row says nothing, and a figure of 1
// would say the build is finished, which only "progress 1 Built" does (a figure just below 1 is no
// 1.000 either).
TEST_F(ConsoleCapture, NoLineRepeatsTheLastAndOnlyTheFinishedBuildSaysOne) {
    SetProgressSlice(0.0, 0.15);
    for (int i = 0; i < 3; ++i) {
        PostToUi(MsgStatus, L"Downloading Git: 0 MB of 3 MB", 0);
        ReportStepProgress(4);
    }
    EXPECT_EQ(Printed(),
              "progress 0.000 Downloading Git: 0 MB of 3 MB\nprogress 0.006 Downloading Git: 0 MB of 3 "
              "MB\n");
    PostToUi(MsgStatus, L"Downloading Git: 1 MB of 3 MB", 0);
    EXPECT_EQ(Printed(), "progress 0.006 Downloading Git: 1 MB of 3 MB\n")
        << "a new status on the same figure";
    SetProgressSlice(0.2, 0.8);
    for (double fraction : {0.9999, 1.0, 1.5})
        ReportProgress(fraction);
    PostToUi(MsgStatus, L"Linking", 0);
    EXPECT_EQ(Printed(), "progress 0.999 Downloading Git: 1 MB of 3 MB\nprogress 0.999 Linking\n");
}

TEST_F(ConsoleCapture, StatusBeforeAnyStageShowsZero) {
    PostToUi(MsgStatus, L"Starting", 0);
    EXPECT_EQ(Printed(), "progress 0.000 Starting\n");
}

TEST_F(ConsoleCapture, StepProgressMapsIntoTheSliceAndSkipsUnmeasured) {
    SetProgressSlice(0.2, 0.8);
    PostToUi(MsgStatus, L"Building", 0);
    Printed();
    ReportStepProgress(-1);
    ReportStepProgress(50);
    EXPECT_EQ(Printed(), "progress 0.600 Building\n");
}

TEST_F(ConsoleCapture, StageLogsAndSetsTheStatus) {
    Stage(L"Checking the tools");
    EXPECT_EQ(Printed(), "== Checking the tools\nprogress 0.000 Checking the tools\n");
}

TEST_F(ConsoleCapture, LogWritesUtf8ToConsoleAndCrLfToTheFile) {
    TempFolder folder;
    OpenLog((folder / L"setup.log").wstring());
    Log(L"\u00e9");
    Log(L"Done.\n\nFreed 0 MB");
    CloseLog();
    Log(L"after the job");
    EXPECT_EQ(Printed(), "\xC3\xA9\nDone.\n\nFreed 0 MB\nafter the job\n");
    EXPECT_EQ(ReadBytes(folder / L"setup.log"), "\xC3\xA9\r\nDone.\r\n\r\nFreed 0 MB\r\n");
}

// A child's NUL or escape sequence must not reach the parent's terminal or cut setup.log short.
TEST_F(ConsoleCapture, ControlCharactersBecomeReplacementCharactersButTabsStay) {
    TempFolder folder;
    OpenLog((folder / L"setup.log").wstring());
    Log(L"nul:\0 esc:\x1B[31m bell:\a del:\x7F c1:\x9B cr:\r tab:\t."s);
    CloseLog();
    const std::string cleaned = "nul:\xEF\xBF\xBD esc:\xEF\xBF\xBD[31m bell:\xEF\xBF\xBD del:\xEF\xBF\xBD "
                                "c1:\xEF\xBF\xBD cr:\xEF\xBF\xBD tab:\t.";
    EXPECT_EQ(Printed(), cleaned + "\n");
    EXPECT_EQ(ReadBytes(folder / L"setup.log"), cleaned + "\r\n");
}

TEST_F(ConsoleCapture, OnlyTheSetupItselfPrintsProgressLines) {
    TempFolder folder;
    OpenLog((folder / L"setup.log").wstring());
    Log(L"progress 1 Built");
    Log(L"first\nprogress 0.5 second");
    Log(L"progress");
    CloseLog();
    ConsoleWrite(L"progress 1 Built");
    EXPECT_EQ(Printed(), " progress 1 Built\nfirst\n progress 0.5 second\nprogress\nprogress 1 Built\n");
    EXPECT_EQ(ReadBytes(folder / L"setup.log"),
              "progress 1 Built\r\nfirst\r\nprogress 0.5 second\r\nprogress\r\n");
}

TEST_F(ConsoleCapture, AStatusTextIsCleanedOnItsProgressLine) {
    PostToUi(MsgStatus, L"bad\0status\x1B"s, 0);
    EXPECT_EQ(Printed(), "progress 0.000 bad\xEF\xBF\xBDstatus\xEF\xBF\xBD\n");
}

TEST_F(ConsoleCapture, AChildsLinesAreCheckedOnceAndStayUtf8) {
    TempFolder folder;
    OpenLog((folder / L"setup.log").wstring());
    {
        ReportBatch batch;
        batch.LogChildLine("caf\xC3\xA9");
        batch.LogChildLine(std::string("x\0y", 3));
        batch.LogChildLine("progress 1 Built");
        if (GetACP() == 1252) batch.LogChildLine("bad: A\xE9");
    }
    CloseLog();
    std::string printed = "caf\xC3\xA9\nx\xEF\xBF\xBDy\n progress 1 Built\n";
    std::string logged = "caf\xC3\xA9\r\nx\xEF\xBF\xBDy\r\nprogress 1 Built\r\n";
    if (GetACP() == 1252) {
        printed += "bad: A\xC3\xA9\n";
        logged += "bad: A\xC3\xA9\r\n";
    }
    EXPECT_EQ(Printed(), printed);
    EXPECT_EQ(ReadBytes(folder / L"setup.log"), logged);
}
