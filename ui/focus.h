#pragma once
// Where the keyboard is in the window, and whether the window shows it.
#include <windows.h>

struct WindowState;

// The control that gets the keyboard first: the first empty field, else the Install button.
HWND FirstFocus();
// WM_ACTIVATE: the control that has the keyboard is remembered when the window loses it (to a
// message box, a dialog or another program) and gets it back when the window is active again.
LRESULT OnActivate(WindowState& state, HWND window, WPARAM wParam);
// WM_SETFOCUS.
void RestoreFocus(WindowState& state);

// Whether the system shows keyboard cues whatever the input.
bool KeyboardCuesAlwaysShown();
// The message loop's part: keyboard navigation between the controls, and the keyboard cues shown
// from the first key that moves the focus (as Windows does with WM_UPDATEUISTATE, which Wine 8
// never changes for a top-level window).
bool HandleDialogKeys(WindowState& state, MSG& message);
// WM_UPDATEUISTATE: where the system changes the window's cues itself.
LRESULT OnUpdateUiState(WindowState& state, HWND window, WPARAM wParam, LPARAM lParam);
