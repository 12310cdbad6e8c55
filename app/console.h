#pragma once
#include <string>

// Console mode after start-up: the short cut for a finished install, or one install job. The
// folder and the game source are made canonical first (CanonicalPath).
int RunConsole(const std::wstring& typedFolder, const std::wstring& typedGame);
// The console handle, before RunConsole; RunConsole sets up COM and the job object for a job.
void StartConsoleMode();
