// The window under a job's reports: a flood of build output never keeps it from input and painting,
// its outcome waits for what the user is asked, and what it shows fits the screen.
#include "services/text.h"
#include "tests/ui/ui_driver.h"
#include "tests/ui/window_job.h"
#include "tests/support/world.h"
#include "ui/actions.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/look.h"

#include <gtest/gtest.h>

// A build of two million lines at a real build's pace, faster than a pane could take them one by
// one; it would flood for a hundred seconds, and the tests act while it does.
static const std::wstring Flood = L"flood=2000000,flood-rate=20000";

static fs::path LogOf(const TempFolder& temp) {
    return temp / L"install" / L"setup.log";
}

static std::string LastLine(const fs::path& log) {
    std::vector<std::string> lines = SplitLines(ReadBytes(log));
    return lines.empty() ? std::string() : lines.back();
}

static void StartFlood(const SetupWindow& setup, const TempFolder& temp) {
    FillIn(setup, WorldDir() / L"disc.iso", temp / L"install");
    setup.Click(IDC_INSTALL);
    std::error_code error;
    ASSERT_TRUE(
        setup.WaitForState([&] { return fs::file_size(LogOf(temp), error) > 200000 && !error; }, JobLimit))
        << "the flood didn't start";
}

static bool OnScreen(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.left >= 0 && rect.top >= 0 && rect.right <= GetSystemMetrics(SM_CXSCREEN) &&
           rect.bottom <= GetSystemMetrics(SM_CYSCREEN);
}

// Two looks at the pane a moment apart differ: the window paints the lines as they come.
static bool PaneRepaints(const SetupWindow& setup) {
    RECT pane = setup.ClientRectOf(IDC_DETAILS_LOG);
    Screenshot before = TakeScreenshot("reports-pane-a");
    Sleep(300);
    Screenshot after = TakeScreenshot("reports-pane-b");
    for (int y = pane.top + 2; y < pane.bottom - 2; y += 2)
        for (int x = pane.left + 2; x < pane.right - 20; x += 2)
            if (setup.Pixel(before, x, y) != setup.Pixel(after, x, y)) return true;
    return false;
}

TEST(JobReports, AFloodOfOutputNeverKeepsInputAndPaintingWaiting) {
    TempFolder temp(L"reports-flood");
    MovePointer(2, 2);
    SetupWindow setup({}, InstallEnvironment(temp, Flood));
    ASSERT_TRUE(setup.Started());
    StartFlood(setup, temp);
    // A real click opens the pane, which keeps showing new lines.
    setup.ClickWithPointer(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }, 30));
    EXPECT_TRUE(WaitUntil([&] { return PaneRepaints(setup); }, 30));
    // The Cancel button lights up under the pointer, and a click on it cancels. The pointer moves a
    // pixel between looks, as a hand on the mouse does: Wine can lose the button's hover when the
    // pointer arrives just as the pane is hidden for a moment to take text.
    POINT cancel = setup.ClientToScreenPoint(579, setup.Y(373));
    MovePointer(cancel.x, cancel.y);
    GradientLook hot = PrimaryButtonLook({.hot = true});
    int looks = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Screenshot shot = TakeScreenshot("reports-hot");
            if (setup.Pixel(shot, 535, setup.Y(360)) == GradientRow(hot.top, hot.bottom, 1, 28)) return true;
            MovePointer(cancel.x + (++looks % 2), cancel.y);
            return false;
        },
        30));
    RunUnix({"xdotool", "click", "1"});
    MessageBoxWindow question = setup.WaitForBox(60);
    ASSERT_EQ(question.text, StopInstallQuestion());
    question.Press(IDYES);
    MessageBoxWindow box = setup.WaitForBox(60);
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(box.text, CancelledBoxText());
    EXPECT_EQ(LastLine(LogOf(temp)), "Cancelled.\r");
    EXPECT_EQ(ReadBytes(LogOf(temp)).find("flood line 1999999\r\n"), std::string::npos)
        << "the cancel came only after the flood";
    box.Press(IDOK);
}

TEST(JobReports, ClosingDuringAFloodEndsTheJobAndTheWindow) {
    TempFolder temp(L"reports-flood-close");
    MovePointer(2, 2);
    SetupWindow setup({}, InstallEnvironment(temp, Flood));
    ASSERT_TRUE(setup.Started());
    StartFlood(setup, temp);
    // The keyboard goes to the window as a person gives it: a click on its background, then Alt+F4.
    POINT background = setup.ClientToScreenPoint(5, 200);
    MovePointer(background.x, background.y);
    RunUnix({"xdotool", "click", "1"});
    PressKey("alt+F4");
    MessageBoxWindow question = setup.WaitForBox(60);
    ASSERT_EQ(question.text, L"Setup is still running. Stop it?");
    question.Press(IDYES);
    DWORD code = 99;
    ASSERT_TRUE(setup.WaitForExit(code, 60)) << "closing waited for ever";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(LastLine(LogOf(temp)), "Cancelled.\r");
}

TEST(JobReports, ADoubleClickOnInstallStartsWithoutCancelling) {
    TempFolder temp(L"reports-double-click");
    SetupWindow setup({}, InstallEnvironment(temp, L"slow"));
    ASSERT_TRUE(setup.Started());
    FillIn(setup, WorldDir() / L"disc.iso", temp / L"install");
    setup.ClickWithPointer(IDC_INSTALL, 2);
    ASSERT_TRUE(setup.WaitForState([&] { return setup.Text(IDC_STATUS) == L"Compiling (slow)"; }, JobLimit));
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"Cancel");
    EXPECT_FALSE(setup.BoxShown());
    EXPECT_EQ(ClickInstallAndAnswer(setup, IDYES), StopInstallQuestion());
    MessageBoxWindow outcome = setup.WaitForBox();
    EXPECT_EQ(outcome.text, CancelledBoxText());
    outcome.Press(IDOK);
}

// Cancel's question is open while the job comes to its end: the outcome waits for the answer, and
// a Yes then cancels nothing, so that a finished install is never reported as cancelled.
TEST(JobReports, ACancelAnsweredAfterTheJobEndedLeavesItsOutcome) {
    TempFolder temp(L"reports-cancel-late");
    // A build of about five seconds: long enough to ask while it runs.
    SetupWindow setup({}, InstallEnvironment(temp, L"flood=25000,flood-rate=5000"));
    ASSERT_TRUE(setup.Started());
    FillIn(setup, WorldDir() / L"disc.iso", temp / L"install");
    setup.Click(IDC_SHORTCUT);
    ASSERT_TRUE(WaitUntil([&] { return !setup.Checked(IDC_SHORTCUT); }));
    setup.Click(IDC_INSTALL);
    // The flood comes while this is the status.
    ASSERT_TRUE(setup.WaitForState([&] { return setup.Text(IDC_STATUS) == L"Generating recompiled code"; },
                                   JobLimit));
    setup.Click(IDC_INSTALL);
    MessageBoxWindow question = setup.WaitForBox();
    ASSERT_EQ(question.text, StopInstallQuestion());
    const std::string done = "Done. Start the game with the launcher.";
    ASSERT_TRUE(WaitUntil([&] { return LastLine(LogOf(temp)) == done + "\r"; }, JobLimit))
        << LastLine(LogOf(temp));
    Sleep(500);
    EXPECT_EQ(setup.CurrentBox().box, question.box) << "only the question is open";
    question.Press(IDYES);
    MessageBoxWindow outcome = setup.WaitForBox();
    ASSERT_NE(outcome.box, nullptr);
    EXPECT_EQ(outcome.text, FromUtf8(done));
    EXPECT_EQ(setup.Text(IDC_STATUS), FromUtf8(done));
    EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Update");
    outcome.Press(IDOK);
}

// The job ends (its build is killed) while "Stop it?" is open: no second box on top of it. No shows
// the outcome afterwards; Yes just closes the window.
TEST(JobReports, TheOutcomeWaitsWhileTheCloseQuestionIsOpen) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "Yes" : "No");
        TempFolder temp(stop ? L"reports-question-yes" : L"reports-question-no");
        SetupWindow setup({}, InstallEnvironment(temp, L"slow"));
        ASSERT_TRUE(setup.Started());
        StartSlowBuild(setup, temp);
        setup.Close();
        MessageBoxWindow question = setup.WaitForBox();
        ASSERT_EQ(question.text, L"Setup is still running. Stop it?");
        for (const std::string& pid : BuildPids(temp))
            RunUnix({"kill", "-9", pid});
        ASSERT_TRUE(WaitUntil([&] { return LastLine(LogOf(temp)).rfind("The build failed.", 0) == 0; }, 60))
            << LastLine(LogOf(temp));
        Sleep(500);
        EXPECT_EQ(setup.CurrentBox().box, question.box) << "only the question is open";
        EXPECT_EQ(setup.Text(IDC_STATUS), L"Compiling (slow)");
        question.Press(stop ? IDYES : IDNO);
        if (stop) {
            DWORD code = 99;
            ASSERT_TRUE(setup.WaitForExit(code, 60));
            EXPECT_EQ(code, 0u);
            continue;
        }
        MessageBoxWindow outcome = setup.WaitForBox();
        ASSERT_NE(outcome.box, nullptr);
        EXPECT_EQ(outcome.text.rfind(L"The build failed.", 0), 0u) << ToUtf8(outcome.text);
        EXPECT_EQ(setup.Text(IDC_INSTALL), L"&Install");
        outcome.Press(IDOK);
    }
}

TEST(JobReports, AFailureWhileMinimisedOpensThePaneOfTheRestoredWindow) {
    TempFolder temp(L"reports-minimised");
    WriteBytes(temp / L"not-a-folder", "x");
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_FOLDER_PATH, (temp / L"not-a-folder").wstring());
    PostMessageW(setup.Window(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(setup.Window()) != FALSE; }, 30));
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox();
    ASSERT_NE(box.box, nullptr);
    EXPECT_EQ(setup.Text(IDC_DETAILS_TOGGLE), L"Hide details");
    box.Press(IDOK);
    PostMessageW(setup.Window(), WM_SYSCOMMAND, SC_RESTORE, 0);
    // Restored once it has its size again (Wine clears the minimised state first).
    ASSERT_TRUE(WaitUntil([&] { return !IsIconic(setup.Window()) && setup.ClientSize().cx > 0; }, 30));
    EXPECT_EQ(setup.ClientSize().cx, 640);
    EXPECT_EQ(setup.ClientSize().cy, setup.Y(660));
    EXPECT_TRUE(setup.Visible(IDC_DETAILS_LOG));
    RECT pane = setup.ClientRectOf(IDC_DETAILS_LOG);
    EXPECT_LE(pane.bottom, setup.ClientSize().cy) << "the pane lies inside the window";
}

TEST(JobReports, BoxesWithLongPathsFitTheScreen) {
    TempFolder temp(L"reports-long-path");
    WriteBytes(temp / L"disc.iso", "iso");
    // On a drive that doesn't exist, so that nothing of it is made.
    ASSERT_EQ(GetDriveTypeW(L"Q:\\"), UINT(DRIVE_NO_ROOT_DIR));
    std::wstring deep = L"Q:";
    while (deep.size() < 10000)
        deep += L"\\" + std::wstring(40, L'd');
    {
        // The job's own failure: the box fits, the pane and the status line keep the whole message.
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        setup.SetText(IDC_SOURCE_PATH, (temp / L"disc.iso").wstring());
        setup.SetText(IDC_FOLDER_PATH, deep);
        setup.Click(IDC_INSTALL);
        MessageBoxWindow box = setup.WaitForBox();
        ASSERT_NE(box.box, nullptr);
        EXPECT_TRUE(OnScreen(box.box));
        std::vector<std::wstring> lines = PaneLines(setup);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(box.text, lines.back());
        EXPECT_EQ(setup.Text(IDC_STATUS), lines.back().substr(0, 4095));
        box.Press(IDOK);
    }
    // The window's own question names the disc image.
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    setup.SetText(IDC_SOURCE_PATH, deep + L"\\disc.iso");
    setup.Click(IDC_DELETE_ISO);
    ASSERT_TRUE(WaitUntil([&] { return setup.Checked(IDC_DELETE_ISO); }));
    setup.Click(IDC_INSTALL);
    MessageBoxWindow question = setup.WaitForBox();
    ASSERT_NE(question.box, nullptr);
    EXPECT_TRUE(OnScreen(question.box));
    std::wstring shown = question.text.substr(0, question.text.find(L"\n\nThe game"));
    EXPECT_EQ(shown.rfind(L"Delete the disc image when it's been extracted?\n\nQ:\\...\\", 0), 0u)
        << ToUtf8(shown);
    EXPECT_EQ(shown.substr(shown.size() - 9), L"\\disc.iso");
    EXPECT_LE(shown.size(), 49 + 100u);
    question.Press(IDNO);
}

// Drive S: is a small volume (tests/small_volume.sh); without it the test has nothing to ask about.
static bool SmallVolume() {
    ULARGE_INTEGER total{};
    return GetDiskFreeSpaceExW(L"S:\\", nullptr, &total, nullptr) && total.QuadPart < 8ull << 30;
}

// The question names the drive and its figures, and Enter answers No; closing while it is open asks,
// then answers it.
TEST(JobReports, TheDiskSpaceQuestionShowsItsStatusAndClosingAnswersIt) {
    if (!SmallVolume()) GTEST_SKIP() << "no small volume as drive S:";
    TempFolder temp(L"reports-disk-space");
    WriteMarkedImage(temp / L"disc.iso");
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "answered");
        SetupWindow setup;
        ASSERT_TRUE(setup.Started());
        setup.SetText(IDC_SOURCE_PATH, (temp / L"disc.iso").wstring());
        setup.SetText(IDC_FOLDER_PATH, close ? L"S:\\ui-space-closed" : L"S:\\ui-space");
        setup.Click(IDC_INSTALL);
        MessageBoxWindow question = setup.WaitForBox();
        ASSERT_NE(question.box, nullptr);
        ULARGE_INTEGER free{};
        ASSERT_TRUE(GetDiskFreeSpaceExW(L"S:\\", &free, nullptr, nullptr));
        EXPECT_EQ(question.text,
                  L"The drive S: has " + FormatSize(free.QuadPart) +
                      L" free; about 8.0 GB is needed. Choose a folder on another drive, or free up "
                      L"space on S:.\n\nContinue anyway?");
        EXPECT_TRUE(WaitUntil([&] { return setup.Text(IDC_STATUS) == L"Checking disk space..."; }, 30));
        if (!close) {
            question.PressEnter();
            MessageBoxWindow outcome = setup.WaitForBox();
            EXPECT_EQ(outcome.text, L"Not enough disk space.\n\nSetup's log: S:\\ui-space\\setup.log");
            outcome.Press(IDOK);
            continue;
        }
        // Closing while the job's own question is open: asked, then the job's question is answered.
        setup.Close();
        MessageBoxWindow stop;
        ASSERT_TRUE(WaitUntil([&] {
            stop = setup.OtherBox(question.box);
            return stop.box != nullptr;
        }));
        EXPECT_EQ(stop.text, L"Setup is still running. Stop it?");
        stop.Press(IDYES);
        DWORD code = 99;
        ASSERT_TRUE(setup.WaitForExit(code, 60)) << "closing waited for the question";
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(LastLine(fs::path(L"S:\\ui-space-closed") / L"setup.log"), "Cancelled.\r");
    }
}

TEST(DetailsPane, TheOpenWindowNeverLeavesTheWorkArea) {
    SetupWindow setup;
    ASSERT_TRUE(setup.Started());
    RECT before{};
    GetWindowRect(setup.Window(), &before);
    // Near the bottom of the screen, the pane gets shorter instead of going off it.
    int top = GetSystemMetrics(SM_CYSCREEN) - (before.bottom - before.top) - 100;
    SetWindowPos(setup.Window(), nullptr, before.left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    setup.Click(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }));
    RECT open{};
    GetWindowRect(setup.Window(), &open);
    EXPECT_EQ(open.top, top);
    EXPECT_EQ(open.bottom, GetSystemMetrics(SM_CYSCREEN));
    RECT pane = setup.ClientRectOf(IDC_DETAILS_LOG);
    EXPECT_EQ(pane.top, setup.Y(422));
    EXPECT_EQ(pane.bottom, setup.ClientSize().cy - 10);
    EXPECT_LT(pane.bottom - pane.top, 228);
    // At the very bottom even a short pane doesn't fit: the window moves up.
    setup.Click(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Show details"; }));
    SetWindowPos(setup.Window(), nullptr, before.left,
                 GetSystemMetrics(SM_CYSCREEN) - (before.bottom - before.top), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    setup.Click(IDC_DETAILS_TOGGLE);
    ASSERT_TRUE(WaitUntil([&] { return setup.Text(IDC_DETAILS_TOGGLE) == L"Hide details"; }));
    GetWindowRect(setup.Window(), &open);
    EXPECT_EQ(open.bottom, GetSystemMetrics(SM_CYSCREEN));
    pane = setup.ClientRectOf(IDC_DETAILS_LOG);
    EXPECT_EQ(pane.bottom - pane.top, 60);
}
