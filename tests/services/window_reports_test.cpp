/*
 * Checks how ReportInbox passes reports from a job's thread to a window's thread. Add stores a
 * report and posts at most one wake-up until the window rests; TakeAll hands over what is stored,
 * and Rest succeeds only once nothing is waiting. WakeCounter stands in for the window by counting
 * the posted messages.
 */
#include "services/messages.h"
#include "services/window_reports.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

// A window of this thread that counts the wake-ups it gets.
struct WakeCounter {
    HWND window = nullptr;
    WakeCounter() {
        window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    }
    ~WakeCounter() { DestroyWindow(window); }
    int Wakes() {
        // Counted messages are removed, so each call gives the wake-ups since the last one. It
        // must run on the thread that created the window, since PeekMessageW sees only that
        // thread's queue.
        int wakes = 0;
        MSG message;
        while (PeekMessageW(&message, window, MsgReportsWaiting, MsgReportsWaiting, PM_REMOVE))
            ++wakes;
        return wakes;
    }
};

TEST(ReportInbox, OneWakeUpUntilTheWindowRestsAndReportsInOrder) {
    WakeCounter counter;
    ReportInbox inbox;
    std::thread job([&] {
        for (int i = 0; i < 50000; ++i)
            inbox.Add({MsgLog, 0, L"line " + std::to_wstring(i)}, counter.window);
        inbox.Add({MsgProgress, WPARAM(INT_PTR(-1)), {}}, counter.window);
        inbox.Add({MsgDone, 1, L"Done."}, counter.window);
    });
    job.join();
    EXPECT_EQ(counter.Wakes(), 1) << "the job woke the window once, however many reports it made";
    std::deque<WindowReport> taken;
    inbox.TakeAll(taken);
    // 50000 log lines, then the progress and done reports.
    ASSERT_EQ(taken.size(), 50002u);
    for (int i = 0; i < 50000; ++i)
        ASSERT_EQ(taken[size_t(i)].text, L"line " + std::to_wstring(i));
    EXPECT_EQ(int(INT_PTR(taken[50000].wParam)), -1);
    EXPECT_EQ(taken.back().message, MsgDone);
    EXPECT_EQ(taken.back().text, L"Done.");

    // A report that comes before the window rests needs no wake-up; after it rests, one again.
    inbox.Add({MsgStatus, 0, L"later"}, counter.window);
    EXPECT_EQ(counter.Wakes(), 0);
    // "later" is still waiting, so the window may not rest yet.
    EXPECT_FALSE(inbox.Rest());
    inbox.TakeAll(taken);
    EXPECT_TRUE(inbox.Rest());
    inbox.Add({MsgStatus, 0, L"again"}, counter.window);
    EXPECT_EQ(counter.Wakes(), 1);
}

TEST(ReportInbox, AWakeUpThatCannotBePostedIsTriedAgainByTheNextReport) {
    ReportInbox inbox;
    // A destroyed window's handle makes the post fail.
    HWND gone = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    inbox.Add({MsgLog, 0, L"one"}, gone);
    WakeCounter counter;
    inbox.Add({MsgLog, 0, L"two"}, counter.window);
    EXPECT_EQ(counter.Wakes(), 1);
    std::deque<WindowReport> taken;
    inbox.TakeAll(taken);
    EXPECT_EQ(taken.size(), 2u);
}
