/*
 * Makes the real main window on the calling thread, handles its messages there and reads back what
 * it paints. Posted messages wait until PumpUntil or a box's own loop takes them, so a test acts,
 * then pumps until the effect shows. BoxAnswerer polls the top-level windows from a second thread
 * and shares two atomics with the test.
 */
#include "tests/ui/in_process_window.h"

#include "services/report.h"
#include "ui/dpi.h"
#include "ui/main_window.h"
#include "ui/window_proc.h"

InProcessWindow::InProcessWindow() {
    // Static, as a class name registers just once per process while several windows may be made.
    static const bool registered = RegisterMainWindowClass(GetModuleHandleW(nullptr));
    CreateUiFont(state_);
    made_ = registered && CreateMainWindow(state_, GetModuleHandleW(nullptr), L"");
}

InProcessWindow::~InProcessWindow() {
    if (!made_) return;
    DestroyWindow(MainWindow);
    // The window's end asks this thread's loop to end, which would close the next test's boxes.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

bool PumpUntil(const std::function<bool()>& condition, int seconds) {
    // The unsigned difference survives the tick count's wrap: from 0xFFFFFF00 to 0x100 is 0x200,
    // 512 ms.
    for (DWORD start = GetTickCount(); GetTickCount() - start < DWORD(seconds) * 1000;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (condition()) return true;
        // The 20 ms limit lets a condition that changes without a message be noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return condition();
}

namespace {

struct BoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<BoxSearch*>(lParam);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (owner != search->processId || wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

BoxAnswerer::BoxAnswerer(int button)
    : thread_([this, button] {
          while (!stop_) {
              BoxSearch search{GetCurrentProcessId(), nullptr};
              EnumWindows(FindBox, LPARAM(&search));
              // A box is found while it is still being made, before it has its buttons.
              HWND pressed = search.found ? GetDlgItem(search.found, button) : nullptr;
              if (pressed) {
                  PostMessageW(pressed, BM_CLICK, 0, 0);
                  // Waits up to 2 s (200 times 10 ms) for the box to go, so that the next round
                  // doesn't press and count it again.
                  for (int i = 0; i < 200 && IsWindow(search.found); ++i)
                      Sleep(10);
                  ++answered_;
              }
              Sleep(20);
          }
      }) {}

BoxAnswerer::~BoxAnswerer() {
    stop_ = true;
    thread_.join();
}

// The window's own painting, as PrintWindow and the themed buttons get it.
COLORREF PaintedPixel(int x, int y) {
    HDC screen = GetDC(MainWindow);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC, since a new memory DC holds a monochrome bitmap; x + 1 by y + 1
    // just contains the pixel.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, x + 1, y + 1);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(MainWindow, WM_PRINTCLIENT, WPARAM(dc), PRF_CLIENT);
    COLORREF colour = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(MainWindow, screen);
    return colour;
}
