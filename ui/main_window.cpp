#include "ui/main_window.h"

#include "install/layout.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "ui/controls.h"
#include "ui/theme.h"

#include <commctrl.h>

UniqueFont UiFont;
UniqueFont TitleFont;
bool AutoUpdate = false;
bool DetailsShown = false;
std::atomic<bool> InstallRunning{false};

static LOGFONTW MessageFont{};
// The header's icon must outlive the static control that shows it.
static UniqueIcon HeaderIcon;

void CreateUiFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    MessageFont = metrics.lfMessageFont;
    UiFont.reset(CreateFontIndirectW(&MessageFont));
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
    if (_wcsicmp(className, L"BUTTON") == 0 && (style & 0xF) == BS_GROUPBOX) {
        AddCard(MainWindow, {x, y, x + width, y + height}, text);
        return nullptr;
    }
    HWND control =
        CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, x, y, width, height, MainWindow,
                        reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, WPARAM(UiFont.get()), TRUE);
    ApplyControlTheme(control);
    return control;
}

static void Mark(int id, const wchar_t* property) {
    SetPropW(Control(id), property, HANDLE(1));
}

static void AddHeader() {
    HWND icon = AddControl(L"STATIC", L"", SS_ICON, 16, 12, 48, 48, 0);
    HeaderIcon.reset(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR)));
    SendMessageW(icon, STM_SETICON, WPARAM(HeaderIcon.get()), 0);
    HWND title = AddControl(L"STATIC", L"Gravelorn Ashvane Setup", 0, 76, 14, 540, 26, 0);
    SendMessageW(title, WM_SETFONT, WPARAM(TitleFont.get()), TRUE);
    SetPropW(title, L"frAccent", HANDLE(1));
    AddControl(
        L"STATIC",
        L"Builds the game from your own copy of Gravelorn. The build tools are downloaded if they aren't "
        L"installed; nothing from the game is downloaded.",
        0, 76, 40, 548, 32, 0);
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

static void CentreWindow() {
    RECT rect{};
    GetWindowRect(MainWindow, &rect);
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 3;
    SetWindowPos(MainWindow, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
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

bool CreateMainWindow(HINSTANCE instance, const std::wstring& updateFolder) {
    AutoUpdate = !updateFolder.empty();
    SetMainWindow(CreateWindowExW(0, WindowClassName, L"Gravelorn Ashvane Setup",
                                  WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 100, 100, nullptr, nullptr, instance, nullptr));
    if (!MainWindow) return false;
    ApplyDarkTitleBar(MainWindow);
    LOGFONTW title = MessageFont;
    title.lfHeight = title.lfHeight * 3 / 2;
    title.lfWeight = FW_BOLD;
    TitleFont.reset(CreateFontIndirectW(&title));
    AddHeader();
    AddSourceCard();
    AddFolderCard(DefaultInstallFolder(updateFolder));
    AddOptionsCard();
    AddFooter();
    UpdateSourceHint();
    UpdateSpaceHint();
    ApplyDetailsPane();
    CentreWindow();
    DetectExistingInstall();
    return true;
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
    return detailsShown ? 660 : 422;
}

void ApplyDetailsPane() {
    RECT rect{0, 0, 640, ClientHeight(DetailsShown)};
    AdjustWindowRect(&rect, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE);
    SetWindowPos(MainWindow, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOMOVE);
    ShowWindow(Control(IDC_DETAILS_LOG), DetailsShown ? SW_SHOW : SW_HIDE);
    SetWindowTextW(Control(IDC_DETAILS_TOGGLE), DetailsShown ? L"Hide details" : L"Show details");
}

void ShowDetails(bool shown) {
    DetailsShown = shown;
    ApplyDetailsPane();
}

void SetBusy(bool busy) {
    InstallRunning = busy;
    for (int id : {IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT,
                   IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_FREE_SPACE})
        EnableWindow(Control(id), !busy);
    EnableWindow(Control(IDC_DELETE_ISO), !busy && !IsChecked(IDC_SOURCE_FOLDER));
    SetWindowTextW(Control(IDC_INSTALL), busy ? L"Cancel" : L"Install");
}
