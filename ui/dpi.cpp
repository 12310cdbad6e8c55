/*
 * Makes the window's fonts and icons for one DPI and keeps them in the window's state.
 * SetWindowDpi stores the DPI that SetWindowIcons reads, so it has to run first.
 */
#include "ui/dpi.h"

#include "services/report.h"
#include "ui/window_state.h"

static LOGFONTW MessageFontFor(UINT dpi) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics.lfMessageFont;
}

UniqueFont MessageFont(UINT dpi) {
    LOGFONTW font = MessageFontFor(dpi);
    return UniqueFont(CreateFontIndirectW(&font));
}

void SetWindowDpi(WindowState& state, UINT dpi) {
    // A DPI of 0 stands for the default of 96.
    state.WindowDpi = dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
    LOGFONTW message = MessageFontFor(state.WindowDpi);
    state.UiFont.reset(CreateFontIndirectW(&message));
    LOGFONTW title = message;
    // The sign is kept, as a negative height means character height: -12 becomes -18.
    title.lfHeight = title.lfHeight * 3 / 2;
    title.lfWeight = FW_BOLD;
    state.TitleFont.reset(CreateFontIndirectW(&title));
}

void CreateUiFont(WindowState& state) {
    SetWindowDpi(state, GetDpiForSystem());
}

void SetWindowIcons(WindowState& state) {
    UINT dpi = state.WindowDpi;
    // The class's icons do only while the window has never had its own. After that, a return to
    // the system's DPI must replace them too, because a window's icon goes before its class's.
    if (dpi == GetDpiForSystem() && !state.BigIcon) return;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    int bigSize = GetSystemMetricsForDpi(SM_CXICON, dpi),
        smallSize = GetSystemMetricsForDpi(SM_CXSMICON, dpi);
    state.BigIcon.reset(
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, bigSize, bigSize, 0)));
    state.SmallIcon.reset(
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, smallSize, smallSize, 0)));
    SendMessageW(MainWindow, WM_SETICON, ICON_BIG, LPARAM(state.BigIcon.get()));
    SendMessageW(MainWindow, WM_SETICON, ICON_SMALL, LPARAM(state.SmallIcon.get()));
}
