#pragma once
// The window's geometry: every length is given for 96 DPI and scaled to the window's DPI, so that at
// 96 DPI the window is exactly its design. Plain rules without a window, but for the system's frame
// sizes.
#include <windows.h>

#include <cstddef>

// The client area's width, its height with the details pane closed and open, and where the pane
// lies when it has all its room (it ends 10 pixels above the open window's bottom).
inline constexpr int ClientWidth = 640;
inline constexpr int ClosedClientHeight = 422;
inline constexpr int OpenClientHeight = 660;
inline constexpr RECT PaneDesign = {12, 422, 628, 650};

// A label that doesn't fit its line in the window's font takes more lines (the free-space check
// box): the window grows by them at this line of the design. What lies below it moves down, what
// reaches across it (the check box, its card) gets taller. The growth is in 96-DPI pixels.
inline constexpr int GrowthLine = 324;
RECT Grown(const RECT& design, int growth);
// The growth for a label that needs `lines` lines of `lineHeight` pixels at `dpi`: each line past
// the first adds its height in 96-DPI pixels.
int GrowthForLines(int lines, int lineHeight, UINT dpi);

int Scale(int value, UINT dpi);
// A rectangle given by its 96-DPI position and size, with its edges scaled (so that controls that
// meet at 96 DPI meet at every DPI).
RECT ScaledRect(int x, int y, int width, int height, UINT dpi);
RECT ScaledRect(const RECT& design, UINT dpi);
// Frames and lines drawn one pixel wide at 96 DPI.
int LineWidth(UINT dpi);

int ClientHeight(bool detailsShown, UINT dpi, int growth);
// The window's client height, the pane's height and the window's top edge for a window with a
// frame `frame` pixels high whose top is at `top`, in a work area from `workTop` to `workBottom`:
// an open pane gets shorter before the window leaves the work area, and the window moves up only
// when even a short pane doesn't fit.
struct DetailsFit {
    int clientHeight;
    int paneHeight;
    int top;
};
DetailsFit FitDetails(bool shown, int top, int frame, int workTop, int workBottom, UINT dpi, int growth);

// The frame around the client area, and the whole window's size, at a DPI.
SIZE FrameSize(UINT dpi);
SIZE WindowSizeForDpi(UINT dpi, bool detailsShown, int growth);

// Where a control or a card of the window sits at 96 DPI before any growth, so that a new DPI can
// place it again: a control, or (control null) the card of that index.
struct Placement {
    HWND control;
    std::size_t card;
    RECT design;
};
