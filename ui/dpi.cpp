#include "ui/dpi.h"

#include "services/report.h"
#include "ui/window_state.h"

void SetWindowDpi(WindowState& state, UINT dpi) {
    state.WindowDpi = dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, state.WindowDpi))
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    state.UiFont.reset(CreateFontIndirectW(&metrics.lfMessageFont));
    LOGFONTW title = metrics.lfMessageFont;
    title.lfHeight = title.lfHeight * 3 / 2;
    title.lfWeight = FW_BOLD;
    state.TitleFont.reset(CreateFontIndirectW(&title));
}

void CreateUiFont(WindowState& state) {
    SetWindowDpi(state, GetDpiForSystem());
}

void SetWindowIcons(WindowState& state) {
    UINT dpi = state.WindowDpi;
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
