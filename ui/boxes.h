#pragma once
#include "services/failed.h"

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

// Paths in a message box are shortened to about this many characters, so that the box fits the
// screen; the log keeps them whole.
inline constexpr std::size_t BoxPathLimit = 100;

// A path of more than `limit` characters shortened in the middle: its root (drive or server
// share), "...", and as many of its last parts as fit (the last one cut in its middle if it alone
// is too long).
std::wstring ShortenPath(const std::wstring& path, std::size_t limit = BoxPathLimit);
// A message with each of the paths it names shortened wherever it stands in it; every other word
// (a program's own reason, a slash in it) stays as it is.
std::wstring ShortenPaths(const UserMessage& message, std::size_t limit = BoxPathLimit);

// A message box of the setup window: owned by it, with the setup's caption and the message's paths
// shortened.
int ShowBox(const UserMessage& message, UINT flags);
int ShowBox(const std::wstring& text, UINT flags);
