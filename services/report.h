#pragma once
#include "services/failed.h"
#include "services/messages.h"
#include "services/window_reports.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// What a ReportBatch gathers. One who batches again and again (a child's reader, a read at a time)
// keeps one, so that each batch reuses the memory of the last.
struct ReportBuffers {
    std::string file;
    std::string console;
    std::vector<WindowReport> window;
};

// While one lives on a thread, everything that thread reports (log lines, progress lines in their
// place between them, statuses, the window's reports) is gathered in order and goes out when it
// ends: to setup.log in one append, to the console in one write and into the window's inbox at
// once. A child's output is reported so, one read of its pipe at a time. One made while another
// lives on the thread adds to the outer one.
class ReportBatch {
  public:
    ReportBatch();
    // Gathers into `buffers`, which are empty again once the batch has gone out.
    explicit ReportBatch(ReportBuffers& buffers);
    ~ReportBatch();
    ReportBatch(const ReportBatch&) = delete;
    ReportBatch& operator=(const ReportBatch&) = delete;

    // Logs a child's output line the way Log does, checked once and kept as UTF-8 for setup.log
    // and the console (only the window's copy becomes UTF-16).
    void LogChildLine(std::string_view bytes);

  private:
    std::unique_ptr<ReportBuffers> own_;
    ReportBuffers* batch_ = nullptr; // what this batch sends out; null while an outer batch takes the reports
    ReportBuffers* into_ = nullptr;  // where the reports go: batch_, or the outer batch's buffers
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
