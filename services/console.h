#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// Console mode: no window; the job reports on ConsoleOut, the console or pipe of the process that
// started the setup (null or INVALID_HANDLE_VALUE: nothing is printed). Set at start-up, before any
// worker thread exists.
extern bool ConsoleMode;
extern HANDLE ConsoleOut;
void SetConsole(bool consoleMode, HANDLE out);
// Whether there is anywhere to print to.
bool HasConsole();

// One line, UTF-8 with a line feed, in one write; control characters other than tab become
// U+FFFD, so that nothing printed can act on the reader's terminal.
void ConsoleWrite(const std::wstring& line);
// Bytes already made into whole lines, in one write.
void ConsoleWriteBytes(std::string_view bytes);
