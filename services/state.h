#pragma once
#include "services/unique.h"

#include <atomic>

// Process-wide state that the services read. Start-up writes the first three once, before any
// worker thread exists; the window writes MainWindow once when it is created.
extern UniqueHandle JobObject;
extern bool ConsoleMode;
extern HANDLE ConsoleOut;
extern HWND MainWindow;
// Set by the window's cancel and close handling, cleared just before a job starts.
extern std::atomic<bool> CancelRequested;

// The one job object every child process goes into; closing it kills them all.
UniqueHandle CreateKillOnCloseJob();
