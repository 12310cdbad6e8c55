#pragma once
// The window's fonts and icons for the DPI it is laid out for.
#include "ui/gdi.h"

#include <windows.h>

struct WindowState;

// Start-up: the fonts for the system's DPI, where the window opens (on its first monitor).
void CreateUiFont(WindowState& state);
// The window is laid out for `dpi` from now on: UiFont and the bold TitleFont are made for it from
// the system's message font.
void SetWindowDpi(WindowState& state, UINT dpi);
// The system's message font at a DPI, as the window's controls get it there.
UniqueFont MessageFont(UINT dpi);
// The window's own icons for a DPI other than the system's (the class has those).
void SetWindowIcons(WindowState& state);
