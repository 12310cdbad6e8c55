#pragma once
#include <windows.h>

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

// The platform's signals, or the ones a test put in their place (null puts the platform's back).
JobSignals& Signals();
void UseSignals(JobSignals* signals);

// The window's side: each change reaches the signals once.
void ShowTaskbarProgress(TaskbarState state, int percent);
// The taskbar button was made again (Explorer restarted): it gets the last state again.
void RepeatTaskbarProgress();
// The window is gone: the taskbar object goes with the thread's apartment.
void ReleaseTaskbar();
// The message the shell sends when the window's taskbar button exists.
UINT TaskbarButtonCreatedMessage();
