#include "ui/main_window.h"

#include "install/layout.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/focus.h"
#include "ui/layout.h"
#include "ui/theme.h"
#include "ui/window_state.h"

#include <commctrl.h>

#include <algorithm>

static constexpr DWORD WindowStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// A child control in the window's font and theme; a group box becomes a painted card (no window).
static HWND AddControl(WindowState& state, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                       int y, int width, int height, int id) {
    RECT design{x, y, x + width, y + height};
    RECT rect = ScaledRect(design, state.WindowDpi);
    std::vector<Card>& cards = state.Backdrop.Cards;
    if (_wcsicmp(className, L"BUTTON") == 0 && (style & 0xF) == BS_GROUPBOX) {
        cards.push_back({MainWindow, rect, text ? text : L""});
        state.Layout.push_back({nullptr, cards.size() - 1, design});
        return nullptr;
    }
    HWND control = CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, MainWindow,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, WPARAM(state.UiFont.get()), TRUE);
    ApplyControlTheme(control);
    state.Layout.push_back({control, 0, design});
    return control;
}

// The header has no windows: the window paints its icon, title and description itself.
static void AddHeader(WindowBackdrop& backdrop) {
    backdrop.HeaderIcon = {16, 12, 16 + 48, 12 + 48};
    backdrop.Labels.push_back({{76, 14, 76 + 540, 14 + 26}, L"Gravelorn Ashvane Setup", true});
    backdrop.Labels.push_back(
        {{76, 40, 76 + 548, 40 + 32},
         L"Builds the game from your own copy of Gravelorn. The build tools are downloaded if they aren't "
         L"installed; nothing from the game is downloaded.",
         false});
}

static void AddSourceCard(WindowState& state) {
    AddControl(state, L"BUTTON", L"Your copy of Gravelorn", BS_GROUPBOX, 12, 78, 616, 96, 0);
    AddControl(state, L"BUTTON", L"Disc image (.iso)", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 28, 98,
               150, 20, IDC_SOURCE_ISO);
    AddControl(state, L"BUTTON", L"Extracted disc folder", BS_AUTORADIOBUTTON, 190, 98, 190, 20,
               IDC_SOURCE_FOLDER);
    SendMessageW(Control(IDC_SOURCE_ISO), BM_SETCHECK, BST_CHECKED, 0);
    AddControl(state, L"EDIT", L"", WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, 28, 122, 488, 23,
               IDC_SOURCE_PATH);
    AddControl(state, L"BUTTON", L"Browse...", WS_TABSTOP, 524, 121, 88, 25, IDC_SOURCE_BROWSE);
    AddControl(state, L"STATIC", L"", 0, 28, 150, 588, 18, IDC_SOURCE_HINT);
    Mark(Control(IDC_SOURCE_HINT), DimTextMark);
}

static void AddFolderCard(WindowState& state, const std::wstring& folder) {
    AddControl(state, L"BUTTON", L"Install folder", BS_GROUPBOX, 12, 182, 616, 74, 0);
    AddControl(state, L"EDIT", folder.c_str(), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 28, 204, 488, 23,
               IDC_FOLDER_PATH);
    AddControl(state, L"BUTTON", L"Browse...", WS_TABSTOP, 524, 203, 88, 25, IDC_FOLDER_BROWSE);
    AddControl(state, L"STATIC", L"", 0, 28, 232, 588, 18, IDC_SPACE_HINT);
    Mark(Control(IDC_SPACE_HINT), DimTextMark);
}

static void AddOptionsCard(WindowState& state) {
    AddControl(state, L"BUTTON", L"When it's done", BS_GROUPBOX, 12, 264, 616, 86, 0);
    AddControl(state, L"BUTTON", L"Add a desktop shortcut to the launcher", WS_TABSTOP | BS_AUTOCHECKBOX, 28,
               284, 580, 20, IDC_SHORTCUT);
    SendMessageW(Control(IDC_SHORTCUT), BM_SETCHECK, BST_CHECKED, 0);
    AddControl(
        state, L"BUTTON",
        L"Free up space: delete the build tools and leftovers (2-4 GB; the next update gets them again and "
        L"takes longer)",
        WS_TABSTOP | BS_AUTOCHECKBOX, 28, 304, 590, 20, IDC_FREE_SPACE);
    AddControl(state, L"BUTTON", L"Delete the disc image once it's extracted (the game doesn't need it)",
               WS_TABSTOP | BS_AUTOCHECKBOX, 28, 324, 580, 20, IDC_DELETE_ISO);
}

static void AddFooter(WindowState& state) {
    AddControl(state, L"STATIC", L"Ready.", SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, 12, 364, 410, 20, IDC_STATUS);
    AddControl(state, L"BUTTON", L"Play", WS_TABSTOP, 434, 359, 90, 28, IDC_PLAY);
    ShowWindow(Control(IDC_PLAY), SW_HIDE);
    AddControl(state, L"BUTTON", L"Install", WS_TABSTOP | BS_DEFPUSHBUTTON, 530, 359, 98, 28, IDC_INSTALL);
    Mark(Control(IDC_INSTALL), PrimaryButtonMark);
    AddControl(state, PROGRESS_CLASSW, L"", 0, 12, 394, 504, 16, IDC_PROGRESS);
    AddControl(state, L"BUTTON", L"Show details", WS_TABSTOP, 524, 390, 104, 24, IDC_DETAILS_TOGGLE);
    AddControl(state, L"EDIT", L"", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 12,
               422, 616, 228, IDC_DETAILS_LOG);
    SendMessageW(Control(IDC_DETAILS_LOG), EM_LIMITTEXT, 0, 0);
}

std::wstring InitialInstallFolder(const std::wstring& updateFolder, const std::filesystem::path& setupFolder,
                                  const std::wstring& systemDrive) {
    if (!updateFolder.empty()) return updateFolder;
    if (Exists(setupFolder / CheckoutFolderName / L".git")) return setupFolder.wstring();
    return systemDrive + L"\\" + DefaultFolderName;
}

static std::wstring DefaultInstallFolder(const std::wstring& updateFolder) {
    wchar_t module[260] = {};
    GetModuleFileNameW(nullptr, module, 260);
    wchar_t drive[8] = L"C:";
    GetEnvironmentVariableW(L"SystemDrive", drive, 8);
    return InitialInstallFolder(updateFolder, std::filesystem::path(module).parent_path(), drive);
}

static RECT WorkAreaOf(const RECT& window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Centred across the screen, a third of the free height from the top, and inside the work area
// when it is smaller than the window.
static RECT CentredWindow(UINT dpi) {
    SIZE size = WindowSizeForDpi(dpi, false);
    int width = size.cx, height = size.cy;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    RECT work = WorkAreaOf({x, y, x + width, y + height});
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    return {x, y, x + width, y + height};
}

static void DetectExistingInstall() {
    std::filesystem::path folder = ControlText(IDC_FOLDER_PATH);
    if (!Exists(ExtractedGameMarker(folder / CheckoutFolderName))) return;
    SetWindowTextW(Control(IDC_INSTALL), L"Update");
    SetWindowTextW(Control(IDC_STATUS),
                   L"Already installed here: Update gets the latest version and rebuilds.");
    for (int id : {IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_DELETE_ISO})
        EnableWindow(Control(id), FALSE);
    SetWindowTextW(Control(IDC_SOURCE_HINT), L"Not needed: the game's files are already in this install.");
}

bool CreateMainWindow(WindowState& state, HINSTANCE instance, const std::wstring& updateFolder) {
    state.AutoUpdate = !updateFolder.empty();
    // Made where and as large as it stays, so that nothing is laid out or painted twice.
    RECT window = CentredWindow(state.WindowDpi);
    SetMainWindow(CreateWindowExW(0, WindowClassName, L"Gravelorn Ashvane Setup", WindowStyle, window.left,
                                  window.top, window.right - window.left, window.bottom - window.top, nullptr,
                                  nullptr, instance, &state));
    if (!MainWindow) return false;
    if (UINT dpi = GetDpiForWindow(MainWindow); dpi != state.WindowDpi) {
        SetWindowDpi(state, dpi);
        window = CentredWindow(dpi);
        SetWindowPos(MainWindow, nullptr, window.left, window.top, window.right - window.left,
                     window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyDarkTitleBar(MainWindow);
    SetWindowIcons(state);
    AddHeader(state.Backdrop);
    AddSourceCard(state);
    AddFolderCard(state, DefaultInstallFolder(updateFolder));
    AddOptionsCard(state);
    AddFooter(state);
    UpdateSourceHint(state);
    UpdateSpaceHint();
    ApplyDetailsPane(state);
    DetectExistingInstall();
    state.KeyboardCues = KeyboardCuesAlwaysShown();
    return true;
}

void ApplyDpi(WindowState& state, UINT dpi, const RECT& suggested) {
    // The controls let go of the old fonts only once they have the new ones.
    UniqueFont oldUi = std::move(state.UiFont), oldTitle = std::move(state.TitleFont);
    SetWindowDpi(state, dpi);
    HDWP moves = BeginDeferWindowPos(int(state.Layout.size()));
    for (const Placement& placement : state.Layout) {
        RECT rect = ScaledRect(placement.design, state.WindowDpi);
        if (!placement.control) {
            state.Backdrop.Cards[placement.card].rect = rect;
            continue;
        }
        SendMessageW(placement.control, WM_SETFONT, WPARAM(state.UiFont.get()), FALSE);
        if (moves)
            moves =
                DeferWindowPos(moves, placement.control, nullptr, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves) EndDeferWindowPos(moves);
    state.Backdrop.Forget();
    SetWindowIcons(state);
    SetWindowPos(MainWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyDetailsPane(state);
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void UpdateSourceHint(const WindowState& state) {
    HWND deleteIso = Control(IDC_DELETE_ISO);
    if (IsChecked(IDC_SOURCE_FOLDER)) {
        SetWindowTextW(Control(IDC_SOURCE_HINT),
                       L"The folder with default.xex and the resources folder (from "
                       L"extract-xiso, Xenia, etc.). It's copied.");
        EnableWindow(deleteIso, FALSE);
        SendMessageW(deleteIso, BM_SETCHECK, BST_UNCHECKED, 0);
    } else {
        SetWindowTextW(Control(IDC_SOURCE_HINT), L"A dump of your own Xbox 360 disc of Gravelorn (2010).");
        EnableWindow(deleteIso, !state.InstallRunning);
    }
}

std::filesystem::path NearestExisting(std::filesystem::path path) {
    while (!path.empty() && !Exists(path)) {
        std::filesystem::path parent = path.parent_path();
        if (parent.empty() || parent == path) return {};
        path = parent;
    }
    return path;
}

std::wstring SpaceHintText(std::uint64_t freeBytes) {
    return FormatSize(freeBytes) +
           L" free on that drive; about 8 GB is needed (4 GB once the disc is extracted).";
}

void UpdateSpaceHint() {
    std::wstring folder = ControlText(IDC_FOLDER_PATH);
    std::wstring hint;
    std::filesystem::path existing = folder.empty() ? std::filesystem::path() : NearestExisting(folder);
    ULARGE_INTEGER available{};
    if (!existing.empty() && GetDiskFreeSpaceExW(existing.c_str(), &available, nullptr, nullptr))
        hint = SpaceHintText(available.QuadPart);
    SetWindowTextW(Control(IDC_SPACE_HINT), hint.c_str());
}

// Minimised, the window keeps the size it gets back in its placement (in workspace coordinates,
// which start at the work area of the primary monitor).
static POINT WorkspaceOrigin() {
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
    return {primary.rcWork.left - primary.rcMonitor.left, primary.rcWork.top - primary.rcMonitor.top};
}

void ApplyDetailsPane(const WindowState& state) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    bool minimised = IsIconic(MainWindow) && GetWindowPlacement(MainWindow, &placement);
    POINT origin = minimised ? WorkspaceOrigin() : POINT{0, 0};
    RECT window{};
    if (minimised) {
        window = placement.rcNormalPosition;
        OffsetRect(&window, origin.x, origin.y);
    } else {
        GetWindowRect(MainWindow, &window);
    }
    RECT work = WorkAreaOf(window);
    UINT dpi = state.WindowDpi;
    SIZE frame = FrameSize(dpi);
    DetailsFit fit = FitDetails(state.DetailsShown, window.top, frame.cy, work.top, work.bottom, dpi);
    RECT wanted{window.left, fit.top, window.left + Scale(ClientWidth, dpi) + frame.cx,
                fit.top + fit.clientHeight + frame.cy};
    if (minimised) {
        OffsetRect(&wanted, -origin.x, -origin.y);
        placement.rcNormalPosition = wanted;
        SetWindowPlacement(MainWindow, &placement);
    } else if (!EqualRect(&wanted, &window)) {
        SetWindowPos(MainWindow, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
                     wanted.bottom - wanted.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (fit.top == window.top ? SWP_NOMOVE : 0));
    }
    RECT pane = ScaledRect(PaneDesign, dpi);
    SetWindowPos(Control(IDC_DETAILS_LOG), nullptr, pane.left, pane.top, pane.right - pane.left,
                 fit.paneHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Control(IDC_DETAILS_LOG), state.DetailsShown ? SW_SHOW : SW_HIDE);
    SetWindowTextW(Control(IDC_DETAILS_TOGGLE), state.DetailsShown ? L"Hide details" : L"Show details");
}

void ShowDetails(WindowState& state, bool shown) {
    state.DetailsShown = shown;
    ApplyDetailsPane(state);
}

void SetBusy(WindowState& state, bool busy) {
    state.InstallRunning = busy;
    // The keyboard stays with the window: a field that is disabled hands it to the Install button.
    HWND focus = GetFocus();
    for (int id : {IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT,
                   IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_FREE_SPACE})
        EnableWindow(Control(id), !busy);
    EnableWindow(Control(IDC_DELETE_ISO), !busy && !IsChecked(IDC_SOURCE_FOLDER));
    SetWindowTextW(Control(IDC_INSTALL), busy ? L"Cancel" : L"Install");
    if (focus && IsChild(MainWindow, focus) && !IsWindowEnabled(focus)) SetFocus(Control(IDC_INSTALL));
}
