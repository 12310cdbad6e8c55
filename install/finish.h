#pragma once
#include <filesystem>
#include <string>

inline constexpr wchar_t ShortcutFileName[] = L"Gravelorn Ashvane.lnk";

// The job's message after a successful build, before any clean-up adds to it.
std::wstring CompletionMessage(bool consoleMode, bool desktopShortcut);

// The launcher of the last finished build, for the window's "Play": written by FinishBuild before
// the job posts MsgDone, read by the window after it.
extern std::filesystem::path LauncherPath;

// "Gravelorn Ashvane.lnk" on the desktop, pointing at LauncherPath; a convenience that fails silently.
void CreateDesktopShortcut();
