#pragma once
#include <windows.h>

// The DPI the window is laid out for. Every length of the layout is given for 96 DPI and scaled to
// it; at 96 DPI the window is exactly its design.
extern UINT WindowDpi;
void SetWindowDpi(UINT dpi);

int Scale(int value);
// A rectangle given by its 96-DPI position and size, with its edges scaled (so that controls that
// meet at 96 DPI meet at every DPI).
RECT ScaledRect(int x, int y, int width, int height);
RECT ScaledRect(const RECT& design);
// Frames and lines drawn one pixel wide at 96 DPI.
int LineWidth();

// Whether focus is shown: always when the system says so, otherwise once the keyboard is used (as
// Windows does with WM_UPDATEUISTATE, which Wine 8 never changes for a top-level window).
extern bool KeyboardCues;
void SetKeyboardCues(bool shown);
