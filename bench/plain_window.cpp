// The limit for the setup window's start: the same window made plainly. The same class of frame,
// size and place, the same 17 controls (classes, styles, texts, sizes and font) and the same
// manifest (common controls 6, DPI awareness), but no theme, owner drawing, painted header or
// cards, icons or dark title bar: what any program showing these controls pays.
#include <windows.h>

#include <commctrl.h>

namespace {

// wWinMain sets the Dpi and Font globals before Scale and AddControls read them, then registers
// the class and creates a frame that stays hidden at first. AddControls makes one scaled child for
// each row of the Controls table, then sets check marks, hint and visibility through the control
// ids. Only then is the window shown, and the message loop runs until PlainWindowProc posts the
// quit message.
constexpr DWORD FrameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
UINT Dpi = USER_DEFAULT_SCREEN_DPI;
HFONT Font = nullptr;

// MulDiv multiplies in 64 bits and rounds to the nearest pixel: at 144 DPI a length of 25 is 37.5,
// which becomes 38.
int Scale(int length) {
    return MulDiv(length, int(Dpi), USER_DEFAULT_SCREEN_DPI);
}

// Closing the window reaches DefWindowProcW, which destroys it; the WM_DESTROY that follows is
// what ends the message loop.
LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct PlainControl {
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;
    int x, y, width, height, id;
};

// The setup's controls in the order it makes them, at 96 DPI.
const PlainControl Controls[] = {
    {L"BUTTON", L"Disc image (.iso)", WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 28, 98, 150, 20, 110},
    {L"BUTTON", L"Extracted disc folder", BS_AUTORADIOBUTTON, 190, 98, 190, 20, 111},
    {L"EDIT", L"", WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, 28, 122, 488, 23, 100},
    {L"BUTTON", L"Browse...", WS_TABSTOP, 524, 121, 88, 25, 101},
    {L"STATIC", L"A dump of your own Xbox 360 disc of Gravelorn (2010).", 0, 28, 150, 588, 18, 116},
    {L"EDIT", L"C:\\Gravelorn-Ashvane", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 28, 204, 488, 23, 102},
    {L"BUTTON", L"Browse...", WS_TABSTOP, 524, 203, 88, 25, 103},
    {L"STATIC", L"", 0, 28, 232, 588, 18, 117},
    {L"BUTTON", L"Add a desktop shortcut to the launcher", WS_TABSTOP | BS_AUTOCHECKBOX, 28, 284, 580, 20,
     108},
    {L"BUTTON",
     L"Free up space: delete the build tools and leftovers (2-4 GB; the next update gets them again and "
     L"takes longer)",
     WS_TABSTOP | BS_AUTOCHECKBOX, 28, 304, 590, 20, 112},
    {L"BUTTON", L"Delete the disc image once it's extracted (the game doesn't need it)",
     WS_TABSTOP | BS_AUTOCHECKBOX, 28, 324, 580, 20, 113},
    {L"STATIC", L"Ready.", SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS, 12, 364, 410, 20, 105},
    {L"BUTTON", L"Play", WS_TABSTOP, 434, 359, 90, 28, 109},
    {L"BUTTON", L"Install", WS_TABSTOP | BS_DEFPUSHBUTTON, 530, 359, 98, 28, 104},
    {PROGRESS_CLASSW, L"", 0, 12, 394, 504, 16, 106},
    {L"BUTTON", L"Show details", WS_TABSTOP, 524, 390, 104, 24, 114},
    {L"EDIT", L"", WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 12, 422, 616, 228,
     107},
};

void AddControls(HWND window, HINSTANCE instance) {
    for (const PlainControl& c : Controls) {
        // For a child window the menu parameter carries the control's id, which the GetDlgItem
        // calls below depend on.
        HWND control = CreateWindowExW(0, c.className, c.text, c.style | WS_CHILD | WS_VISIBLE, Scale(c.x),
                                       Scale(c.y), Scale(c.width), Scale(c.height), window,
                                       reinterpret_cast<HMENU>(INT_PTR(c.id)), instance, nullptr);
        SendMessageW(control, WM_SETFONT, WPARAM(Font), TRUE);
    }
    SendMessageW(GetDlgItem(window, 110), BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(GetDlgItem(window, 108), BM_SETCHECK, BST_CHECKED, 0);
    // A limit of 0 doesn't forbid text: it raises the edit control's default limit to the largest
    // it allows.
    SendMessageW(GetDlgItem(window, 107), EM_LIMITTEXT, 0, 0);
    // The free-space hint asks the drive, as the setup's does.
    ULARGE_INTEGER available{};
    wchar_t hint[128] = L"";
    // This asks for the bytes available to the calling user, shown in decimal megabytes:
    // 8,500,000,000 bytes reads as 8500 MB. If the call fails, the hint stays empty.
    if (GetDiskFreeSpaceExW(L"C:\\", &available, nullptr, nullptr))
        wsprintfW(hint, L"%u MB free on that drive; about 8 GB is needed (4 GB once the disc is extracted).",
                  unsigned(available.QuadPart / 1000000));
    SetWindowTextW(GetDlgItem(window, 117), hint);
    // Play waits for a finished build and the details pane for its button.
    ShowWindow(GetDlgItem(window, 109), SW_HIDE);
    ShowWindow(GetDlgItem(window, 107), SW_HIDE);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    // The progress bar's class has to be registered before AddControls creates one.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    Dpi = GetDpiForSystem();
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, Dpi);
    Font = CreateFontIndirectW(&metrics.lfMessageFont);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is passed as its index plus one, so that index 0 isn't
    // taken for no brush.
    windowClass.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"BenchPlainWindow";
    RegisterClassW(&windowClass);
    // This is the client area, which the next call grows by caption and borders, making left and
    // top negative; hence the subtractions for width and height. At 96 DPI it ends at 422, just
    // where the details pane (107) begins, so that pane lies below the visible part.
    RECT frame{0, 0, Scale(640), Scale(422)};
    AdjustWindowRectExForDpi(&frame, FrameStyle, FALSE, 0, Dpi);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // A third of the spare height goes above the window: 450 pixels high on a 1080 screen, it
    // starts at 210.
    HWND window = CreateWindowExW(0, L"BenchPlainWindow", L"Gravelorn Ashvane Setup",
                                  WS_CLIPCHILDREN | FrameStyle, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                  (GetSystemMetrics(SM_CYSCREEN) - height) / 3, width, height, nullptr,
                                  nullptr, instance, nullptr);
    if (!window) return 1;
    AddControls(window, instance);
    ShowWindow(window, showCommand);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW gives Tab and the arrow keys their dialog meaning. A message it takes
        // is already dispatched, so passing it on would handle it twice.
        if (IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // WM_SETFONT doesn't hand the font over to the controls, so it is deleted here, after the loop
    // has ended.
    DeleteObject(Font);
    return 0;
}
