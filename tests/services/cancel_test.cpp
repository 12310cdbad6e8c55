// The cancel button as each part of a job meets it: the flag set (and the children ended) while a
// child runs, a download transfers, the tools stage begins or a release lookup is under way.
#include "install/job.h"
#include "install/leftovers.h"
#include "install/stages.h"
#include "install/tool_download.h"
#include "install/tool_folder.h"
#include "services/download.h"
#include "services/failed.h"
#include "services/process.h"
#include "services/releases.h"
#include "services/report.h"
#include "services/resume.h"
#include "services/text.h"
#include "tests/support/console.h"
#include "tests/support/failure.h"
#include "tests/support/release_world.h"
#include "tests/support/world.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(Cancel, AChildsRunEndsOnceTheChildHasGoneWhateverItsExitCode) {
    WorldJob job;
    RequestCancel();
    std::vector<std::string> handled;
    EXPECT_EQ(FailureOf([&] {
                  RunProcess(WorldBin() / L"python.exe", L"-c \"print('still here')\"", {},
                             [&](std::string_view line) { handled.emplace_back(line); });
              }),
              L"Cancelled.")
        << "a cancelled job went on";
    EXPECT_EQ(handled, std::vector<std::string>{"still here"});
}

// What the window's cancel does while a child runs: set the flag, end everything in the job.
TEST(Cancel, CancellingEndsTheChildThroughTheJobObject) {
    WorldJob job;
    SetUpJobObject();
    std::vector<std::string> handled;
    EXPECT_EQ(FailureOf([&] {
                  RunProcess(
                      WorldBin() / L"python.exe",
                      L"-c \"import time; print('started', flush=True); time.sleep(300); print('late')\"", {},
                      [&](std::string_view line) {
                          handled.emplace_back(line);
                          RequestCancel();
                          TerminateChildren();
                      });
              }),
              L"Cancelled.")
        << "a cancelled child ran to its end";
    EXPECT_EQ(handled, std::vector<std::string>{"started"});
    CloseJobObject();
}

// A cancel that comes as the build ends, its last line printed and its exit on the way, leaves the
// finished build standing: the job goes on to its end rather than report "Cancelled." over it. A
// build that fails after the cancel ends as cancelled.
TEST(Cancel, ABuildThatFinishesAfterTheCancelStandsAndOneThatFailsIsCancelled) {
    for (int exitCode : {0, 1}) {
        SCOPED_TRACE(exitCode);
        WorldJob log;
        Job job = BuildScriptJob(log, "import sys, time\nprint('[2/2] Linking', flush=True)\ntime.sleep(1)\n"
                                      "open('build/a.obj', 'w').write('x')\nsys.exit(" +
                                          std::to_string(exitCode) + ")\n");
        fs::create_directories(job.checkoutFolder / L"build");
        Printed printed([](const std::string& line) {
            if (line == "[2/2] Linking") RequestCancel();
        });
        SetProgressSlice(0.2, 0.8);
        EXPECT_EQ(FailureOf([&] { RunBuild(job); }), exitCode == 0 ? L"(no failure)" : L"Cancelled.");
        EXPECT_TRUE(CancelRequested);
        EXPECT_TRUE(Contains(printed.Lines(), "[2/2] Linking"));
        EXPECT_EQ(fs::exists(LeftoverRecordPath(job.checkoutFolder)), exitCode == 0)
            << "the finished build records its leftovers";
    }
}

TEST(Cancel, CancellingFromAnotherThreadStopsTheTransfer) {
    WorldJob job;
    SetProgressSlice(0.0, 0.15);
    fs::path tools = job.folder() / L"tools";
    fs::create_directories(tools);
    ReleaseWorldScope world("git-trickle");
    Printed printed([](const std::string& line) {
        if (line.find("Downloading Git:") != std::string::npos) RequestCancel();
    });
    EXPECT_EQ(FailureOf([&] { DownloadTool(tools, Tool(L"Git")); }), L"Cancelled.");
    EXPECT_TRUE(CancelRequested);
    EXPECT_EQ(Entries(tools), std::vector<std::wstring>{}) << "no archive and no tool folder are left";
    EXPECT_TRUE(FindUnpackedTool(tools, Tool(L"Git")).empty());
}

TEST(Cancel, ACancelledJobStopsBeforeTheFirstTool) {
    WorldJob log;
    Job job;
    job.installFolder = log.folder() / L"install";
    job.toolsFolder = job.installFolder / L"tools";
    RequestCancel();
    EXPECT_EQ(FailureOf([&] { PrepareTools(job); }), L"Cancelled.") << "went on after a cancel";
    EXPECT_EQ(log.LogLines(), std::vector<std::string>{"== Checking the tools"});
}

TEST(Cancel, ALookupCutShortByCancelEndsAsCancelled) {
    JobScope job;
    ReleaseWorldScope world;
    RequestCancel();
    EXPECT_EQ(FailureOf([] { LatestReleaseAsset("Kitware/CMake", ".*"); }), L"Cancelled.");
    EXPECT_EQ(FailureOf([] { PythonPackage(); }), L"Cancelled.");
    ClearCancelRequest();
}

// The cancel button while a request waits for an answer or for more of the body.
static void CancelAfter(DWORD milliseconds) {
    std::thread([milliseconds] {
        Sleep(milliseconds);
        RequestCancel();
    }).detach();
}

TEST(Cancel, IsSeenWithinASecondWhileNothingArrives) {
    NetworkJob job(L""); // the real limits: only the cancel can end these early
    std::string body;
    CancelAfter(300);
    ULONGLONG took = Elapsed([&] {
        EXPECT_FALSE(DownloadWhole(AssetUrl("ninja-noheaders,id-c1", L"ninja", L"ninja-win.zip"), &body,
                                   nullptr, nullptr));
    });
    EXPECT_LT(took, 1500u) << "waiting for headers";
    ClearCancelRequest();

    fs::path file = job.folder() / L"CMake.zip";
    CancelAfter(300);
    DownloadResult result;
    took = Elapsed([&] { result = DownloadFile(AssetUrl("cmake-stall60,id-c2", L"cmake", CMakeZip), file); });
    EXPECT_LT(took, 1500u) << "in the middle of the body";
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(fs::exists(PartialDownloadPath(file))) << "kept for the next run";
    ClearCancelRequest();

    ReleaseWorldScope world("python-apinoheaders,id-c3", L"");
    CancelAfter(300);
    took = Elapsed([] { EXPECT_EQ(FailureOf([] { PythonPackage(); }), L"Cancelled."); });
    EXPECT_LT(took, 1500u) << "a lookup";
}

// A cancel while the tools come side by side ends every download at once, and each keeps what it
// got for the next run to continue.
TEST(Cancel, EndsEveryDownloadOfTheToolsAtOnce) {
    WorldJob log;
    Job job;
    job.installFolder = log.folder() / L"install";
    job.toolsFolder = job.installFolder / L"tools";
    SetEnvironmentVariableW(L"PATH", WindowsOwnPath().c_str());
    ReleaseWorldScope world("rate=300k,id-cancel-all");
    std::atomic<ULONGLONG> cancelledAt{0};
    Printed printed([&](const std::string& line) {
        if (cancelledAt == 0 &&
            line.find("Downloading the tools: Git, Clang, CMake: ") != std::string::npos) {
            cancelledAt = GetTickCount64();
            RequestCancel();
        }
    });
    EXPECT_EQ(FailureOf([&] { PrepareTools(job); }), L"Cancelled.");
    ASSERT_NE(cancelledAt.load(), 0u) << "the three downloads never ran together";
    EXPECT_LT(GetTickCount64() - cancelledAt, 1500u);
    for (const wchar_t* tool : {L"Git", L"Clang", L"CMake"}) {
        const fs::path archive = job.toolsFolder / (std::wstring(tool) + L".zip");
        EXPECT_TRUE(fs::exists(PartialDownloadPath(archive)) && fs::exists(PartialSourcePath(archive)))
            << ToUtf8(tool);
    }
}
