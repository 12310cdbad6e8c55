/*
 * Holds the process-wide console settings and writes to the chosen handle, doing nothing when
 * there is none.
 */
#include "services/console.h"

#include "services/text.h"

bool ConsoleMode = false;
HANDLE ConsoleOut = INVALID_HANDLE_VALUE;

void SetConsole(bool consoleMode, HANDLE out) {
    ConsoleMode = consoleMode;
    ConsoleOut = out;
}

bool HasConsole() {
    return ConsoleOut != nullptr && ConsoleOut != INVALID_HANDLE_VALUE;
}

void ConsoleWriteBytes(std::string_view bytes) {
    if (!HasConsole()) return;
    DWORD written = 0;
    // The result is ignored: a failed write loses output but doesn't stop the job.
    WriteFile(ConsoleOut, bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void ConsoleWrite(const std::wstring& line) {
    if (!HasConsole()) return;
    std::string bytes;
    CleanUtf8(ToUtf8(line), bytes);
    // Added after the cleaning, which would replace the line feed as a control character.
    bytes += '\n';
    ConsoleWriteBytes(bytes);
}
