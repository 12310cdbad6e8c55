#include "ui/main_window.h"

#include "install/layout.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/theme.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

UniqueFont UiFont;
UniqueFont TitleFont;
bool AutoUpdate = false;
bool DetailsShown = false;
std::atomic<bool> InstallRunning{false};

static constexpr DWORD WindowStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
// The frame around the client area is that of this style.
static constexpr DWORD FrameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Where each control and card of the window sits at 96 DPI, so that a new DPI can place it again.
struct Placement {
    HWND control;
    std::size_t card;
    RECT design;
};
static std::vector<Placement> Layout;

// The system's message font for a DPI; UiFont and the bold TitleFont are made from it.
static void MakeFonts(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    UiFont.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    LOGFONTW title = metrics.lfMessageFont;
    title.lfHeight = title.lfHeight * 3 / 2;
    title.lfWeight = FW_BOLD;
    TitleFont.reset(CreateFontIndirectW(&title));
}

// The window opens where the system's DPI holds (its first monitor); CreateMainWindow checks.
void CreateUiFont() {
    SetWindowDpi(GetDpiForSystem());
    MakeFonts(WindowDpi);
}

HWND Control(int id) {
    return GetDlgItem(MainWindow, id);
}

std::wstring ControlText(int id) {
    HWND control = Control(id);
    std::wstring text(size_t(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

bool IsChecked(int id) {
    return SendMessageW(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

HWND AddControl(const wchar_t* className, const wchar_t* text, DWORD style, int x, int y, int width,
                int height, int id) {
    RECT design{x, y, x + width, y + height};
    RECT rect = ScaledRect(design);
    if (_wcsicmp(className, L"BUTTON") == 0 && (style & 0xF) == BS_GROUPBOX) {
        AddCard(MainWindow, rect, text);
        Layout.push_back({nullptr, Cards.size() - 1, design});
        return nullptr;
    }
    HWND control = CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, MainWindow,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, WPARAM(UiFont.get()), TRUE);
    ApplyControlTheme(control);
    Layout.push_back({control, 0, design});
    return control;
}

static void Mark(int id, const wchar_t* property) {
    SetPropW(Control(id), property, HANDLE(1));
}

// The header has no windows: the window paints its icon, title and description itself.
static void AddHeader() {
    SetHeaderIcon({16, 12, 16 + 48, 12 + 48});
    AddLabel({76, 14, 76 + 540, 14 + 26}, L"Gravelorn Ashvane Setup", true);
    AddLabel(
        {76, 40, 76 + 548, 40 + 32},
        L"Builds the game from your own copy of Gravelorn. The build tools are downloaded if they aren't "
        L"installed; nothing from the game is downloaded.",
        false);
}

static void AddSourceCard() {
    AddControl(L"BUTTON", L"Your copy of Gravelorn", BS_GROUPBOX, 12, 78, 616, 96, 0);
    AddControl(L"BUTTON", L"Disc image (.iso)", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 28, 98, 150, 20,
               IDC_SOURCE_ISO);
    AddControl(L"BUTTON", L"Extracted disc folder", BS_AUTORADIOBUTTON, 190, 98, 190, 20, IDC_SOURCE_FOLDER);
    SendMessageW(Control(IDC_SOURCE_ISO), BM_SETCHECK, BST_CHECKED, 0);
    AddControl(L"EDIT", L"", WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, 28, 122, 488, 23,
               IDC_SOURCE_PATH);
    AddControl(L"BUTTON", L"Browse...", WS_TABSTOP, 524, 121, 88, 25, IDC_SOURCE_BROWSE);
    AddControl(L"STATIC", L"", 0, 28, 150, 588, 18, IDC_SOURCE_HINT);
    Mark(IDC_SOURCE_HINT, L"frDim");
}

static void AddFolderCard(const std::wstring& folder) {
    AddControl(L"BUTTON", L"Install folder", BS_GROUPBOX, 12, 182, 616, 74, 0);
    AddControl(L"EDIT", folder.c_str(), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 28, 204, 488, 23,
               IDC_FOLDER_PATH);
    AddControl(L"BUTTON", L"Browse...", WS_TABSTOP, 524, 203, 88, 25, IDC_FOLDER_BROWSE);
    AddControl(L"STATIC", L"", 0, 28, 232, 588, 18, IDC_SPACE_HINT);
    Mark(IDC_SPACE_HINT, L"frDim");
}

static void AddOptionsCard() {
    AddControl(L"BUTTON", L"When it's done", BS_GROUPBOX, 12, 264, 616, 86, 0);
    AddControl(L"BUTTON", L"Add a desktop shortcut to the launcher", WS_TABSTOP | BS_AUTOCHECKBOX, 28, 284,
               580, 20, IDC_SHORTCUT);
    SendMessageW(Control(IDC_SHORTCUT), BM_SETCHECK, BST_CHECKED, 0);
    AddControl(
        L"BUTTON",
        L"Free up space: delete the build tools and leftovers (2-4 GB; the next update gets them again and "
        L"takes longer)",
        WS_TABSTOP | BS_AUTOCHECKBOX, 28, 304, 590, 20, IDC_FREE_SPACE);
    AddControl(L"BUTTON", L"Delete the disc image once it's extracted (the game doesn't need it)",
               WS_TABSTOP | BS_AUTOCHECKBOX, 28, 324, 580, 20, IDC_DELETE_ISO);
}

static void AddFooter() {
    AddControl(L"STATIC", L"Ready.", SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, 12, 364, 410, 20, IDC_STATUS);
    AddControl(L"BUTTON", L"Play", WS_TABSTOP, 434, 359, 90, 28, IDC_PLAY);
    ShowWindow(Control(IDC_PLAY), SW_HIDE);
    AddControl(L"BUTTON", L"Install", WS_TABSTOP | BS_DEFPUSHBUTTON, 530, 359, 98, 28, IDC_INSTALL);
    Mark(IDC_INSTALL, L"frPrimary");
    AddControl(PROGRESS_CLASSW, L"", 0, 12, 394, 504, 16, IDC_PROGRESS);
    AddControl(L"BUTTON", L"Show details", WS_TABSTOP, 524, 390, 104, 24, IDC_DETAILS_TOGGLE);
    AddControl(L"EDIT", L"", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 12, 422,
               616, 228, IDC_DETAILS_LOG);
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

// The frame's size around a client area at the window's DPI.
static SIZE FrameSize() {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, FrameStyle, FALSE, 0, WindowDpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

static RECT WorkAreaOf(const RECT& window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Centred across the screen, a third of the free height from the top, and inside the work area
// when it is smaller than the window.
static RECT CentredWindow() {
    SIZE frame = FrameSize();
    int width = Scale(640) + frame.cx, height = ClientHeight(false) + frame.cy;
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

// The window's own icons for a DPI other than the system's (the class has those).
static void SetWindowIcons() {
    static UniqueIcon big, small;
    if (WindowDpi == GetDpiForSystem() && !big) return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    int bigSize = GetSystemMetricsForDpi(SM_CXICON, WindowDpi),
        smallSize = GetSystemMetricsForDpi(SM_CXSMICON, WindowDpi);
    big.reset(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, bigSize, bigSize, 0)));
    small.reset(
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, smallSize, smallSize, 0)));
    SendMessageW(MainWindow, WM_SETICON, ICON_BIG, LPARAM(big.get()));
    SendMessageW(MainWindow, WM_SETICON, ICON_SMALL, LPARAM(small.get()));
}

bool CreateMainWindow(HINSTANCE instance, const std::wstring& updateFolder) {
    AutoUpdate = !updateFolder.empty();
    // Made where and as large as it stays, so that nothing is laid out or painted twice.
    RECT window = CentredWindow();
    SetMainWindow(CreateWindowExW(0, WindowClassName, L"Gravelorn Ashvane Setup", WindowStyle, window.left,
                                  window.top, window.right - window.left, window.bottom - window.top, nullptr,
                                  nullptr, instance, nullptr));
    if (!MainWindow) return false;
    if (UINT dpi = GetDpiForWindow(MainWindow); dpi != WindowDpi) {
        SetWindowDpi(dpi);
        MakeFonts(dpi);
        window = CentredWindow();
        SetWindowPos(MainWindow, nullptr, window.left, window.top, window.right - window.left,
                     window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyDarkTitleBar(MainWindow);
    SetWindowIcons();
    AddHeader();
    AddSourceCard();
    AddFolderCard(DefaultInstallFolder(updateFolder));
    AddOptionsCard();
    AddFooter();
    UpdateSourceHint();
    UpdateSpaceHint();
    ApplyDetailsPane();
    DetectExistingInstall();
    SetKeyboardCues(KeyboardCuesAlwaysShown());
    return true;
}

bool KeyboardCuesAlwaysShown() {
    BOOL always = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &always, 0);
    return always != FALSE;
}

SIZE WindowSizeForDpi(UINT dpi) {
    RECT frame{0, 0, MulDiv(640, int(dpi), USER_DEFAULT_SCREEN_DPI),
               MulDiv(DetailsShown ? 660 : 422, int(dpi), USER_DEFAULT_SCREEN_DPI)};
    AdjustWindowRectExForDpi(&frame, FrameStyle, FALSE, 0, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void ApplyDpi(UINT dpi, const RECT& suggested) {
    SetWindowDpi(dpi);
    // The controls let go of the old fonts only once they have the new ones.
    UniqueFont oldUi = std::move(UiFont), oldTitle = std::move(TitleFont);
    MakeFonts(dpi);
    HDWP moves = BeginDeferWindowPos(int(Layout.size()));
    for (const Placement& placement : Layout) {
        RECT rect = ScaledRect(placement.design);
        if (!placement.control) {
            Cards[placement.card].rect = rect;
            continue;
        }
        SendMessageW(placement.control, WM_SETFONT, WPARAM(UiFont.get()), FALSE);
        if (moves)
            moves =
                DeferWindowPos(moves, placement.control, nullptr, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (moves) EndDeferWindowPos(moves);
    ForgetBackdrop();
    SetWindowIcons();
    SetWindowPos(MainWindow, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyDetailsPane();
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void UpdateSourceHint() {
    HWND deleteIso = Control(IDC_DELETE_ISO);
    if (IsChecked(IDC_SOURCE_FOLDER)) {
        SetWindowTextW(Control(IDC_SOURCE_HINT),
                       L"The folder with default.xex and the resources folder (from "
                       L"extract-xiso, Xenia, etc.). It's copied.");
        EnableWindow(deleteIso, FALSE);
        SendMessageW(deleteIso, BM_SETCHECK, BST_UNCHECKED, 0);
    } else {
        SetWindowTextW(Control(IDC_SOURCE_HINT), L"A dump of your own Xbox 360 disc of Gravelorn (2010).");
        EnableWindow(deleteIso, !InstallRunning);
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

int ClientHeight(bool detailsShown) {
    return detailsShown ? Scale(660) : Scale(422);
}

DetailsFit FitDetails(bool shown, int top, int frame, int workTop, int workBottom) {
    DetailsFit fit{ClientHeight(shown), Scale(650) - Scale(422), top};
    if (shown && top + fit.clientHeight + frame > workBottom) {
        // The pane gets shorter, down to a few lines, before the window leaves the work area.
        int margin = Scale(660) - Scale(650);
        fit.paneHeight = std::max(Scale(60), workBottom - top - frame - Scale(422) - margin);
        fit.clientHeight = Scale(422) + fit.paneHeight + margin;
    }
    if (fit.top + fit.clientHeight + frame > workBottom)
        fit.top = std::max(workTop, workBottom - fit.clientHeight - frame);
    return fit;
}

// Minimised, the window keeps the size it gets back in its placement (in workspace coordinates,
// which start at the work area of the primary monitor).
static POINT WorkspaceOrigin() {
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
    return {primary.rcWork.left - primary.rcMonitor.left, primary.rcWork.top - primary.rcMonitor.top};
}

void ApplyDetailsPane() {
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
    SIZE frame = FrameSize();
    DetailsFit fit = FitDetails(DetailsShown, window.top, frame.cy, work.top, work.bottom);
    RECT wanted{window.left, fit.top, window.left + Scale(640) + frame.cx,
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
    RECT pane = ScaledRect(12, 422, 616, 228);
    SetWindowPos(Control(IDC_DETAILS_LOG), nullptr, pane.left, pane.top, pane.right - pane.left,
                 fit.paneHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Control(IDC_DETAILS_LOG), DetailsShown ? SW_SHOW : SW_HIDE);
    SetWindowTextW(Control(IDC_DETAILS_TOGGLE), DetailsShown ? L"Hide details" : L"Show details");
}

void ShowDetails(bool shown) {
    DetailsShown = shown;
    ApplyDetailsPane();
}

HWND FirstFocus() {
    for (int id : {IDC_SOURCE_PATH, IDC_FOLDER_PATH})
        if (IsWindowEnabled(Control(id)) && GetWindowTextLengthW(Control(id)) == 0) return Control(id);
    return Control(IDC_INSTALL);
}

void SetBusy(bool busy) {
    InstallRunning = busy;
    // The keyboard stays with the window: a field that is disabled hands it to the Install button.
    HWND focus = GetFocus();
    for (int id : {IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT,
                   IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_FREE_SPACE})
        EnableWindow(Control(id), !busy);
    EnableWindow(Control(IDC_DELETE_ISO), !busy && !IsChecked(IDC_SOURCE_FOLDER));
    SetWindowTextW(Control(IDC_INSTALL), busy ? L"Cancel" : L"Install");
    if (focus && IsChild(MainWindow, focus) && !IsWindowEnabled(focus)) SetFocus(Control(IDC_INSTALL));
}
