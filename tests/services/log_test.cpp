#include "services/log.h"
#include "services/report.h"
#include "tests/support/job.h"

#include <gtest/gtest.h>

#include <mutex>

TEST(SetupLog, TheFileIsAppendedToAndAFailedOpenLeavesItAlone) {
    JobScope job;
    TempFolder folder;
    WriteBytes(folder / L"setup.log", "earlier\r\n");
    OpenLog((folder / L"setup.log").wstring());
    {
        std::lock_guard lock(LogMutex);
        EXPECT_TRUE(LogStream.good());
    }
    Log(L"later");
    CloseLog();
    EXPECT_EQ(ReadBytes(folder / L"setup.log"), "earlier\r\nlater\r\n");
    OpenLog((folder / L"missing" / L"setup.log").wstring());
    {
        std::lock_guard lock(LogMutex);
        EXPECT_FALSE(LogStream.good());
    }
    Log(L"nowhere");
    CloseLog();
}

TEST(SetupLog, LogAppendsToAnExistingFile) {
    JobScope job;
    TempFolder folder;
    WriteBytes(folder / L"setup.log", "old\r\n");
    OpenLog((folder / L"setup.log").wstring());
    Log(L"new");
    CloseLog();
    EXPECT_EQ(ReadBytes(folder / L"setup.log"), "old\r\nnew\r\n");
}
