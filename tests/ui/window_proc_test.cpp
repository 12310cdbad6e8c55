// The details pane's rule, checked on a real main window made in this process: posted log lines
// go in whole and in order, and the pane sheds its oldest 100000 characters whenever it holds
// more than 400000 before a line is appended, however many lines arrive at once.
#include "services/messages.h"
#include "tests/ui/in_process_window.h"
#include "tests/ui/ui_driver.h"
#include "services/report.h"
#include "ui/controls.h"
#include "ui/job_reports.h"
#include "ui/look.h"
#include "ui/main_window.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

static void Pump(InProcessWindow& window) {
    PumpUntil([&] { return ReportsShown(window.State()); });
}

// What the pane holds after the lines, appended one at a time by the rule.
static std::wstring OneByOne(std::wstring pane, const std::vector<std::wstring>& lines) {
    for (const std::wstring& line : lines) {
        if (pane.size() > 400000) pane.erase(0, 100000);
        pane += line + L"\r\n";
    }
    return pane;
}

static std::wstring PaneText() {
    HWND pane = GetDlgItem(MainWindow, IDC_DETAILS_LOG);
    std::wstring text(size_t(GetWindowTextLengthW(pane)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(pane, text.data(), int(text.size()))));
    return text;
}

TEST(LogPane, ShedsItsOldestTextAsIfLineByLine) {
    InProcessWindow window;
    ASSERT_TRUE(window.Made());
    struct Case {
        const char* name;
        size_t before;
        std::vector<std::wstring> lines;
    };
    std::vector<std::wstring> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(L"line " + std::to_wstring(i) + std::wstring(size_t(i % 90), L'.'));
    const Case cases[] = {
        {"exactly at the limit keeps everything", 400000, {L"a"}},
        {"one over the limit sheds", 400001, {L"a"}},
        {"a batch that crosses the limit", 399990, {L"abcdefgh", L"abcdefgh", L"abcdefgh", L"abcdefgh"}},
        {"an empty pane", 0, {L"first", L"", L"third"}},
        {"many lines at once", 350000, many},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier log lines of 80 characters each (the pane wraps long lines, slowly).
        std::wstring before;
        for (size_t i = 0; i < c.before; ++i)
            before += i % 80 == 78 ? L'\r' : i % 80 == 79 ? L'\n' : wchar_t(L'a' + i % 26);
        SetWindowTextW(GetDlgItem(MainWindow, IDC_DETAILS_LOG), before.c_str());
        for (const std::wstring& line : c.lines)
            ASSERT_TRUE(PostMessageW(MainWindow, MsgLog, 0, LPARAM(new std::wstring(line))));
        Pump(window);
        std::wstring expected = OneByOne(before, c.lines);
        std::wstring actual = PaneText();
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_TRUE(actual == expected);
    }
}

static HWND Bar() {
    return GetDlgItem(MainWindow, IDC_PROGRESS);
}
static bool Marquee() {
    return (GetWindowLongW(Bar(), GWL_STYLE) & PBS_MARQUEE) != 0;
}

TEST(WorkerMessages, StatusAndProgressReachTheirControls) {
    InProcessWindow window;
    ASSERT_TRUE(window.Made());
    ASSERT_TRUE(PostMessageW(MainWindow, MsgStatus, 0, LPARAM(new std::wstring(L"Checking the tools"))));
    Pump(window);
    wchar_t status[64] = {};
    GetWindowTextW(GetDlgItem(MainWindow, IDC_STATUS), status, 64);
    EXPECT_STREQ(status, L"Checking the tools");
    struct Step {
        int percent;
        bool marquee;
        int position; // when not a marquee
    };
    const Step steps[] = {{40, false, 40}, {-1, true, 0}, {-1, true, 0},    {150, false, 100},
                          {0, false, 0},   {-1, true, 0}, {100, false, 100}};
    for (const Step& step : steps) {
        ASSERT_TRUE(PostMessageW(MainWindow, MsgProgress, WPARAM(INT_PTR(step.percent)), 0));
        Pump(window);
        EXPECT_EQ(Marquee(), step.marquee) << step.percent;
        if (!step.marquee) {
            EXPECT_EQ(SendMessageW(Bar(), PBM_GETPOS, 0, 0), step.position) << step.percent;
        }
    }
}

// How much of the bar's middle row, on the screen, is in the bar's colour: a full bar's blocks cover
// four fifths of it, a marquee's few blocks a tenth.
static double FilledShare() {
    Screenshot shot = TakeScreenshot("worker-messages-bar");
    RECT bar{};
    GetWindowRect(Bar(), &bar);
    int filled = 0;
    for (int x = bar.left + 1; x < bar.right - 1; ++x)
        filled += shot.At(x, (bar.top + bar.bottom) / 2) == ColorAccent;
    return double(filled) / double(bar.right - bar.left - 2);
}

// A full bar while the job goes on would say it is done: after a moment without a new figure it
// shows activity instead. A new figure in time keeps the bar, and a job that has ended keeps its
// full bar, which shows full however it was shown before.
TEST(WorkerMessages, AFullBarOfAJobThatGoesOnTurnsToActivity) {
    InProcessWindow window;
    ASSERT_TRUE(window.Made());
    ShowWindow(MainWindow, SW_SHOWNOACTIVATE);
    auto post = [&](int percent) {
        ASSERT_TRUE(PostMessageW(MainWindow, MsgProgress, WPARAM(INT_PTR(percent)), 0));
        Pump(window);
    };
    auto stillAfterTwoSeconds = [] { return !PumpUntil([] { return Marquee(); }, 2); };
    SetBusy(window.State(), true);
    post(100);
    EXPECT_FALSE(Marquee());
    EXPECT_TRUE(PumpUntil([] { return Marquee(); }, 10)) << "the full bar stayed";
    PumpUntil([] { return false; }, 1); // the marquee's frames painted
    // The job's end shows the full bar again, at the position the bar already had.
    SetBusy(window.State(), false);
    post(100);
    EXPECT_TRUE(stillAfterTwoSeconds()) << "a finished job's bar turned to activity";
    EXPECT_GT(FilledShare(), 0.6) << "the marquee's last frame stayed on the bar";
    SetBusy(window.State(), true);
    post(100);
    post(40);
    EXPECT_TRUE(stillAfterTwoSeconds());
    EXPECT_EQ(SendMessageW(Bar(), PBM_GETPOS, 0, 0), 40);
}
