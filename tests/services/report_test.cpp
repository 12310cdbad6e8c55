#include "services/log.h"
#include "services/report.h"
#include "tests/support/console.h"
#include "tests/support/job.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(CurrentStatus, L"Linking");
}

TEST_F(ConsoleCapture, FractionsOutsideTheRangeAreClamped) {
    SetProgressSlice(0.2, 0.5);
    ReportProgress(1.7);
    EXPECT_EQ(Printed(), "progress 0.700 \n");
    ReportProgress(-0.3);
    EXPECT_EQ(Printed(), "progress 0.700 \n");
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
