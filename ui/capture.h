#pragma once
#include <windows.h>

#include <string>

// Saves the window's client area as a PNG; true only when the whole file was written.
// Needs COM on the calling thread and a window that has been drawn.
bool CaptureWindowPng(HWND window, const std::wstring& path);
