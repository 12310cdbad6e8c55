// What a job shows outside the window, watched through the signals' interface on a real window of
// this process that gets the job's reports as a worker sends them.
#include "services/report.h"
#include "tests/ui/in_process_window.h"
#include "ui/controls.h"
#include "ui/job_signals.h"
#include "ui/main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Recorder final : JobSignals {
    std::vector<std::string> calls;
    void Taskbar(HWND window, TaskbarState state, int percent) override {
        static const char* names[] = {"none", "normal", "indeterminate", "error"};
        EXPECT_EQ(window, MainWindow);
        calls.push_back(std::string("taskbar ") + names[int(state)] + " " + std::to_string(percent));
    }
    void KeepAwake(bool awake) override { calls.push_back(awake ? "awake" : "may sleep"); }
    void Flash(HWND window) override {
        EXPECT_EQ(window, MainWindow);
        calls.push_back("flash");
    }
};

HWND Bar() {
    return GetDlgItem(MainWindow, IDC_PROGRESS);
}

bool Marquee() {
    return (GetWindowLongW(Bar(), GWL_STYLE) & PBS_MARQUEE) != 0;
}

// A report of the job, from a worker thread as a real job makes it, shown before the next one (the
// window shows only the last of the figures that wait together).
void Report(const std::function<void()>& report, const std::function<bool()>& shown) {
    std::thread worker(report);
    worker.join();
    ASSERT_TRUE(PumpUntil(shown));
}

void RunJob(bool success) {
    Report([] { ReportStepProgress(40); }, [] { return SendMessageW(Bar(), PBM_GETPOS, 0, 0) == 40; });
    Report([] { ShowUnmeasuredProgress(); }, [] { return Marquee(); });
    Report([] { ReportStepProgress(70); },
           [] { return !Marquee() && SendMessageW(Bar(), PBM_GETPOS, 0, 0) == 70; });
    std::thread worker([success] {
        Log(success ? L"Done." : L"It failed.");
        PostDone(success, {success ? L"Done." : L"It failed."});
    });
    worker.join();
}

} // namespace

TEST(JobSignals, TheTaskbarThePowerRequestAndTheFlashFollowTheJob) {
    struct Case {
        bool success;
        bool inFront;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false,
         false,
         {"awake", "taskbar normal 0", "taskbar normal 40", "taskbar indeterminate 0", "taskbar normal 70",
          "may sleep", "taskbar error 100", "flash", "taskbar none 0"}},
        {true,
         true,
         {"awake", "taskbar normal 0", "taskbar normal 40", "taskbar indeterminate 0", "taskbar normal 70",
          "may sleep", "taskbar normal 100", "taskbar none 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.success ? "success in front" : "failure in the background");
        Recorder recorder;
        InProcessWindow window;
        ASSERT_TRUE(window.Made());
        WindowState& state = window.State();
        state.Signals.Use(&recorder);
        if (c.inFront) {
            ShowWindow(MainWindow, SW_SHOW);
            SetForegroundWindow(MainWindow);
            ASSERT_TRUE(PumpUntil([] { return GetForegroundWindow() == MainWindow; }));
        }
        // As StartOrCancel starts a job.
        SetBusy(state, true);
        state.Signals.JobStarted();
        RunJob(c.success);
        BoxAnswerer answer(IDOK);
        ASSERT_TRUE(PumpUntil([&] { return answer.Answered() > 0 && !state.InstallRunning; }));
        EXPECT_EQ(recorder.calls, c.calls);
    }
}
