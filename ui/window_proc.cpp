#include "ui/window_proc.h"

#include "services/messages.h"
#include "services/report.h"
#include "ui/actions.h"
#include "ui/boxes.h"
#include "ui/controls.h"
#include "ui/focus.h"
#include "ui/folder_check.h"
#include "ui/job_reports.h"
#include "ui/main_window.h"
#include "ui/owner_draw.h"
#include "ui/theme.h"
#include "ui/tips.h"
#include "ui/window_state.h"

// A question about the running job: No is the default, so that Enter never ends a long build.
// The job's outcome waits while it is open (a box over the question would hide it); closing drops
// it before it could show.
static bool AskAboutTheJob(WindowState& state, const std::wstring& question, bool closing) {
    state.Asking = true;
    HoldOutcome(state, true);
    bool yes = ShowBox(question, MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES;
    if (yes && closing) DropOutcomes(state);
    HoldOutcome(state, false);
    state.Asking = false;
    return yes;
}

// Closing while a job runs asks first; on Yes the outcome is not shown (even if the job has ended
// by then).
static LRESULT OnClose(WindowState& state) {
    if (state.Asking || state.Closing) return 0;
    if (state.InstallRunning && !AskAboutTheJob(state, L"Setup is still running. Stop it?", true)) return 0;
    DropOutcomes(state);
    EndJob(state);
    DestroyWindow(MainWindow);
    return 0;
}

// Cancel asks first too: one click would end a build of half an hour. A job that ended while the
// question was open isn't cancelled; its outcome shows. The second click of a double-click on
// Install is no cancel.
static void OnInstallButton(WindowState& state) {
    if (state.InstallRunning) {
        if (state.Asking || WithinDoubleClick(state.StartedAt, DWORD(GetMessageTime()))) return;
        if (!AskAboutTheJob(state, StopInstallQuestion(), false) || WorkerFinishedJob(state)) return;
    }
    StartOrCancel(state);
}

static LRESULT OnDestroy(WindowState& state) {
    state.Signals.ReleaseTaskbar();
    PostQuitMessage(0);
    return 0;
}

static LRESULT OnTimer(WindowState& state, HWND window, WPARAM wParam, LPARAM lParam) {
    if (wParam == ReportsTimer || wParam == ReportsSafetyTimer) return TakeReports(state);
    if (wParam == FolderCheckTimer) {
        CheckFolder(state);
        return 0;
    }
    if (wParam == FullBarTimer) return FullBarWaited(state);
    return DefWindowProcW(window, WM_TIMER, wParam, lParam);
}

static WindowBackdrop::Look BackdropLook(const WindowState& state) {
    return {state.WindowDpi, state.UiFont.get(), state.TitleFont.get(), state.Growth, state.Colors};
}

static LRESULT OnPaint(WindowState& state, HWND window) {
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    state.Backdrop.Paint(window, dc, paint.rcPaint, BackdropLook(state));
    EndPaint(window, &paint);
    return 0;
}

// PrintWindow asks for the window's painting this way where it cannot read the screen (Wine), and
// the themed buttons ask for the background behind them.
static LRESULT OnPrintClient(WindowState& state, HWND window, WPARAM wParam) {
    RECT client{};
    GetClientRect(window, &client);
    state.Backdrop.Paint(window, reinterpret_cast<HDC>(wParam), client, BackdropLook(state));
    return 0;
}

static LRESULT OnDpiChanged(WindowState& state, WPARAM wParam, LPARAM lParam) {
    ApplyDpi(state, LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
    return 0;
}

// The size for a new DPI is the layout's own, not the old one scaled.
static LRESULT OnGetDpiScaledSize(const WindowState& state, WPARAM wParam, LPARAM lParam) {
    *reinterpret_cast<SIZE*>(lParam) = WindowSizeAt(state, UINT(wParam));
    return TRUE;
}

static LRESULT OnContrastMaybeChanged(WindowState& state, HWND window, UINT message, WPARAM wParam,
                                      LPARAM lParam) {
    ApplyContrast(state);
    return DefWindowProcW(window, message, wParam, lParam);
}

static LRESULT OnSetFocus(WindowState& state) {
    RestoreFocus(state);
    return 0;
}

static void ChooseSourceType(const WindowState& state) {
    SetWindowTextW(Control(IDC_SOURCE_PATH), L"");
    UpdateSourceHint(state);
}

static void BrowseFolderAndCheck(WindowState& state) {
    BrowseFolder();
    CheckFolder(state);
}

static void OnFolderEdit(WindowState& state, WORD notification) {
    if (notification == EN_CHANGE) FolderTyped();
    if (notification == EN_KILLFOCUS) CheckFolder(state);
}

static void ToggleDetails(WindowState& state) {
    ShowDetails(state, !state.DetailsShown);
}

static bool OnCommand(WindowState& state, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDC_SOURCE_BROWSE: BrowseSource(); return true;
    case IDC_FOLDER_PATH: OnFolderEdit(state, HIWORD(wParam)); return true;
    case IDC_FOLDER_BROWSE: BrowseFolderAndCheck(state); return true;
    case IDC_OPEN_LOG: OpenLog(); return true;
    case IDC_INSTALL: OnInstallButton(state); return true;
    case IDC_PLAY: StartLauncher(); return true;
    case IDC_SOURCE_ISO:
    case IDC_SOURCE_FOLDER: ChooseSourceType(state); return true;
    case IDC_DETAILS_TOGGLE: ToggleDetails(state); return true;
    // Enter in any field installs; Esc does what the close button does.
    case IDOK:
        if (!state.InstallRunning) StartOrCancel(state);
        return true;
    case IDCANCEL: PostMessageW(MainWindow, WM_SYSCOMMAND, SC_CLOSE, 0); return true;
    default: return false;
    }
}

static LRESULT OnCommandMessage(WindowState& state, HWND window, WPARAM wParam, LPARAM lParam) {
    return OnCommand(state, wParam) ? 0 : DefWindowProcW(window, WM_COMMAND, wParam, lParam);
}

static LRESULT OnCtlColorMessage(const WindowState& state, HWND window, UINT message, WPARAM wParam,
                                 LPARAM lParam) {
    CtlColorAnswer answer = OnCtlColor(state.Backdrop.Cards, state.Colors, message,
                                       reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    return answer.handled ? reinterpret_cast<LRESULT>(answer.brush)
                          : DefWindowProcW(window, message, wParam, lParam);
}

static LRESULT OnNotify(WindowState& state, HWND window, WPARAM wParam, LPARAM lParam) {
    if (OnTipText(state, reinterpret_cast<NMHDR*>(lParam))) return 0;
    ButtonPainting painting{state.WindowDpi, state.KeyboardCues, state.Backdrop.Cards, state.PrimaryFont,
                            state.Colors};
    CustomDrawAnswer answer = OnCustomDraw(reinterpret_cast<const NMHDR*>(lParam), painting);
    return answer.handled ? answer.result : DefWindowProcW(window, WM_NOTIFY, wParam, lParam);
}

// Messages without a number of their own: the shell's, registered at run time.
static LRESULT OnOtherMessage(WindowState& state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TaskbarButtonCreatedMessage()) state.Signals.RepeatTaskbarProgress();
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT WindowState::Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    // A failure here leaves the message unhandled.
    try {
        switch (message) {
        case WM_COMMAND: return OnCommandMessage(*this, window, wParam, lParam);
        case WM_NOTIFY: return OnNotify(*this, window, wParam, lParam);
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC: return OnCtlColorMessage(*this, window, message, wParam, lParam);
        case WM_PAINT: return OnPaint(*this, window);
        // The paint covers everything, from the bitmap.
        case WM_ERASEBKGND: return 1;
        case WM_PRINTCLIENT: return OnPrintClient(*this, window, wParam);
        case WM_DPICHANGED: return OnDpiChanged(*this, wParam, lParam);
        case WM_GETDPISCALEDSIZE: return OnGetDpiScaledSize(*this, wParam, lParam);
        case WM_ACTIVATE: return OnActivate(*this, window, wParam);
        case WM_UPDATEUISTATE: return OnUpdateUiState(*this, window, wParam, lParam);
        case WM_SETFOCUS: return OnSetFocus(*this);
        // High contrast switched, or its colours changed.
        case WM_SETTINGCHANGE:
        case WM_THEMECHANGED:
        case WM_SYSCOLORCHANGE: return OnContrastMaybeChanged(*this, window, message, wParam, lParam);
        case WM_CLOSE: return OnClose(*this);
        case WM_DESTROY: return OnDestroy(*this);
        case WM_TIMER: return OnTimer(*this, window, wParam, lParam);
        case MsgReportsWaiting: return ReportsWaiting();
        case MsgLog:
        case MsgStatus:
        case MsgProgress:
        case MsgDone: return TakePostedReport(*this, message, wParam, lParam);
        default: return OnOtherMessage(*this, window, message, wParam, lParam);
        }
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE)
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams));
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) come before the window has its state.
    return state ? state->Handle(window, message, wParam, lParam)
                 : DefWindowProcW(window, message, wParam, lParam);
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
