#pragma once
#include <windows.h>

#include <string>

// Console mode: no window; the job reports on ConsoleOut, the console or pipe of the process that
// started the setup (null or INVALID_HANDLE_VALUE: nothing is printed). Set at start-up, before any
// worker thread exists.
extern bool ConsoleMode;
extern HANDLE ConsoleOut;
void SetConsole(bool consoleMode, HANDLE out);

// One line, UTF-8 with a line feed, in one write.
void ConsoleWrite(const std::wstring& line);
void ConsoleWriteUtf8(const std::string& utf8);
