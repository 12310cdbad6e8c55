#pragma once
#include <string>

// Console mode after start-up: the short cut for a finished install, or one install job.
int RunConsole(const std::wstring& installFolder, const std::wstring& game);
// COM, the job object and the console handle, before RunConsole.
void StartConsoleMode();
