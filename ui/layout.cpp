/*
 * Computes the window's sizes and positions from its 96-DPI design. Growth is in design pixels and
 * is added before scaling, while FitDetails compares real pixels with the work area.
 * GrowthForLines supplies the growth that Grown and ClientHeight apply.
 */
#include "ui/layout.h"

#include <algorithm>

// The frame around the client area is that of this style (the window adds WS_CLIPCHILDREN).
static constexpr DWORD FrameStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

int Scale(int value, UINT dpi) {
    return MulDiv(value, int(dpi), USER_DEFAULT_SCREEN_DPI);
}

// Scaling the edges lets a width vary by a pixel: at 144 DPI, x 5 and width 5 give edges 8 and 15,
// so 7 pixels, though Scale(5) is 8.
RECT ScaledRect(int x, int y, int width, int height, UINT dpi) {
    return {Scale(x, dpi), Scale(y, dpi), Scale(x + width, dpi), Scale(y + height, dpi)};
}

RECT ScaledRect(const RECT& design, UINT dpi) {
    return {Scale(design.left, dpi), Scale(design.top, dpi), Scale(design.right, dpi),
            Scale(design.bottom, dpi)};
}

// Whole multiples only: 1 at 144 DPI, 2 at 240, 3 at 288.
int LineWidth(UINT dpi) {
    return dpi >= 2 * USER_DEFAULT_SCREEN_DPI ? int(dpi / USER_DEFAULT_SCREEN_DPI) : 1;
}

RECT Grown(const RECT& design, int growth) {
    RECT grown = design;
    if (design.top >= GrowthLine)
        OffsetRect(&grown, 0, growth);
    else if (design.bottom >= GrowthLine)
        grown.bottom += growth;
    return grown;
}

int GrowthForLines(int lines, int lineHeight, UINT dpi) {
    if (lines <= 1) return 0;
    // At 168 DPI a 20-pixel line gives 11, which scales back to only 19, so it becomes 12; three
    // lines then grow the window by 24.
    int perLine = MulDiv(lineHeight, USER_DEFAULT_SCREEN_DPI, int(dpi));
    // Rounded up, so that the scaled room never falls short of the lines.
    if (Scale(perLine, dpi) < lineHeight) ++perLine;
    return (lines - 1) * perLine;
}

int ClientHeight(bool detailsShown, UINT dpi, int growth) {
    return Scale((detailsShown ? OpenClientHeight : ClosedClientHeight) + growth, dpi);
}

DetailsFit FitDetails(bool shown, int top, int frame, int workTop, int workBottom, UINT dpi, int growth) {
    int closed = ClientHeight(false, dpi, growth);
    RECT pane = Grown(PaneDesign, growth);
    DetailsFit fit{ClientHeight(shown, dpi, growth), Scale(pane.bottom, dpi) - Scale(pane.top, dpi), top};
    if (shown && top + fit.clientHeight + frame > workBottom) {
        // The pane gets shorter, down to a few lines, before the window leaves the work area.
        int margin = ClientHeight(true, dpi, growth) - Scale(pane.bottom, dpi);
        // At 96 DPI without growth, top 100, frame 40 and work bottom 700 leave a pane of 128 and
        // a client height of 560. From top 300 the pane stops at 60 and the window moves up to
        // 168.
        fit.paneHeight = std::max(Scale(60, dpi), workBottom - top - frame - closed - margin);
        fit.clientHeight = closed + fit.paneHeight + margin;
    }
    if (fit.top + fit.clientHeight + frame > workBottom)
        fit.top = std::max(workTop, workBottom - fit.clientHeight - frame);
    return fit;
}

SIZE FrameSize(UINT dpi) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, FrameStyle, FALSE, 0, dpi);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

SIZE WindowSizeForDpi(UINT dpi, bool detailsShown, int growth) {
    SIZE frame = FrameSize(dpi);
    return {Scale(ClientWidth, dpi) + frame.cx, ClientHeight(detailsShown, dpi, growth) + frame.cy};
}
