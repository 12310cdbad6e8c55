/*
 * Carries reports from the adding thread to the reading one under one mutex; awake_ is set by the
 * add that posts the wake-up and cleared by Rest or by a failed post.
 */
#include "services/window_reports.h"

#include "services/messages.h"

ReportInbox WindowReports;

void ReportInbox::Add(WindowReport report, HWND wake) {
    std::vector<WindowReport> one;
    one.push_back(std::move(report));
    AddAll(one, wake);
}

void ReportInbox::AddAll(std::vector<WindowReport>& reports, HWND wake) {
    bool post = false;
    {
        std::lock_guard lock(mutex_);
        if (waiting_.empty())
            waiting_.swap(reports);
        else
            for (WindowReport& report : reports)
                waiting_.push_back(std::move(report));
        reports.clear();
        // Decided under the lock, so two adders can't both post; the post itself waits until the
        // lock is released.
        post = !awake_ && wake != nullptr;
        if (post) awake_ = true;
    }
    if (!post || PostMessageW(wake, MsgReportsWaiting, 0, 0)) return;
    // A window that can't be woken now is woken by the next report (or finds them on its own).
    std::lock_guard lock(mutex_);
    awake_ = false;
}

void ReportInbox::TakeAll(std::deque<WindowReport>& into) {
    std::lock_guard lock(mutex_);
    for (WindowReport& report : waiting_)
        into.push_back(std::move(report));
    waiting_.clear();
}

bool ReportInbox::Rest() {
    std::lock_guard lock(mutex_);
    // Checked under the same lock that clears the flag, so a report added in between can't go
    // unannounced.
    if (!waiting_.empty()) return false;
    awake_ = false;
    return true;
}

bool ReportInbox::Empty() {
    std::lock_guard lock(mutex_);
    return waiting_.empty();
}
