#pragma once
#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// One report of the job for the window, as the message that stands for it: MsgLog (text: the
// line), MsgStatus (text), MsgProgress (wParam: percent, or -1), MsgDone (wParam: 1 on success;
// text: the job's last message; paths: those the message names).
struct WindowReport {
    WindowReport() = default;
    WindowReport(UINT message_, WPARAM wParam_, std::wstring text_ = {},
                 std::vector<std::wstring> paths_ = {})
        : message(message_), wParam(wParam_), text(std::move(text_)), paths(std::move(paths_)) {}
    UINT message = 0;
    WPARAM wParam = 0;
    std::wstring text;
    std::vector<std::wstring> paths;
};

// The job's reports on their way to the window, in the order they were made. The job adds to it
// under one lock and wakes the window with a single posted MsgReportsWaiting when the window was
// resting; the window takes the reports when it is ready. So a build of any speed never fills the
// window's queue (where posted messages come before input and painting), and the job never waits
// for the window.
class ReportInbox {
  public:
    // The job's side; `wake` is the window to post MsgReportsWaiting to (null: nobody is woken).
    void Add(WindowReport report, HWND wake);
    // Several at once, in their order, under one lock; `reports` is left empty.
    void AddAll(std::vector<WindowReport>& reports, HWND wake);
    // The window's side: every waiting report, moved to the end of `into`.
    void TakeAll(std::deque<WindowReport>& into);
    // The window has handled what it took, and the next report has to wake it. False when reports
    // came in the meantime: the window stays awake and takes them.
    bool Rest();
    bool Empty();

  private:
    std::mutex mutex_;
    std::vector<WindowReport> waiting_;
    bool awake_ = false;
};

// The one inbox of the setup window; written by the job's reporting functions (services/report.h)
// and read by the window.
extern ReportInbox WindowReports;
