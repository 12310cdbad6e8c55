/*
 * Starts the setup program as a child process, finds its window by process, class and caption, and
 * drives it from outside. Clicks and text go in as window messages, while real pointer and key
 * input goes through RunUnix to xdotool. Each SetupWindow enters itself in a list shared by the
 * process and leaves it when destroyed; a failed wait walks that list to tell what was on the
 * screen. The waits rest on Poll, since the setup answers in its own time. Screenshots are taken
 * of the whole screen, so client coordinates are turned into screen coordinates before a pixel is
 * read.
 */
#include "tests/ui/ui_driver.h"

#include "app/play.h"
#include "services/text.h"
#include "ui/controls.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdint>

using Microsoft::WRL::ComPtr;

// Every 50 ms until the condition holds or the limit has passed, looking once more at the end.
static bool Poll(const std::function<bool()>& condition, int seconds) {
    // The end is fixed before the first look. With 0 seconds the loop body doesn't run and the
    // condition is looked at just once, below.
    for (ULONGLONG until = GetTickCount64() + ULONGLONG(seconds) * 1000; GetTickCount64() < until; Sleep(50))
        if (condition()) return true;
    // Covers a state that came during the last sleep. Conditions that store what they found in
    // captured variables leave the result of their last look there.
    return condition();
}

// The setup windows of the running test, for the account a failed wait gives of what they showed.
static std::vector<const SetupWindow*>& LiveWindows() {
    // The pointers aren't owned. They stay valid because a SetupWindow can't be copied or moved
    // and takes itself out in its destructor.
    static std::vector<const SetupWindow*> windows;
    return windows;
}

// What each setup window of the test shows now, and a screenshot of the whole screen.
static std::string WhatTheWindowsShow() {
    std::string seen;
    for (const SetupWindow* setup : LiveWindows())
        seen += "\n" + setup->Describe();
    if (LiveWindows().empty()) seen += "\n(no setup window)";
    // Counts over the whole process, so two failures in one test get files of their own: the first
    // failure of a run, in test A.B, is named failed-A.B-1.
    static int shots = 0;
    // Null when no test is running, in which case the name goes without the test's part.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "failed-" + (test ? std::string(test->test_suite_name()) + "." + test->name() : "") +
                       "-" + std::to_string(++shots);
    // Names of parameterised tests contain slashes, which would be taken for folders in the file's
    // path.
    std::replace(name.begin(), name.end(), '/', '_');
    // A width of 0 is how a failed screenshot shows; the account then names no file.
    if (TakeScreenshot(name).width > 0)
        seen += "\nthe screen then: " + std::string(GRAVELORN_BUILD_DIR) + "/ui-shots/" + name + ".png";
    return seen;
}

// The result has to be asserted by the caller; nothing is recorded as a failure here. The windows
// are described only after the limit, so the account may show a state that came too late.
testing::AssertionResult WaitUntil(const std::function<bool()>& condition, int seconds) {
    if (Poll(condition, seconds)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not so within " << seconds << " s; then" << WhatTheWindowsShow();
}

static std::wstring BridgeExe() {
    return (BuildDir() / L"ui-bridge" / L"bin" / L"unixrun.exe").wstring();
}

// Each argument is quoted by itself, so one with spaces reaches the program whole. The bridge
// gives 127 when the program can't be started and 128 when it didn't exit normally.
int RunUnix(const std::vector<std::string>& args) {
    std::wstring commandLine = QuoteArgument(BridgeExe());
    for (const std::string& arg : args)
        commandLine += L" " + QuoteArgument(FromUtf8(arg));
    return int(RunProgram(commandLine).exitCode);
}

void MovePointer(int x, int y) {
    RunUnix({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

// A point by the screen's top left corner; it serves only while no window under test covers that
// corner.
void PointerAway() {
    MovePointer(2, 2);
}

void PressKey(const char* key) {
    RunUnix({"xdotool", "key", key});
}

// This setting is passed in the pointer argument itself, not through an address, hence the cast.
// It is written to the user's profile, so it outlasts the call and stays until the destructor sets
// TRUE.
void CuesOnlyWithTheKeyboard::Set(BOOL shown) {
    SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(INT_PTR(shown)),
                          SPIF_UPDATEINIFILE);
}

// CLR_INVALID equals no colour made by RGB, whose top byte is 0, so a comparison with a point
// outside the picture fails. An empty screenshot gives it for every point.
COLORREF Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    std::uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
    // The two formats hold red and blue in opposite order: the pixel 0xFF112233 becomes the
    // COLORREF 0x00332211.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Screenshot::Opaque() const {
    for (std::uint32_t p : pixels)
        if ((p >> 24) != 0xFF) return false;
    // A picture that failed to load has no pixels and must not pass for an opaque one.
    return !pixels.empty();
}

Screenshot LoadPng(const fs::path& file) {
    // Declared first so that it is destroyed last, after the ComPtr objects below have released
    // what they hold.
    ComApartment com;
    Screenshot shot;
    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    // Each step needs the object made by the one before, and the chain stops at the first failure.
    // Converting to 32-bit BGRA gives a single layout whatever the file holds: the bytes B, G, R,
    // A read as a little-endian number are 0xAARRGGBB.
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&factory))) ||
        FAILED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0, WICBitmapPaletteTypeCustom)))
        return shot;
    UINT width = 0, height = 0;
    converter->GetSize(&width, &height);
    shot.pixels.resize(size_t(width) * height);
    // Rows follow each other without padding, 4 bytes a pixel: a picture 100 wide has a stride of
    // 400, which is what At counts on.
    if (FAILED(converter->CopyPixels(nullptr, width * 4, UINT(shot.pixels.size() * 4),
                                     reinterpret_cast<BYTE*>(shot.pixels.data()))))
        return {};
    // Set only after the copy has succeeded, so that a failed load keeps the width 0 that callers
    // test for.
    shot.width = int(width);
    shot.height = int(height);
    return shot;
}

// The same file is named twice: by its Unix path for import, which writes it, and by a path from
// BuildDir for reading it back. A second shot of the same name replaces the first.
Screenshot TakeScreenshot(const std::string& name) {
    fs::create_directories(BuildDir() / L"ui-shots");
    std::string unixFile = std::string(GRAVELORN_BUILD_DIR) + "/ui-shots/" + name + ".png";
    if (RunUnix({"import", "-window", "root", unixFile}) != 0) return {};
    return LoadPng(BuildDir() / L"ui-shots" / FromUtf8(name + ".png"));
}

testing::AssertionResult ShowsColour(const SetupWindow& setup, int x, int y, COLORREF colour,
                                     const std::string& name, Screenshot& shot, int seconds) {
    if (Poll(
            [&] {
                // Each try writes over the file of the one before, so the file and the caller's
                // shot both end as the last picture looked at.
                shot = TakeScreenshot(name);
                // The match is exact, with no tolerance, so the point should lie on a plain area
                // and not on the smoothed edge of a letter.
                return setup.Pixel(shot, x, y) == colour;
            },
            seconds))
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << x << ", " << y << ") showed " << HexColour(setup.Pixel(shot, x, y)) << ", not "
           << HexColour(colour) << ", for " << seconds << " s; the last screenshot: " << GRAVELORN_BUILD_DIR
           << "/ui-shots/" << name << ".png\n"
           << setup.Describe();
}

// Red comes first, as in web colours: RGB(0x1E, 0x90, 0xFF) gives #1E90FF.
std::string HexColour(COLORREF colour) {
    char text[16];
    snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

bool MessageBoxWindow::Has(int buttonId) const {
    HWND button = GetDlgItem(box, buttonId);
    return button && IsWindowVisible(button);
}

// The click is posted, so this thread is free to wait while the box handles it. The wait ends when
// the window no longer exists, so a caller may look for the next box right after.
void MessageBoxWindow::Press(int buttonId) const {
    PostMessageW(GetDlgItem(box, buttonId), BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the box stayed open";
}

// Real keys go where the X server's focus is. The tests' display has no window manager, so a click
// moves no X focus, and Wine's own request for it carries an estimated time that the server may
// take for a stale one: Enter then went to the window the box had disabled. The box gets the X
// focus as a click-to-focus manager would give it.
void MessageBoxWindow::PressEnter() const {
    // 0xFFFF is the id of the control that holds a message box's text, the same one CurrentBox
    // reads.
    RECT text{};
    GetWindowRect(GetDlgItem(box, 0xFFFF), &text);
    MovePointer((text.left + text.right) / 2, (text.top + text.bottom) / 2);
    RunUnix({"xdotool", "click", "1"});
    // The property holds the X window's id. Where it isn't set GetPropW gives null and the step is
    // left out.
    if (auto window = reinterpret_cast<std::uintptr_t>(GetPropW(box, L"__wine_x11_whole_window")))
        RunUnix({"xdotool", "windowfocus", std::to_string(window)});
    PressKey("Return");
    // Poll rather than WaitUntil, because the failure below adds where the keyboard was.
    if (Poll([&] { return !IsWindow(box); }, 60)) return;
    HWND foreground = GetForegroundWindow();
    wchar_t name[64] = {};
    GetClassNameW(foreground, name, 64);
    GUITHREADINFO thread{};
    // GetGUIThreadInfo fails unless the size is set beforehand.
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &thread);
    ADD_FAILURE() << "Enter left the box open; the foreground window was "
                  << (foreground == box ? std::string("the box") : ToUtf8(name))
                  << ", the focus of its thread " << GetDlgCtrlID(thread.hwndFocus) << "; then"
                  << WhatTheWindowsShow();
}

// The message is sent because GetWindowTextW doesn't fetch the text of a control in another
// process. Text beyond 4095 characters is cut, and a window that doesn't answer in time gives an
// empty text.
static std::wstring WindowText(HWND window, UINT milliseconds = 10000) {
    wchar_t text[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, LPARAM(text), SMTO_NORMAL, milliseconds, nullptr);
    return text;
}

// Carries the question and the answer through EnumWindows' single parameter. A null caption
// matches any; without `all` the search ends at the first match.
struct Search {
    DWORD processId;
    const wchar_t* className;
    const wchar_t* caption;
    std::vector<HWND> found;
    bool all = false;
};

static BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner != search->processId || wcscmp(name, search->className) != 0 || !IsWindowVisible(window))
        return TRUE;
    // Asked last, since it waits on the other process: only visible windows of the right process
    // and class get the message.
    if (search->caption && WindowText(window) != search->caption) return TRUE;
    search->found.push_back(window);
    // FALSE ends the enumeration, so a search for one window stops here and a search for all goes
    // on.
    return search->all;
}

// EnumWindows goes through top-level windows from the top of the screen down, so of several
// matches this is the uppermost. Its return value says nothing here, as it is also FALSE when the
// callback stops it.
static HWND FindProcessWindow(DWORD processId, const wchar_t* className, const wchar_t* caption) {
    Search search{processId, className, caption, {}};
    EnumWindows(MatchWindow, LPARAM(&search));
    return search.found.empty() ? nullptr : search.found.front();
}

// The visible windows of that class the process has, in the order of the screen (the top first).
static std::vector<HWND> ProcessWindows(DWORD processId, const wchar_t* className, const wchar_t* caption) {
    Search search{processId, className, caption, {}, true};
    EnumWindows(MatchWindow, LPARAM(&search));
    return search.found;
}

static std::wstring LongWindowText(HWND window, UINT milliseconds) {
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, milliseconds, &length);
    // One more than the length, for the terminating null. For the text "ab" the length is 2, the
    // buffer 3 and the count copied 2, so the resize below drops the null again.
    std::wstring text(size_t(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()), SMTO_NORMAL,
                        milliseconds, &copied);
    // Follows what was really copied: a text that got shorter between the two messages leaves no
    // padding, and one that got longer is cut at the length first asked. No answer in time gives
    // an empty text.
    text.resize(size_t(copied));
    return text;
}

// The limit counts UTF-16 units and leaves out the dots: of 301 units, 300 are kept and "..." is
// added.
static std::string Clipped(const std::wstring& text, size_t most = 300) {
    return ToUtf8(text.size() > most ? text.substr(0, most) + L"..." : text);
}

static std::wstring CommandLine(const fs::path& exe, const std::vector<std::wstring>& args) {
    std::wstring commandLine = QuoteArgument(exe.wstring());
    for (const std::wstring& arg : args)
        commandLine += L" " + QuoteArgument(arg);
    return commandLine;
}

// The child starts before the body runs, and the object enters the list even when the start
// failed, so that a later failure can say so. A missing window is no test failure here; tests ask
// Started().
SetupWindow::SetupWindow(const std::vector<std::wstring>& args, const EnvironmentChanges& env,
                         const fs::path& exe)
    : child_(CommandLine(exe, args), {.environment = env, .piped = false}) {
    LiveWindows().push_back(this);
    if (!child_.Started()) return;
    // A setup that is to end without a window (a snapshot, say) ends this wait as well.
    Poll(
        [&] {
            window_ = FindProcessWindow(child_.Id(), L"GravelornSetup", Caption);
            return window_ != nullptr || !Running();
        },
        120);
    // 422 is the client height of the design at 96 DPI. A window that opens 438 high has grown by
    // 16, and Y() then moves every position from GrowthLine down by 16.
    if (window_) growth_ = ClientSize().cy - 422;
}

// Must come before the object goes, or the next failed wait would describe a window that no longer
// exists.
SetupWindow::~SetupWindow() {
    std::vector<const SetupWindow*>& live = LiveWindows();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

testing::AssertionResult SetupWindow::WaitForExit(DWORD& exitCode, int seconds) {
    if (child_.WaitFor(DWORD(seconds) * 1000, exitCode)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "the setup was still running after " << seconds << " s; then" << WhatTheWindowsShow();
}

std::string SetupWindow::Describe() const {
    std::string seen = "the setup (process " + std::to_string(child_.Id()) + ")";
    if (!child_.Started()) return seen + " didn't start";
    DWORD code = 0;
    GetExitCodeProcess(child_.Process(), &code);
    seen += Running() ? " is running" : " has ended with exit code " + std::to_string(code);
    // Tells a window that was found and has since closed from one that was never found.
    if (!window_ || !IsWindow(window_))
        return seen + (window_ ? "; its window is gone" : "; it showed no window");
    // Short waits for each answer: a window that hangs is described as fast as one that doesn't.
    auto text = [&](int id) { return "\"" + Clipped(WindowText(Control(id), 2000)) + "\""; };
    seen += "\n  status " + text(IDC_STATUS) + ", buttons " + text(IDC_INSTALL) + " and " +
            text(IDC_DETAILS_TOGGLE) + (Visible(IDC_DETAILS_LOG) ? ", details shown" : ", details hidden");
    std::wstring pane = LongWindowText(Control(IDC_DETAILS_LOG), 2000);
    size_t from = pane.size();
    for (int lines = 0; lines < 4 && from != std::wstring::npos && from > 0; ++lines)
        from = pane.rfind(L"\r\n", from - 1);
    std::string last = Clipped(pane.substr(from == std::wstring::npos ? 0 : from + 2), 1200);
    while (!last.empty() && (last.back() == '\n' || last.back() == '\r'))
        last.pop_back();
    // Indents the lines that follow under the heading. The replacement holds no "\r\n", so each
    // turn leaves one fewer and the loop ends.
    for (size_t end; (end = last.find("\r\n")) != std::string::npos;)
        last.replace(end, 2, "\n    ");
    if (!last.empty()) seen += "\n  the pane ends with:\n    " + last;
    // Any caption is taken, so file dialogs are listed along with message boxes.
    for (HWND box : ProcessWindows(child_.Id(), L"#32770", nullptr))
        seen += "\n  a box \"" + Clipped(WindowText(box, 2000)) + "\": \"" +
                Clipped(WindowText(GetDlgItem(box, 0xFFFF), 2000), 1200) + "\"";
    return seen;
}

// Null when the window has no such direct child; Text is then empty, and Checked, Enabled and
// Visible are false.
HWND SetupWindow::Control(int id) const {
    return GetDlgItem(window_, id);
}

std::wstring SetupWindow::Text(int id) const {
    return WindowText(Control(id));
}

std::wstring SetupWindow::LongText(int id) const {
    return LongWindowText(Control(id), 30000);
}

// Works out the line height from the tops of the last two lines, since the edit is in another
// process and is asked only by messages. With tops at 144 and 160 the height is 16, so the client
// area must reach at least 176.
bool SetupWindow::ShowsLastLine(int id) const {
    HWND edit = Control(id);
    auto ask = [&](UINT message, WPARAM wParam) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(edit, message, wParam, 0, SMTO_NORMAL, 30000, &result);
        return LRESULT(result);
    };
    LRESULT lines = ask(EM_GETLINECOUNT, 0);
    LRESULT last = lines - 1;
    // A text that ends with a line break has an empty line after it, which doesn't count: "a", "b"
    // and a final break make 3 lines, and index 2 steps back to 1. EM_LINELENGTH takes a
    // character's index, not a line's, hence the inner question.
    if (last > 0 && ask(EM_LINELENGTH, WPARAM(ask(EM_LINEINDEX, WPARAM(last)))) == 0) --last;
    if (last < 1) return true;
    // The cast to short keeps the sign: a line scrolled out above the view has a negative y.
    int y = short(HIWORD(ask(EM_POSFROMCHAR, WPARAM(ask(EM_LINEINDEX, WPARAM(last))))));
    int above = short(HIWORD(ask(EM_POSFROMCHAR, WPARAM(ask(EM_LINEINDEX, WPARAM(last - 1))))));
    RECT client{};
    GetClientRect(edit, &client);
    return y >= 0 && y + (y - above) <= client.bottom;
}

bool SetupWindow::Checked(int id) const {
    DWORD_PTR state = 0;
    SendMessageTimeoutW(Control(id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 10000, &state);
    // The third state of a three-state box counts as not checked.
    return state == BST_CHECKED;
}

bool SetupWindow::Enabled(int id) const {
    return IsWindowEnabled(Control(id));
}

// Also false while the setup's window itself is hidden, as IsWindowVisible takes the parents into
// account.
bool SetupWindow::Visible(int id) const {
    return IsWindowVisible(Control(id));
}

SIZE SetupWindow::ClientSize() const {
    RECT client{};
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
}

RECT SetupWindow::ClientRectOf(int id) const {
    RECT rect{};
    GetWindowRect(Control(id), &rect);
    // A RECT is laid out as two points, so both corners are converted from the screen (null) to
    // the client area in one call.
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

POINT SetupWindow::ClientToScreenPoint(int x, int y) const {
    POINT point{x, y};
    ClientToScreen(window_, &point);
    return point;
}

// The position is asked now, not when the shot was taken, so the window must not have moved in
// between.
COLORREF SetupWindow::Pixel(const Screenshot& shot, int x, int y) const {
    POINT point = ClientToScreenPoint(x, y);
    return shot.At(point.x, point.y);
}

// Posted, not sent: a click that opens a message box would otherwise hold the test until that box
// is closed. The effect comes later, so callers wait for it.
void SetupWindow::Click(int id) const {
    PostMessageW(Control(id), BM_CLICK, 0, 0);
}

std::wstring SetupWindow::TipOver(int id, int seconds) const {
    RECT rect = ClientRectOf(id);
    POINT middle = ClientToScreenPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Two moves a pixel apart make sure the pointer really moves, even if it already rested in the
    // middle.
    MovePointer(middle.x - 1, middle.y);
    MovePointer(middle.x, middle.y);
    HWND tip = nullptr;
    // The result is dropped on purpose: a tip that doesn't come gives an empty text, and the
    // caller judges that.
    WaitUntil(
        [&] {
            tip = FindProcessWindow(child_.Id(), TOOLTIPS_CLASSW, nullptr);
            return tip != nullptr;
        },
        seconds);
    return tip ? WindowText(tip) : std::wstring();
}

void SetupWindow::ClickWithPointer(int id, int clicks) const {
    RECT rect = ClientRectOf(id);
    POINT middle = ClientToScreenPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    MovePointer(middle.x, middle.y);
    // The clicks follow 80 ms apart, close enough for two of them to count as a double-click under
    // the usual settings.
    RunUnix({"xdotool", "click", "--repeat", std::to_string(clicks), "--delay", "80", "1"});
}

// GetFocus would see only the test's own thread, so the thread that owns the setup's window is
// asked. Null when nothing there has the focus.
HWND SetupWindow::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window_, nullptr), &info);
    return info.hwndFocus;
}

// Sent, so the text is normally in place on return and a click posted afterwards finds it.
void SetupWindow::SetText(int id, const std::wstring& text) const {
    SendMessageTimeoutW(Control(id), WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_NORMAL, 10000, nullptr);
}

void SetupWindow::Close() const {
    PostMessageW(window_, WM_CLOSE, 0, 0);
}

bool SetupWindow::BoxShown() const {
    return FindProcessWindow(child_.Id(), L"#32770", Caption) != nullptr;
}

testing::AssertionResult SetupWindow::WaitForState(const std::function<bool()>& condition,
                                                   int seconds) const {
    const std::vector<HWND> before = ProcessWindows(child_.Id(), L"#32770", Caption);
    // A setup that had already ended before the call can't be said to have ended first, so the
    // wait then runs on the condition alone.
    const bool wasRunning = Running();
    std::string instead;
    auto cannotCome = [&] {
        if (wasRunning && !Running()) {
            instead = "the setup ended first";
        } else {
            for (HWND box : ProcessWindows(child_.Id(), L"#32770", Caption))
                if (std::find(before.begin(), before.end(), box) == before.end())
                    instead = "the setup showed a message box instead";
        }
        return !instead.empty();
    };
    // Looked at once more after the end: the state may have come just before the box.
    if (Poll([&] { return condition() || cannotCome(); }, seconds) && (instead.empty() || condition()))
        return testing::AssertionSuccess();
    if (instead.empty()) instead = "not so within " + std::to_string(seconds) + " s";
    return testing::AssertionFailure() << instead << "; then" << WhatTheWindowsShow();
}

MessageBoxWindow SetupWindow::CurrentBox() const {
    MessageBoxWindow found;
    found.box = FindProcessWindow(child_.Id(), L"#32770", Caption);
    if (found.box) found.text = WindowText(GetDlgItem(found.box, 0xFFFF));
    return found;
}

// Boxes are told apart by handle, not by text, so a second box with the same words is found too.
// With null it gives the uppermost box.
MessageBoxWindow SetupWindow::OtherBox(HWND than) const {
    MessageBoxWindow found;
    for (HWND box : ProcessWindows(child_.Id(), L"#32770", Caption))
        if (box != than) {
            found.box = box;
            found.text = WindowText(GetDlgItem(box, 0xFFFF));
            break;
        }
    return found;
}

// A box that is already up is returned at once. To wait for the next one, the earlier box has to
// be gone first, which Press sees to.
MessageBoxWindow SetupWindow::WaitForBox(int seconds) const {
    const bool wasRunning = Running();
    MessageBoxWindow found;
    if (Poll([&] { return (found = CurrentBox()).box != nullptr || (wasRunning && !Running()); }, seconds) &&
        found.box)
        return found;
    ADD_FAILURE() << "no message box "
                  << (wasRunning && !Running() ? "came: the setup ended first"
                                               : "within " + std::to_string(seconds) + " s")
                  << "; then" << WhatTheWindowsShow();
    return {};
}

// Only the dialog or the limit ends this wait; unlike WaitForBox it doesn't look whether the setup
// still runs.
HWND SetupWindow::WaitForDialog(const wchar_t* caption, int seconds) const {
    HWND dialog = nullptr;
    if (Poll([&] { return (dialog = FindProcessWindow(child_.Id(), L"#32770", caption)) != nullptr; },
             seconds))
        return dialog;
    ADD_FAILURE() << "no dialog \"" << ToUtf8(caption) << "\" within " << seconds << " s; then"
                  << WhatTheWindowsShow();
    return nullptr;
}

std::wstring ClickInstallAndAnswer(const SetupWindow& setup, int button, int seconds) {
    setup.Click(IDC_INSTALL);
    MessageBoxWindow box = setup.WaitForBox(seconds);
    if (!box.box) return {}; // WaitForBox has said so
    // Checked before pressing, as a click on a missing button would close nothing and Press would
    // wait out its limit.
    if (!box.Has(button)) {
        ADD_FAILURE() << "no button " << button << " in the box \"" << ToUtf8(box.text) << "\"";
        return {};
    }
    box.Press(button);
    // The text was read while the box was up, so it is still at hand once the box has closed.
    return box.text;
}
