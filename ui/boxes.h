#pragma once
#include <windows.h>

#include <cstddef>
#include <string>

// Paths in a message box are shortened to about this many characters, so that the box fits the
// screen; the log keeps them whole.
inline constexpr std::size_t BoxPathLimit = 100;

// A path of more than `limit` characters shortened in the middle: its root (drive or server
// share), "...", and as many of its last parts as fit (the last one cut in its middle if it alone
// is too long).
std::wstring ShortenPath(const std::wstring& path, std::size_t limit = BoxPathLimit);
// A message with each path in it shortened; a path runs from its root (X:\ or \\) to the end of
// its line.
std::wstring ShortenPaths(const std::wstring& text, std::size_t limit = BoxPathLimit);

// A message box of the setup window: owned by it, with the setup's caption and paths shortened.
int ShowBox(const std::wstring& text, UINT flags);
