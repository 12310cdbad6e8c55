/*
 * Turns a job's start, progress and end into taskbar state, a keep-awake request and a flashing
 * button. WindowSignals remembers the last taskbar state and sends only changes on, through
 * Current(), to the platform or its replacement. After JobStarted, either JobNotStarted or
 * OutcomeArrived stops the safety timer and withdraws the keep-awake request.
 */
#include "ui/job_signals.h"

#include "services/report.h"
#include "ui/controls.h"

void PlatformSignals::Taskbar(HWND window, TaskbarState state, int percent) {
    ITaskbarList3* taskbar = TaskbarList();
    if (!taskbar) return;
    // Indexed by TaskbarState's value, so the order must follow the enum's.
    static constexpr TBPFLAG flags[] = {TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_INDETERMINATE, TBPF_ERROR};
    taskbar->SetProgressState(window, flags[int(state)]);
    // A value sent to an indeterminate button would make it show a position.
    if (state == TaskbarState::Normal || state == TaskbarState::Error)
        taskbar->SetProgressValue(window, ULONGLONG(percent), 100);
}

void PlatformSignals::KeepAwake(bool awake) {
    // ES_CONTINUOUS lasts until the same thread's next such call; alone it withdraws the request.
    SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

void PlatformSignals::Flash(HWND window) {
    FLASHWINFO flash{sizeof flash, window, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
}

void PlatformSignals::Release() {
    taskbar_.Reset();
    tried_ = false;
}

ITaskbarList3* PlatformSignals::TaskbarList() {
    if (!tried_) {
        // Set before the attempt, so that a failed creation isn't repeated at each progress step.
        tried_ = true;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_PPV_ARGS(&taskbar_))) &&
            FAILED(taskbar_->HrInit()))
            taskbar_.Reset();
    }
    return taskbar_.Get();
}

JobSignals& WindowSignals::Current() {
    if (replacement_) return *replacement_;
    return platform_;
}

void WindowSignals::Use(JobSignals* signals) {
    replacement_ = signals;
    shownState_ = TaskbarState::None;
    shownPercent_ = 0;
}

void WindowSignals::JobStarted() {
    Current().KeepAwake(true);
    TaskbarProgress(TaskbarState::Normal, 0);
    SetTimer(MainWindow, ReportsSafetyTimer, 250, nullptr);
}

void WindowSignals::JobNotStarted() {
    KillTimer(MainWindow, ReportsSafetyTimer);
    Current().KeepAwake(false);
    TaskbarProgress(TaskbarState::None, 0);
}

void WindowSignals::OutcomeArrived(bool success) {
    KillTimer(MainWindow, ReportsSafetyTimer);
    Current().KeepAwake(false);
    TaskbarProgress(success ? TaskbarState::Normal : TaskbarState::Error, 100);
    if (GetForegroundWindow() != MainWindow) Current().Flash(MainWindow);
}

void WindowSignals::TaskbarProgress(TaskbarState state, int percent) {
    // Without a position the figure is dropped, so that Indeterminate with -1 and with 0 count as
    // the same state.
    if (state != TaskbarState::Normal && state != TaskbarState::Error) percent = 0;
    if (state == shownState_ && percent == shownPercent_) return;
    shownState_ = state;
    shownPercent_ = percent;
    Current().Taskbar(MainWindow, state, percent);
}

void WindowSignals::RepeatTaskbarProgress() {
    // Goes past the check for repeats in TaskbarProgress, which would swallow an unchanged state.
    if (shownState_ != TaskbarState::None) Current().Taskbar(MainWindow, shownState_, shownPercent_);
}

void WindowSignals::ReleaseTaskbar() {
    platform_.Release();
}

UINT TaskbarButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}
