#include "ui/job_signals.h"

#include "services/report.h"

#include <shobjidl.h>
#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace {

// The taskbar and the power request are niceties: where the shell lacks them, nothing is shown.
class PlatformSignals final : public JobSignals {
  public:
    void Taskbar(HWND window, TaskbarState state, int percent) override {
        ITaskbarList3* taskbar = TaskbarList();
        if (!taskbar) return;
        static constexpr TBPFLAG flags[] = {TBPF_NOPROGRESS, TBPF_NORMAL, TBPF_INDETERMINATE, TBPF_ERROR};
        taskbar->SetProgressState(window, flags[int(state)]);
        if (state == TaskbarState::Normal || state == TaskbarState::Error)
            taskbar->SetProgressValue(window, ULONGLONG(percent), 100);
    }
    void KeepAwake(bool awake) override {
        SetThreadExecutionState(awake ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
    }
    void Flash(HWND window) override {
        FLASHWINFO flash{sizeof flash, window, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
        FlashWindowEx(&flash);
    }

    void Release() {
        taskbar_.Reset();
        tried_ = false;
    }

  private:
    // Made on first use by the UI thread, whose apartment it belongs to.
    ITaskbarList3* TaskbarList() {
        if (!tried_) {
            tried_ = true;
            if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_PPV_ARGS(&taskbar_))) &&
                FAILED(taskbar_->HrInit()))
                taskbar_.Reset();
        }
        return taskbar_.Get();
    }
    ComPtr<ITaskbarList3> taskbar_;
    bool tried_ = false;
};

PlatformSignals Platform;
JobSignals* Current = &Platform;

struct Shown {
    TaskbarState state = TaskbarState::None;
    int percent = 0;
};
Shown Taskbar;

} // namespace

JobSignals& Signals() {
    return *Current;
}

void UseSignals(JobSignals* signals) {
    Current = signals ? signals : &Platform;
    Taskbar = {};
}

void ShowTaskbarProgress(TaskbarState state, int percent) {
    if (state != TaskbarState::Normal && state != TaskbarState::Error) percent = 0;
    if (state == Taskbar.state && percent == Taskbar.percent) return;
    Taskbar = {state, percent};
    Signals().Taskbar(MainWindow, state, percent);
}

void RepeatTaskbarProgress() {
    if (Taskbar.state != TaskbarState::None) Signals().Taskbar(MainWindow, Taskbar.state, Taskbar.percent);
}

void ReleaseTaskbar() {
    Platform.Release();
}

UINT TaskbarButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}
