#pragma once
#include <windows.h>

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Start-up: the setup window's class, with WndProc.
bool RegisterMainWindowClass(HINSTANCE instance);
// The message loop's part: keyboard navigation between the controls, and the keyboard cues shown
// from the first key that moves the focus.
bool HandleDialogKeys(MSG& message);
