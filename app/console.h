#pragma once
#include <string>

// Console mode after start-up: the short cut for a finished install, or one install job.
int RunConsole(const std::wstring& installFolder, const std::wstring& game);
// The console handle, before RunConsole; RunConsole sets up COM and the job object for a job.
void StartConsoleMode();
