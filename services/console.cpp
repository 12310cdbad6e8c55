#include "services/console.h"

#include "services/text.h"

bool ConsoleMode = false;
HANDLE ConsoleOut = INVALID_HANDLE_VALUE;

void SetConsole(bool consoleMode, HANDLE out) {
    ConsoleMode = consoleMode;
    ConsoleOut = out;
}

void ConsoleWriteUtf8(const std::string& utf8) {
    if (ConsoleOut == nullptr || ConsoleOut == INVALID_HANDLE_VALUE) return;
    std::string bytes = utf8 + '\n';
    DWORD written = 0;
    WriteFile(ConsoleOut, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void ConsoleWrite(const std::wstring& line) {
    ConsoleWriteUtf8(ToUtf8(line));
}
