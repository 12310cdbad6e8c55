#pragma once
#include "services/messages.h"

#include <string>

// What the job tells the user while it runs: in window mode posted to MainWindow, in console mode
// printed as log lines and "progress" lines.

// The setup window, which the job's posts go to; set once when the window is created.
extern HWND MainWindow;
void SetMainWindow(HWND window);

// Console mode: the status text shown after the figure of each progress line.
extern std::wstring CurrentStatus;
extern double LastProgress;
// The slice of the overall progress that the current stage owns.
extern double ProgressBase;
extern double ProgressSpan;
void SetProgressSlice(double base, double span);
// A new job's progress: nothing shown yet, no status and no slice.
void ResetProgress();

// A line for setup.log and the console or the details pane.
void Log(const std::wstring& line);
void PostToUi(UINT message, const std::wstring& text, WPARAM wParam);
void Stage(const std::wstring& title);
void ReportProgress(double fraction);
// A step's own percentage (0..100), or -1 when it cannot be measured.
void ReportStepProgress(int percent);
// Window mode only: the bar shows activity without a position.
void ShowUnmeasuredProgress();
// Window mode: hands the job's outcome to the window.
void PostDone(bool success, const std::wstring& message);

// The text of one progress line, for a fraction already mapped and clamped.
std::wstring ProgressLine(double overall, const std::wstring& status);
