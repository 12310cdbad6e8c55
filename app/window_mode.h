#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Window-mode start-up, the optional snapshot and the message loop; returns the exit code.
int RunWindowMode(HINSTANCE instance, int showCommand, const std::vector<std::wstring>& args);
