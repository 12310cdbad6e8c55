/*
 * Creates the setup window with its controls and refits them when the details pane, the DPI or the
 * contrast setting changes. Positions start as rectangles in design units; AddControl records each
 * in state.Layout, so that ApplyDpi can compute the real ones again from the same source.
 * state.Growth, the extra height the free-space label needs, enters nearly every rectangle here,
 * so the DPI and the font have to be settled first, then the growth, then the layout. Creation and
 * a DPI change both pass through ApplyDetailsPane, which has the last word on the window's height,
 * the log pane and the progress bar.
 */
#include "ui/main_window.h"

#include "install/layout.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"
#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/field_names.h"
#include "ui/focus.h"
#include "ui/folder_check.h"
#include "ui/layout.h"
#include "ui/owner_draw.h"
#include "ui/status_line.h"
#include "ui/theme.h"
#include "ui/tips.h"
#include "ui/window_state.h"

#include <commctrl.h>

#include <algorithm>

// Without WS_THICKFRAME or WS_MAXIMIZEBOX the user can't resize the window, so its size comes from
// the layout code. Without WS_VISIBLE the controls are added while it isn't on screen yet.
// WS_CLIPCHILDREN keeps the window's own painting off its controls.
static constexpr DWORD WindowStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The progress bar, and the bar beside "Open log" while the details pane is open.
static constexpr RECT ProgressDesign = {12, 394, 516, 410};
// Ends at 412, 8 units before "Open log" starts at 420. That button ends at 516, where the full
// bar does, so the two together fill the same width.
static constexpr RECT ShortProgressDesign = {12, 394, 412, 410};
static constexpr RECT OpenLogDesign = {420, 390, 516, 414};

// A child control in the window's font and theme; a group box becomes a painted card (no window).
static HWND AddControl(WindowState& state, const wchar_t* className, const wchar_t* text, DWORD style, int x,
                       int y, int width, int height, int id) {
    // The unscaled, ungrown rectangle is what goes into state.Layout. Scaling an already scaled
    // one at each DPI change would add up rounding errors.
    RECT design{x, y, x + width, y + height};
    RECT rect = ScaledRect(Grown(design, state.Growth), state.WindowDpi);
    std::vector<Card>& cards = state.Backdrop.Cards;
    // The low four bits of a button's style hold one type number, not separate flags, so they are
    // masked out and compared as a whole.
    if (_wcsicmp(className, L"BUTTON") == 0 && (style & 0xF) == BS_GROUPBOX) {
        cards.push_back({MainWindow, rect, text ? text : L""});
        // A null control marks the entry as a card, and the card is named by its index because a
        // pointer into the vector would dangle once a later push_back reallocates it.
        state.Layout.push_back({nullptr, cards.size() - 1, design});
        return nullptr;
    }
    // For a child window the menu argument carries the control's id. WS_VISIBLE is added for every
    // control, so one that should start hidden has to be hidden after this call.
    HWND control = CreateWindowExW(0, className, text, style | WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                                   rect.right - rect.left, rect.bottom - rect.top, MainWindow,
                                   reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    // WM_SETFONT hands over no ownership: state.UiFont keeps the font, which must live until the
    // control has been given another one.
    SendMessageW(control, WM_SETFONT, WPARAM(state.UiFont.get()), TRUE);
    ApplyControlTheme(control, state.Colors);
    // The 0 is no card index here. Code that walks the layout has to test the control before it
    // uses the card.
    state.Layout.push_back({control, 0, design});
    return control;
}

// The header has no windows: the window paints its icon, title and description itself.
static void AddHeader(WindowBackdrop& backdrop) {
    // Stored in design units, as are the labels below, while the cards' rectangles are stored
    // scaled.
    backdrop.HeaderIcon = {16, 12, 16 + 48, 12 + 48};
    backdrop.Labels.push_back({{76, 14, 76 + 540, 14 + 26}, L"Gravelorn Ashvane Setup", true});
    backdrop.Labels.push_back(
        {{76, 40, 76 + 548, 40 + 32},
         L"Builds the game from your own copy of Gravelorn. The build tools are downloaded if they aren't "
         L"installed; nothing from the game is downloaded.",
         false});
}

// The hints take the pointer (SS_NOTIFY), so that their tips show.
static void AddSourceCard(WindowState& state) {
    AddControl(state, L"BUTTON", SourceTitle, BS_GROUPBOX, 12, 78, 616, 96, 0);
    // WS_GROUP opens the radio buttons' group, and the one on the path edit below ends it.
    // Checking one button clears the others of its group, so a button added between them would
    // join the choice.
    AddControl(state, L"BUTTON", L"&Disc image (.iso)", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 28, 98,
               150, 20, IDC_SOURCE_ISO);
    AddControl(state, L"BUTTON", L"&Extracted disc folder", BS_AUTORADIOBUTTON, 190, 98, 190, 20,
               IDC_SOURCE_FOLDER);
    SendMessageW(Control(IDC_SOURCE_ISO), BM_SETCHECK, BST_CHECKED, 0);
    AddFieldLabel(MainWindow, SourceTitle);
    AddControl(state, L"EDIT", L"", WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, 28, 122, 488, 23,
               IDC_SOURCE_PATH);
    AddControl(state, L"BUTTON", L"B&rowse...", WS_TABSTOP, 524, 121, 88, 25, IDC_SOURCE_BROWSE);
    // With SS_NOPREFIX an ampersand in the hint shows as it is; otherwise it would vanish and
    // underline the letter after it.
    AddControl(state, L"STATIC", L"", SS_NOTIFY | SS_NOPREFIX, 28, 150, 588, 18, IDC_SOURCE_HINT);
    Mark(Control(IDC_SOURCE_HINT), DimTextMark);
}

static void AddFolderCard(WindowState& state, const std::wstring& folder) {
    AddControl(state, L"BUTTON", FolderTitle, BS_GROUPBOX, 12, 182, 616, 74, 0);
    AddFieldLabel(MainWindow, FolderTitle);
    AddControl(state, L"EDIT", folder.c_str(), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 28, 204, 488, 23,
               IDC_FOLDER_PATH);
    // The mnemonic is O because the other Browse button has R. The letters in use are D, E, R, O,
    // S, F, L and I; a new caption needs a different one to stay unambiguous.
    AddControl(state, L"BUTTON", L"Br&owse...", WS_TABSTOP, 524, 203, 88, 25, IDC_FOLDER_BROWSE);
    AddControl(state, L"STATIC", L"", SS_NOTIFY | SS_NOPREFIX, 28, 232, 588, 18, IDC_SPACE_HINT);
    Mark(Control(IDC_SPACE_HINT), DimTextMark);
}

static constexpr wchar_t FreeSpaceLabel[] =
    L"&Free up space: delete the build tools and leftovers (2-4 GB; the next update gets them again and "
    L"takes longer)";
// One row high, 304 to 324, where the next check box starts. The control and FreeSpaceGrowth both
// use this rectangle, so the width that is measured is the width the label gets.
static constexpr RECT FreeSpaceDesign = {28, 304, 618, 324};

static void AddOptionsCard(WindowState& state) {
    AddControl(state, L"BUTTON", L"When it's done", BS_GROUPBOX, 12, 264, 616, 86, 0);
    AddControl(state, L"BUTTON", L"Add a desktop &shortcut to the launcher", WS_TABSTOP | BS_AUTOCHECKBOX, 28,
               284, 580, 20, IDC_SHORTCUT);
    SendMessageW(Control(IDC_SHORTCUT), BM_SETCHECK, BST_CHECKED, 0);
    AddControl(state, L"BUTTON", FreeSpaceLabel, WS_TABSTOP | BS_AUTOCHECKBOX, FreeSpaceDesign.left,
               FreeSpaceDesign.top, FreeSpaceDesign.right - FreeSpaceDesign.left,
               FreeSpaceDesign.bottom - FreeSpaceDesign.top, IDC_FREE_SPACE);
    // The painting breaks a label into lines because of this mark. Without it the text would be
    // drawn on one line and end in an ellipsis when too long.
    Mark(Control(IDC_FREE_SPACE), WrapsMark);
    AddControl(state, L"BUTTON", L"De&lete the disc image once it's extracted (the game doesn't need it)",
               WS_TABSTOP | BS_AUTOCHECKBOX, 28, 324, 580, 20, IDC_DELETE_ISO);
}

// The free-space check box's label in the window's font at a DPI: the window grows by the lines it
// needs.
static int FreeSpaceGrowth(UINT dpi, HFONT uiFont) {
    RECT box = ScaledRect(FreeSpaceDesign, dpi);
    RECT label = CheckLabelRoom(box, Scale(CheckRowHeight, dpi), dpi);
    // A memory DC needs no window: CreateMainWindow asks for the growth before the window exists,
    // and WindowSizeAt asks for a DPI the window doesn't have yet. The font passed in must belong
    // to the same DPI as the rectangle.
    UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    Selection font(dc.get(), uiFont);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    // Each line past the first adds its height: the first one sits in the row a one-line box has.
    return GrowthForLines(LabelLines(dc.get(), FreeSpaceLabel, label.right - label.left), metrics.tmHeight,
                          dpi);
}

static void AddFooter(WindowState& state) {
    AddControl(state, L"STATIC", L"Ready.", SS_NOTIFY | SS_NOPREFIX, StatusDesign.left, StatusDesign.top,
               StatusDesign.right - StatusDesign.left, StatusDesign.bottom - StatusDesign.top, IDC_STATUS);
    MakeStatusLine(Control(IDC_STATUS), state.WindowDpi);
    AddControl(state, L"BUTTON", L"Play", WS_TABSTOP, 434, 359, 90, 28, IDC_PLAY);
    // AddControl makes every control visible, so this one is hidden right away.
    ShowWindow(Control(IDC_PLAY), SW_HIDE);
    // BS_DEFPUSHBUTTON alone doesn't change the look, as the painting treats both push button
    // styles alike; the accent look comes from the mark.
    AddControl(state, L"BUTTON", L"&Install", WS_TABSTOP | BS_DEFPUSHBUTTON, 530, 359, 98, 28, IDC_INSTALL);
    Mark(Control(IDC_INSTALL), PrimaryButtonMark);
    AddControl(state, PROGRESS_CLASSW, L"", 0, ProgressDesign.left, ProgressDesign.top,
               ProgressDesign.right - ProgressDesign.left, ProgressDesign.bottom - ProgressDesign.top,
               IDC_PROGRESS);
    AddControl(state, L"BUTTON", L"Open log", WS_TABSTOP, OpenLogDesign.left, OpenLogDesign.top,
               OpenLogDesign.right - OpenLogDesign.left, OpenLogDesign.bottom - OpenLogDesign.top,
               IDC_OPEN_LOG);
    ShowWindow(Control(IDC_OPEN_LOG), SW_HIDE);
    AddControl(state, L"BUTTON", L"Show details", WS_TABSTOP, 524, 390, 104, 24, IDC_DETAILS_TOGGLE);
    AddControl(state, L"EDIT", L"", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 12,
               422, 616, 228, IDC_DETAILS_LOG);
    // Zero raises the limit to the largest an edit control allows. With the default of about
    // 32,000 characters, text added by EM_REPLACESEL would be cut off in a long log.
    SendMessageW(Control(IDC_DETAILS_LOG), EM_LIMITTEXT, 0, 0);
}

std::wstring InitialInstallFolder(const std::wstring& updateFolder, const std::filesystem::path& setupFolder,
                                  const std::wstring& systemDrive) {
    if (!updateFolder.empty()) return updateFolder;
    // The checkout is a subfolder of the install folder, so the answer is the folder that holds
    // it, not the checkout itself.
    if (Exists(setupFolder / CheckoutFolderName / L".git")) return setupFolder.wstring();
    // The drive comes without a backslash: "D:" gives D:\Gravelorn-Ashvane.
    return systemDrive + L"\\" + DefaultFolderName;
}

static std::wstring DefaultInstallFolder(const std::wstring& updateFolder) {
    wchar_t module[260] = {};
    GetModuleFileNameW(nullptr, module, 260);
    // The fallback for when SystemDrive isn't set.
    wchar_t drive[8] = L"C:";
    GetEnvironmentVariableW(L"SystemDrive", drive, 8);
    return InitialInstallFolder(updateFolder, std::filesystem::path(module).parent_path(), drive);
}

static RECT WorkAreaOf(const RECT& window) {
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first. The nearest monitor is asked for,
    // so even a rectangle outside every screen gets a work area.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

// Centred across the screen, a third of the free height from the top, and inside the work area
// when it is smaller than the window.
static RECT CentredWindow(UINT dpi, int growth) {
    // Measured with the details pane closed. On a 1920 by 1080 screen a window of 640 by 460 would
    // start at x = (1920 - 640) / 2 = 640 and y = (1080 - 460) / 3 = 206.
    SIZE size = WindowSizeForDpi(dpi, false, growth);
    int width = size.cx, height = size.cy;
    int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 3;
    RECT work = WorkAreaOf({x, y, x + width, y + height});
    // The left and top limits are applied last, so they win when the window is larger than the
    // work area and the title bar stays in reach. With a work area from 0 to 728 and a height of
    // 800, the inner min gives -72 and the max brings it back to 0.
    x = std::max<int>(work.left, std::min<int>(x, work.right - width));
    y = std::max<int>(work.top, std::min<int>(y, work.bottom - height));
    return {x, y, x + width, y + height};
}

bool CreateMainWindow(WindowState& state, HINSTANCE instance, const std::wstring& updateFolder) {
    state.AutoUpdate = !updateFolder.empty();
    state.Colors = HighContrastOn() ? SystemPalette() : DarkPalette;
    state.Growth = FreeSpaceGrowth(state.WindowDpi, state.UiFont.get());
    // Made where and as large as it stays, so that nothing is laid out or painted twice.
    RECT window = CentredWindow(state.WindowDpi, state.Growth);
    // The class must be registered by now. The state travels as the creation parameter, because
    // messages already reach the window procedure before CreateWindowExW returns and SetMainWindow
    // runs.
    SetMainWindow(CreateWindowExW(0, WindowClassName, L"Gravelorn Ashvane Setup", WindowStyle, window.left,
                                  window.top, window.right - window.left, window.bottom - window.top, nullptr,
                                  nullptr, instance, &state));
    if (!MainWindow) return false;
    // The window can open on a monitor whose DPI differs from the one assumed. This is settled
    // before the first control is added, so the controls are created once, with the right font and
    // size.
    if (UINT dpi = GetDpiForWindow(MainWindow); dpi != state.WindowDpi) {
        SetWindowDpi(state, dpi);
        state.Growth = FreeSpaceGrowth(state.WindowDpi, state.UiFont.get());
        window = CentredWindow(dpi, state.Growth);
        SetWindowPos(MainWindow, nullptr, window.left, window.top, window.right - window.left,
                     window.bottom - window.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ApplyDarkTitleBar(MainWindow, state.Colors);
    SetWindowIcons(state);
    AddHeader(state.Backdrop);
    AddSourceCard(state);
    AddFolderCard(state, DefaultInstallFolder(updateFolder));
    AddOptionsCard(state);
    AddFooter(state);
    AddTextTips(state);
    UpdateSourceHint(state);
    // Finds the log, the progress bar and the buttons by their ids, so it has to follow AddFooter.
    ApplyDetailsPane(state);
    CheckFolder(state);
    state.KeyboardCues = KeyboardCuesAlwaysShown();
    return true;
}

void ApplyContrast(WindowState& state) {
    Palette colours = HighContrastOn() ? SystemPalette() : DarkPalette;
    // All the palette's fields are compared, so changing from one high-contrast theme to another
    // counts too, while a message about an unrelated setting costs no repaint.
    if (colours == state.Colors) return;
    state.Colors = colours;
    ApplyDarkTitleBar(MainWindow, colours);
    for (const Placement& placement : state.Layout)
        if (placement.control) ApplyControlTheme(placement.control, colours);
    state.Backdrop.Forget();
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

SIZE WindowSizeAt(const WindowState& state, UINT dpi) {
    // The window is still at its old DPI when this is asked, so state.UiFont would give the wrong
    // line count. A temporary font is measured and the state stays as it is.
    UniqueFont font = MessageFont(dpi);
    return WindowSizeForDpi(dpi, state.DetailsShown, FreeSpaceGrowth(dpi, font.get()));
}

void ApplyDpi(WindowState& state, UINT dpi, const RECT& suggested) {
    // The controls let go of the old fonts only once they have the new ones.
    UniqueFont oldUi = std::move(state.UiFont), oldTitle = std::move(state.TitleFont);
    SetWindowDpi(state, dpi);
    // Has to follow SetWindowDpi, since it measures with the new font, and come before the loop,
    // where each rectangle depends on it.
    state.Growth = FreeSpaceGrowth(state.WindowDpi, state.UiFont.get());
    MakeStatusLine(Control(IDC_STATUS), dpi);
    HDWP moves = BeginDeferWindowPos(int(state.Layout.size()));
    for (const Placement& placement : state.Layout) {
        // Worked out from the design rectangle and not from the current position, so moving back
        // and forth between monitors ends at the same layout.
        RECT rect = ScaledRect(Grown(placement.design, state.Growth), state.WindowDpi);
        if (!placement.control) {
            state.Backdrop.Cards[placement.card].rect = rect;
            continue;
        }
        // FALSE asks for no repaint yet: the RedrawWindow at the end paints everything once, in
        // its final place.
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
    // The loop gave the progress bar its full width and the log its design height. With the
    // details open, this restores the short bar and the height that fits, and it may correct the
    // suggested window rectangle.
    ApplyDetailsPane(state);
    RedrawWindow(MainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

// Minimised, the window keeps the size it gets back in its placement (in workspace coordinates,
// which start at the work area of the primary monitor).
static POINT WorkspaceOrigin() {
    MONITORINFO primary{};
    primary.cbSize = sizeof primary;
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &primary);
    // With a 40 pixel taskbar along the top of the primary monitor this is (0, 40); with the
    // taskbar at the bottom it is (0, 0).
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
        // From workspace to screen coordinates, which the work area is given in. With the origin
        // (0, 40), a stored top of 100 becomes 140 here, and the same offset is taken off again
        // before the placement is written.
        OffsetRect(&window, origin.x, origin.y);
    } else {
        GetWindowRect(MainWindow, &window);
    }
    RECT work = WorkAreaOf(window);
    UINT dpi = state.WindowDpi;
    SIZE frame = FrameSize(dpi);
    DetailsFit fit =
        FitDetails(state.DetailsShown, window.top, frame.cy, work.top, work.bottom, dpi, state.Growth);
    // The left edge stays, and the width follows from the DPI alone. The fit decides the top as
    // well as the height, so the window can move vertically.
    RECT wanted{window.left, fit.top, window.left + Scale(ClientWidth, dpi) + frame.cx,
                fit.top + fit.clientHeight + frame.cy};
    if (minimised) {
        OffsetRect(&wanted, -origin.x, -origin.y);
        placement.rcNormalPosition = wanted;
        // The show command is still the one read above, so the window stays minimised and takes
        // the new size when it is restored.
        SetWindowPlacement(MainWindow, &placement);
    } else if (!EqualRect(&wanted, &window)) {
        SetWindowPos(MainWindow, nullptr, wanted.left, wanted.top, wanted.right - wanted.left,
                     wanted.bottom - wanted.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | (fit.top == window.top ? SWP_NOMOVE : 0));
    }
    RECT pane = ScaledRect(Grown(PaneDesign, state.Growth), dpi);
    // The height comes from the fit and not from the design, so the pane can differ from its
    // design height.
    SetWindowPos(Control(IDC_DETAILS_LOG), nullptr, pane.left, pane.top, pane.right - pane.left,
                 fit.paneHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    // "Open log" comes with the pane, left of its toggle, where the progress bar gives way to it.
    RECT bar =
        ScaledRect(Grown(state.DetailsShown ? ShortProgressDesign : ProgressDesign, state.Growth), dpi);
    SetWindowPos(Control(IDC_PROGRESS), nullptr, bar.left, bar.top, bar.right - bar.left,
                 bar.bottom - bar.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(Control(IDC_OPEN_LOG), state.DetailsShown ? SW_SHOW : SW_HIDE);
    ShowWindow(Control(IDC_DETAILS_LOG), state.DetailsShown ? SW_SHOW : SW_HIDE);
    // The edit keeps its first line where it was when it gets shorter: the end would fall out of view.
    if (state.DetailsShown) SendMessageW(Control(IDC_DETAILS_LOG), WM_VSCROLL, SB_BOTTOM, 0);
    SetWindowTextW(Control(IDC_DETAILS_TOGGLE), state.DetailsShown ? L"Hide details" : L"Show details");
}

void ShowDetails(WindowState& state, bool shown) {
    // Set first, because ApplyDetailsPane reads the flag to size the window and to pick the
    // captions.
    state.DetailsShown = shown;
    ApplyDetailsPane(state);
}

void SetBusy(WindowState& state, bool busy) {
    state.InstallRunning = busy;
    // Idle again, the window manages every input: it no longer shows an install it found.
    if (!busy) state.InstallShown = false;
    // The keyboard stays with the window: a field that is disabled hands it to the Install button.
    HWND focus = GetFocus();
    for (int id : {IDC_SOURCE_PATH, IDC_SOURCE_BROWSE, IDC_FOLDER_PATH, IDC_FOLDER_BROWSE, IDC_SHORTCUT,
                   IDC_SOURCE_ISO, IDC_SOURCE_FOLDER, IDC_FREE_SPACE})
        EnableWindow(Control(id), !busy);
    // Handled apart from the loop: an extracted folder has no disc image to delete, so the box
    // stays disabled for that source even when idle.
    EnableWindow(Control(IDC_DELETE_ISO), !busy && !IsChecked(IDC_SOURCE_FOLDER));
    SetWindowTextW(Control(IDC_INSTALL), busy ? L"Cancel" : L"&Install");
    // Checked after the inputs were switched, so focus moves only if its control has just lost it
    // or was disabled before. Focus in the log or on the Install button stays there, and IsChild
    // leaves windows outside this one alone.
    if (focus && IsChild(MainWindow, focus) && !IsWindowEnabled(focus)) SetFocus(Control(IDC_INSTALL));
}
