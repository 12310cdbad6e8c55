#pragma once
#include <windows.h>

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Start-up: the setup window's class, with WndProc.
bool RegisterMainWindowClass(HINSTANCE instance);

// The details pane sheds its oldest text once it holds more than this many characters.
inline constexpr int LogPaneLimit = 400000;
inline constexpr int LogPaneShed = 100000;
// Lines taken from the queue for one insertion at most, so that the window stays responsive.
inline constexpr int LogBatchLimit = 2000;
bool LogPaneNeedsTrim(int length);
