#pragma once
#include "services/failed.h"
#include "services/messages.h"

#include <memory>
#include <string>
#include <string_view>

// What the job tells the user while it runs: in window mode handed to MainWindow through
// WindowReports (services/window_reports.h), in console mode printed as log lines and "progress"
// lines.

// The setup window, which the job's reports go to; set once when the window is created.
extern HWND MainWindow;
void SetMainWindow(HWND window);

// Console mode's progress (the status after each line's figure, the last figure and line printed,
// and the slice of the overall progress that the current stage owns) is this file's own; it changes
// only through the functions here. A figure never goes down, reaches 1 only in "progress 1 Built"
// (written by the job itself), and no progress line repeats the one before it.
void SetProgressSlice(double base, double span);
// A new job's progress: nothing shown yet, no status and no slice.
void ResetProgress();

// One log line: setup.log, then the window's details pane or the console. Control characters other
// than tab and line feed become U+FFFD; on the console a line that would begin with "progress "
// gets one leading space, so that only the setup itself ever writes a progress line there.
void Log(const std::wstring& line);

// Logs a child's output lines the way Log does, each checked once and kept as UTF-8 for setup.log
// and the console (only the window's copy becomes UTF-16). Its buffers serve every line.
class ChildLineLog {
  public:
    void Write(std::string_view bytes);

  private:
    std::string line_;
    std::string shifted_;
};

// While one lives on a thread, everything that thread reports (log lines, progress lines in their
// place between them, statuses, the window's reports) is gathered in order and goes out when it
// ends: to setup.log in one append, to the console in one write and into the window's inbox at
// once. A child's output is reported so, one read of its pipe at a time. One made while another
// lives on the thread adds to the outer one.
class ReportBatch {
  public:
    ReportBatch();
    ~ReportBatch();
    ReportBatch(const ReportBatch&) = delete;
    ReportBatch& operator=(const ReportBatch&) = delete;

  private:
    std::unique_ptr<struct ReportBatchBuffers> batch_;
};

// Each of these may be called from any of the job's threads; every report reaches setup.log, the
// console and the window in one order.
void PostToUi(UINT message, const std::wstring& text, WPARAM wParam);
void Stage(const std::wstring& title);
void ReportProgress(double fraction);
// A step's own percentage (0..100), or -1 when it cannot be measured.
void ReportStepProgress(int percent);
// The same for a step that maps its percentage onto the stage itself: the window's bar shows the
// percentage, the console's figure the stage's fraction.
void ReportStepProgress(int percent, double stageFraction);
// The same, and then the status that goes with it, as one report.
void ReportStep(int percent, const std::wstring& status);
// Window mode only: the bar shows activity without a position.
void ShowUnmeasuredProgress();
// Window mode: hands the job's outcome to the window, with the paths its message names.
void PostDone(bool success, const UserMessage& message);

// The text of one progress line, for a fraction already mapped and clamped.
std::wstring ProgressLine(double overall, const std::wstring& status);
// The bytes one log line adds to the console, line feed included.
std::string LogConsoleBytes(const std::wstring& line);
