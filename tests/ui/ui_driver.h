#pragma once
// Drives the real GravelornSetup.exe window the way a person does, on the X display of the run.
#include "tests/support/test_support.h"
#include "ui/layout.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The seconds a wait for a whole job from the window allows (an install, a flood of output): many
// times what one takes on a loaded machine, and well inside the time limit of the test's entry.
inline constexpr int JobLimit = 300;

// Polls until the condition holds; a failure once the generous limit has passed (a hang, not a
// pace), which tells what each setup window of the test showed then, with a screenshot.
testing::AssertionResult WaitUntil(const std::function<bool()>& condition, int seconds = 120);

// Runs a Linux program (xdotool, import) through the winelib bridge; returns its exit code.
int RunUnix(const std::vector<std::string>& args);
void MovePointer(int x, int y);
// The pointer rests outside the window, so that nothing is hot unless a test moves it there.
void PointerAway();
// Keys as xdotool names them ("Tab", "shift+Tab", "Return"), to the window that has the keyboard.
void PressKey(const char* key);

// The system shows keyboard cues only once the keyboard is used (Windows' default) while it lives.
class CuesOnlyWithTheKeyboard {
  public:
    CuesOnlyWithTheKeyboard() { Set(FALSE); }
    ~CuesOnlyWithTheKeyboard() { Set(TRUE); }

  private:
    static void Set(BOOL shown);
};

// The whole X screen, as `import -window root` takes it.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB
    COLORREF At(int x, int y) const;
    bool Opaque() const;
};
Screenshot LoadPng(const fs::path& file);
Screenshot TakeScreenshot(const std::string& name);
std::string HexColour(COLORREF colour);

class SetupWindow;
// Screenshots until the pixel (client coordinates) shows the colour: painting follows input a little
// later. `shot` is the last screenshot; a failure names the colour it showed and the file.
testing::AssertionResult ShowsColour(const SetupWindow& setup, int x, int y, COLORREF colour,
                                     const std::string& name, Screenshot& shot, int seconds = 60);

struct MessageBoxWindow {
    HWND box = nullptr;
    std::wstring text;
    bool Has(int buttonId) const;
    void Press(int buttonId) const;
    // Enter, as a person gives it: a click on the box's text gives the box the keyboard, then the key
    // answers with the box's default button.
    void PressEnter() const;
};

class SetupWindow {
  public:
    SetupWindow(const std::vector<std::wstring>& args = {}, const EnvironmentChanges& env = {},
                const fs::path& exe = SetupExe());
    ~SetupWindow();
    SetupWindow(const SetupWindow&) = delete;
    SetupWindow& operator=(const SetupWindow&) = delete;

    bool Started() const { return window_ != nullptr; }
    // At 96 DPI: how much taller than its design the window opened, as a label that takes a second
    // line in the system's font makes it (everything below that line moves down by it).
    int Growth() const { return growth_; }
    // The design's y at 96 DPI where the window's layout puts it: moved by the growth below its line.
    int Y(int designY) const { return designY >= GrowthLine ? designY + growth_ : designY; }
    HWND Window() const { return window_; }
    HWND Control(int id) const;
    std::wstring Text(int id) const;
    // The whole text of a control however long (the details pane).
    std::wstring LongText(int id) const;
    // The last line of a multi-line edit's text is in its view.
    bool ShowsLastLine(int id) const;
    bool Checked(int id) const;
    bool Enabled(int id) const;
    bool Visible(int id) const;
    SIZE ClientSize() const;
    RECT ClientRectOf(int id) const;
    POINT ClientToScreenPoint(int x, int y) const;
    // The pixel at client coordinates (x, y) of this window in a screenshot.
    COLORREF Pixel(const Screenshot& shot, int x, int y) const;

    void Click(int id) const;
    // A real click (or double-click) in the middle of the control, the pointer left there.
    void ClickWithPointer(int id, int clicks = 1) const;
    // The control that has the keyboard focus in the setup's window.
    HWND Focus() const;
    void SetText(int id, const std::wstring& text) const;
    void Close() const;
    // Waits for a state the window's job reaches, such as a status text. Fails at once when the
    // setup shows a message box that wasn't up when the wait began, or ends: then the state can't
    // come any more (a job that failed early would otherwise be waited for to the limit).
    testing::AssertionResult WaitForState(const std::function<bool()>& condition, int seconds = 120) const;
    // The next message box of this process; when none comes within the limit, or the setup ends
    // first, an empty one and a test failure that says what the window showed instead.
    MessageBoxWindow WaitForBox(int seconds = 120) const;
    // The message box this process shows now, if any.
    MessageBoxWindow CurrentBox() const;
    // A box of the setup other than `than`, wherever it lies on the screen.
    MessageBoxWindow OtherBox(HWND than) const;
    // A dialog of this process by its caption (the file dialogs); null and a test failure after the
    // limit.
    HWND WaitForDialog(const wchar_t* caption, int seconds = 120) const;
    bool BoxShown() const;
    // The text of the tip that shows once the pointer rests on the control, or empty after the limit.
    std::wstring TipOver(int id, int seconds = 30) const;
    testing::AssertionResult WaitForExit(DWORD& exitCode, int seconds = 120);
    bool Running() const { return child_.Running(); }
    DWORD ProcessId() const { return child_.Id(); }
    // What the window shows (status, buttons, the pane's last lines, its boxes), for a failure.
    std::string Describe() const;

  private:
    Child child_;
    HWND window_ = nullptr;
    int growth_ = 0;
};

inline constexpr wchar_t Caption[] = L"Gravelorn Ashvane Setup";

// Clicks the Install button (Cancel while a job runs) and answers the message box that follows (a
// check's question or the job's outcome) with `button`: the box's text. A missing box, or one
// without that button, fails the test and gives an empty text.
std::wstring ClickInstallAndAnswer(const SetupWindow& setup, int button = IDOK, int seconds = 120);
