#include "ui/window_proc.h"

#include "services/caption.h"
#include "services/messages.h"
#include "services/report.h"
#include "ui/actions.h"
#include "ui/controls.h"
#include "ui/main_window.h"
#include "ui/owner_draw.h"
#include "ui/theme.h"

#include <memory>
#include <string>

using OwnedText = std::unique_ptr<std::wstring>;

// The worker's texts arrive as heap strings that this window now owns.
static OwnedText TakeText(LPARAM lParam) {
    return OwnedText(reinterpret_cast<std::wstring*>(lParam));
}

bool LogPaneNeedsTrim(int length) {
    return length > LogPaneLimit;
}

static void AppendAtEnd(HWND pane, const std::wstring& text) {
    if (text.empty()) return;
    int length = GetWindowTextLengthW(pane);
    SendMessageW(pane, EM_SETSEL, WPARAM(length), LPARAM(length));
    SendMessageW(pane, EM_REPLACESEL, FALSE, LPARAM(text.c_str()));
}

static void ShedOldestText(HWND pane) {
    SendMessageW(pane, EM_SETSEL, 0, LogPaneShed);
    SendMessageW(pane, EM_REPLACESEL, FALSE, LPARAM(L""));
}

// The log line right behind this one in the queue, if the next message is one. A build can log
// thousands of lines a second, and the edit control is slow per insertion, so lines that are
// already waiting go into the pane together, in order and trimmed as if one by one.
static OwnedText NextWaitingLogLine() {
    MSG next;
    if (!PeekMessageW(&next, MainWindow, 0, 0, PM_NOREMOVE) || next.message != MsgLog) return nullptr;
    PeekMessageW(&next, MainWindow, MsgLog, MsgLog, PM_REMOVE);
    return TakeText(next.lParam);
}

static LRESULT OnLog(LPARAM lParam) {
    HWND pane = Control(IDC_DETAILS_LOG);
    int length = GetWindowTextLengthW(pane);
    std::wstring pending;
    int count = 0;
    for (OwnedText line = TakeText(lParam); line;
         line = ++count < LogBatchLimit ? NextWaitingLogLine() : nullptr) {
        if (LogPaneNeedsTrim(length + int(pending.size()))) {
            AppendAtEnd(pane, pending);
            pending.clear();
            ShedOldestText(pane);
            length = GetWindowTextLengthW(pane);
        }
        pending += *line + L"\r\n";
    }
    AppendAtEnd(pane, pending);
    return 0;
}

static LRESULT OnStatus(LPARAM lParam) {
    OwnedText status = TakeText(lParam);
    SetWindowTextW(Control(IDC_STATUS), status->c_str());
    return 0;
}

static LRESULT OnProgress(WPARAM wParam) {
    SetProgress(int(INT_PTR(wParam)));
    return 0;
}

static void ShowSuccess(const std::wstring& message) {
    SetWindowTextW(Control(IDC_INSTALL), L"Update");
    ShowWindow(Control(IDC_PLAY), SW_SHOW);
    if (AutoUpdate)
        StartLauncher();
    else
        MessageBoxW(MainWindow, message.c_str(), SetupCaption, MB_ICONINFORMATION);
}

static void ShowFailure(const std::wstring& message) {
    if (!DetailsShown) ShowDetails(true);
    MessageBoxW(MainWindow, message.c_str(), SetupCaption, MB_ICONWARNING);
}

static LRESULT OnDone(WPARAM wParam, LPARAM lParam) {
    OwnedText message = TakeText(lParam);
    bool success = wParam == 1;
    SetWindowTextW(Control(IDC_STATUS), message->c_str());
    SetBusy(false);
    SetProgress(success ? 100 : 0);
    if (success)
        ShowSuccess(*message);
    else
        ShowFailure(*message);
    return 0;
}

static LRESULT OnClose() {
    if (InstallRunning && MessageBoxW(MainWindow, L"Setup is still running. Stop it?", SetupCaption,
                                      MB_ICONQUESTION | MB_YESNO) != IDYES)
        return 0;
    EndJob();
    DestroyWindow(MainWindow);
    return 0;
}

static LRESULT OnPaint(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    PaintCards(window, dc, UiFont.get());
    EndPaint(window, &paint);
    return 0;
}

// PrintWindow asks for the window's painting this way where it cannot read the screen (Wine).
static LRESULT OnPrintClient(HWND window, WPARAM wParam) {
    PaintCards(window, reinterpret_cast<HDC>(wParam), UiFont.get());
    return 0;
}

static void ChooseSourceType() {
    SetWindowTextW(Control(IDC_SOURCE_PATH), L"");
    UpdateSourceHint();
}

static void BrowseFolderAndHint() {
    BrowseFolder();
    UpdateSpaceHint();
}

static void ToggleDetails() {
    ShowDetails(!DetailsShown);
}

static bool OnCommand(WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDC_SOURCE_BROWSE: BrowseSource(); return true;
    case IDC_FOLDER_PATH:
        if (HIWORD(wParam) == EN_KILLFOCUS) UpdateSpaceHint();
        return true;
    case IDC_FOLDER_BROWSE: BrowseFolderAndHint(); return true;
    case IDC_INSTALL: StartOrCancel(); return true;
    case IDC_PLAY: StartLauncher(); return true;
    case IDC_SOURCE_ISO:
    case IDC_SOURCE_FOLDER: ChooseSourceType(); return true;
    case IDC_DETAILS_TOGGLE: ToggleDetails(); return true;
    default: return false;
    }
}

static LRESULT OnCtlColorMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CtlColorAnswer answer =
        OnCtlColor(message, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    return answer.handled ? reinterpret_cast<LRESULT>(answer.brush)
                          : DefWindowProcW(window, message, wParam, lParam);
}

static LRESULT OnNotify(HWND window, WPARAM wParam, LPARAM lParam) {
    CustomDrawAnswer answer = OnCustomDraw(reinterpret_cast<const NMHDR*>(lParam));
    return answer.handled ? answer.result : DefWindowProcW(window, WM_NOTIFY, wParam, lParam);
}

static LRESULT WindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: return OnCommand(wParam) ? 0 : DefWindowProcW(window, message, wParam, lParam);
    case WM_NOTIFY: return OnNotify(window, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return OnCtlColorMessage(window, message, wParam, lParam);
    case WM_PAINT: return OnPaint(window);
    case WM_PRINTCLIENT: return OnPrintClient(window, wParam);
    case WM_CLOSE: return OnClose();
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case MsgLog: return OnLog(lParam);
    case MsgStatus: return OnStatus(lParam);
    case MsgProgress: return OnProgress(wParam);
    case MsgDone: return OnDone(wParam, lParam);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Nothing may throw out of the window procedure; a failure here leaves the message unhandled.
    try {
        return WindowMessage(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = WndProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = SolidBrush(ColorWindow);
    windowClass.lpszClassName = WindowClassName;
    return RegisterClassW(&windowClass) != 0;
}
