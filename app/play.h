#pragma once
#include <string>
#include <vector>

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& argument);
std::wstring PlayCommandLine(const std::wstring& gameExe, const std::vector<std::wstring>& gameArguments);
// args[0] is "--play"; returns the game's exit code, or 3 when it can't be started.
int RunPlay(const std::vector<std::wstring>& args);
