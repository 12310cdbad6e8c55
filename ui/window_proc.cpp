#include "ui/window_proc.h"

#include "services/messages.h"
#include "services/report.h"
#include "ui/actions.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/job_reports.h"
#include "ui/job_signals.h"
#include "ui/main_window.h"
#include "ui/owner_draw.h"
#include "ui/theme.h"

// The control that had the keyboard when the window lost it (to a message box, a dialog or another
// program); it gets it back when the window is active again.
static HWND RememberedFocus = nullptr;

static bool CanTakeFocus(HWND control) {
    return control && IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control);
}

static void RestoreFocus() {
    if (!CanTakeFocus(RememberedFocus)) RememberedFocus = FirstFocus();
    SetFocus(RememberedFocus);
}

static LRESULT OnActivate(HWND window, WPARAM wParam) {
    if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(window, focus)) RememberedFocus = focus;
    } else if (!HIWORD(wParam)) {
        RestoreFocus();
    }
    return 0;
}

static bool Asking = false;
static bool Closing = false;

// Closing while a job runs asks first; the job's outcome waits meanwhile, and is not shown when
// the answer is Yes (even if the job has ended by then).
static LRESULT OnClose() {
    if (Asking || Closing) return 0;
    if (InstallRunning) {
        Asking = true;
        HoldOutcome(true);
        bool stop = ShowBox(L"Setup is still running. Stop it?", MB_ICONQUESTION | MB_YESNO) == IDYES;
        if (stop) DropOutcomes();
        HoldOutcome(false);
        Asking = false;
        if (!stop) return 0;
    }
    Closing = true;
    DropOutcomes();
    EndJob();
    DestroyWindow(MainWindow);
    return 0;
}

static LRESULT OnDestroy() {
    ReleaseTaskbar();
    PostQuitMessage(0);
    return 0;
}

static bool MovesFocus(WPARAM key) {
    return key == VK_TAB || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
           key == VK_MENU;
}

static void ShowKeyboardCues(bool shown) {
    if (shown == KeyboardCues) return;
    SetKeyboardCues(shown);
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

bool HandleDialogKeys(MSG& message) {
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && MovesFocus(message.wParam))
        ShowKeyboardCues(true);
    return IsDialogMessageW(MainWindow, &message);
}

// Where the system changes the window's cues itself.
static LRESULT OnUpdateUiState(HWND window, WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) & UISF_HIDEFOCUS) {
        if (LOWORD(wParam) == UIS_CLEAR) ShowKeyboardCues(true);
        if (LOWORD(wParam) == UIS_SET && !KeyboardCuesAlwaysShown()) ShowKeyboardCues(false);
    }
    return DefWindowProcW(window, WM_UPDATEUISTATE, wParam, lParam);
}

static LRESULT OnTimer(HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam == ReportsTimer || wParam == ReportsSafetyTimer) return TakeReports();
    return DefWindowProcW(window, WM_TIMER, wParam, lParam);
}

static LRESULT OnPaint(HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    PaintBackdrop(window, dc, paint.rcPaint, UiFont.get(), TitleFont.get());
    EndPaint(window, &paint);
    return 0;
}

// PrintWindow asks for the window's painting this way where it cannot read the screen (Wine), and
// the themed buttons ask for the background behind them.
static LRESULT OnPrintClient(HWND window, WPARAM wParam) {
    RECT client{};
    GetClientRect(window, &client);
    PaintBackdrop(window, reinterpret_cast<HDC>(wParam), client, UiFont.get(), TitleFont.get());
    return 0;
}

static LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam) {
    ApplyDpi(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    return 0;
}

// The size for a new DPI is the layout's own, not the old one scaled.
static LRESULT OnGetDpiScaledSize(WPARAM wParam, LPARAM lParam) {
    *reinterpret_cast<SIZE*>(lParam) = WindowSizeForDpi(UINT(wParam));
    return TRUE;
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
    // Enter in any field installs; Esc does what the close button does.
    case IDOK:
        if (!InstallRunning) StartOrCancel();
        return true;
    case IDCANCEL: PostMessageW(MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); return true;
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
    // The paint covers everything, from the bitmap.
    case WM_ERASEBKGND: return 1;
    case WM_PRINTCLIENT: return OnPrintClient(window, wParam);
    case WM_DPICHANGED: return OnDpiChanged(wParam, lParam);
    case WM_GETDPISCALEDSIZE: return OnGetDpiScaledSize(wParam, lParam);
    case WM_ACTIVATE: return OnActivate(window, wParam);
    case WM_UPDATEUISTATE: return OnUpdateUiState(window, wParam, lParam);
    case WM_SETFOCUS: RestoreFocus(); return 0;
    case WM_CLOSE: return OnClose();
    case WM_DESTROY: return OnDestroy();
    case WM_TIMER: return OnTimer(window, wParam, lParam);
    case MsgReportsWaiting: return ReportsWaiting();
    case MsgLog:
    case MsgStatus:
    case MsgProgress:
    case MsgDone: return TakePostedReport(message, wParam, lParam);
    default:
        if (message == TaskbarButtonCreatedMessage()) RepeatTaskbarProgress();
        return DefWindowProcW(window, message, wParam, lParam);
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
