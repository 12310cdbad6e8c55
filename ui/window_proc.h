#pragma once
#include <windows.h>

// The procedure of the setup window's class: it takes the window's WindowState from the create
// parameters on the first message, keeps it in the window's user data and hands it every message.
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Start-up: the setup window's class, with WndProc.
bool RegisterMainWindowClass(HINSTANCE instance);
