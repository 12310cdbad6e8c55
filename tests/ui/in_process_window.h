#pragma once
// The real setup window made in the test's own process, for what only a caller inside it can do:
// post the job's reports, swap the signals, send messages with pointers (WM_DPICHANGED).
#include "ui/window_state.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <thread>

// A window with a state of its own, as window mode makes it, never shown unless a test shows it; it
// goes with the object.
class InProcessWindow {
  public:
    InProcessWindow();
    ~InProcessWindow();
    InProcessWindow(const InProcessWindow&) = delete;
    InProcessWindow& operator=(const InProcessWindow&) = delete;
    bool Made() const { return made_; }
    WindowState& State() { return state_; }

  private:
    WindowState state_;
    bool made_ = false;
};
// A pixel of the window's own painting (client coordinates), as PrintWindow and the themed buttons
// get it.
COLORREF PaintedPixel(int x, int y);
// Handles this thread's messages until the condition holds (false after the generous limit).
bool PumpUntil(const std::function<bool()>& condition, int seconds = 60);

// Presses a button of every message box of this process that shows up while it lives, and counts
// them (the test thread is inside the box's own loop meanwhile).
class BoxAnswerer {
  public:
    explicit BoxAnswerer(int button);
    ~BoxAnswerer();
    int Answered() const { return answered_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};
