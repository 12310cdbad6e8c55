/*
 * Rebuilds a command line from separate arguments, starts the game with it in the game's own
 * folder and waits for its exit code.
 */
#include "app/play.h"

#include "install/layout.h"
#include "services/files.h"
#include "services/process.h"
#include "services/unique.h"

#include <windows.h>

std::wstring QuoteArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote, so the count is held until the next
        // character: one backslash and a quote become three backslashes and a quote, while C:\a
        // stays as it is.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled; a single one would escape
    // it.
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring PlayCommandLine(const std::wstring& gameExe, const std::vector<std::wstring>& gameArguments) {
    std::wstring commandLine = L"\"" + gameExe + L"\"";
    for (const std::wstring& argument : gameArguments)
        commandLine += L" " + QuoteArgument(argument);
    return commandLine;
}

int RunPlay(const std::vector<std::wstring>& args) {
    std::wstring folder = args.size() > 1 ? args[1] : std::wstring();
    fs::path game = GameExePath(folder);
    if (!Exists(game)) return 3;
    // With "--play" alone, min gives 1 and the list is empty instead of starting past the end.
    std::vector<std::wstring> gameArguments(args.begin() + std::min<size_t>(2, args.size()), args.end());
    std::wstring commandLine = PlayCommandLine(game.wstring(), gameArguments);
    std::wstring workingFolder = game.parent_path().wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    UniqueProcessInformation started;
    DWORD refused = StartRetrying([&]() -> DWORD {
        return CreateProcessW(game.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started)
                   ? 0
                   : GetLastError();
    });
    if (refused) return 3;
    return int(WaitForExitCode(started.hProcess));
}
