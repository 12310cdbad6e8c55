#pragma once
#include <windows.h>

#include <shobjidl.h>
#include <wrl/client.h>

// What a running job shows outside the window: its progress on the taskbar button, a computer that
// doesn't go to sleep under it, and a flashing button when it ends while the window is in the
// background. One thin interface, so that tests can watch what the window asks for.
enum class TaskbarState { None, Normal, Indeterminate, Error };

class JobSignals {
  public:
    virtual ~JobSignals() = default;
    virtual void Taskbar(HWND window, TaskbarState state, int percent) = 0;
    virtual void KeepAwake(bool awake) = 0;
    virtual void Flash(HWND window) = 0;
};

// The taskbar and the power request are niceties: where the shell lacks them, nothing is shown.
class PlatformSignals final : public JobSignals {
  public:
    void Taskbar(HWND window, TaskbarState state, int percent) override;
    void KeepAwake(bool awake) override;
    void Flash(HWND window) override;
    void Release();

  private:
    ITaskbarList3* TaskbarList();
    // Made on first use by the UI thread, whose apartment it belongs to.
    Microsoft::WRL::ComPtr<ITaskbarList3> taskbar_;
    bool tried_ = false;
};

// The window's side of the signals (of MainWindow); UI thread only. Each change reaches the signals
// once.
class WindowSignals {
  public:
    // The platform's signals, or the ones a test put in their place (null puts the platform's back).
    JobSignals& Current();
    void Use(JobSignals* signals);

    // A job started: the taskbar, the power request and the safety timer that finds reports whose
    // wake-up couldn't be posted.
    void JobStarted();
    // The job couldn't start after all.
    void JobNotStarted();
    // Its outcome arrived: until the outcome's box is closed (then TaskbarProgress with None) the
    // taskbar button shows it, flashing when the window isn't in front.
    void OutcomeArrived(bool success);

    void TaskbarProgress(TaskbarState state, int percent);
    // The taskbar button was made again (Explorer restarted): it gets the last state again.
    void RepeatTaskbarProgress();
    // The window is gone: the taskbar object goes with the thread's apartment.
    void ReleaseTaskbar();

  private:
    PlatformSignals platform_;
    JobSignals* replacement_ = nullptr;
    TaskbarState shownState_ = TaskbarState::None;
    int shownPercent_ = 0;
};

// The message the shell sends when the window's taskbar button exists.
UINT TaskbarButtonCreatedMessage();
