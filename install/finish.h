#pragma once
#include <string>

inline constexpr wchar_t ShortcutFileName[] = L"Gravelorn Ashvane.lnk";

// The job's message after a successful build, before any clean-up adds to it.
std::wstring CompletionMessage(bool consoleMode, bool desktopShortcut);

// "Gravelorn Ashvane.lnk" on the desktop, pointing at LauncherPath; a convenience that fails silently.
void CreateDesktopShortcut();
