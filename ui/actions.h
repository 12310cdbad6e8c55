#pragma once
// What the window's buttons do; UI thread only.
#include "services/failed.h"

#include <windows.h>

#include <string>

struct WindowState;

void BrowseSource();
void BrowseFolder();
// The folder picker, opening at the folder `typed` names (or the nearest one above it that exists);
// empty when nothing was picked.
std::wstring PickFolder(const std::wstring& typed);
// Starts a job after the checks, or cancels the running one at once (the window asks first).
void StartOrCancel(WindowState& state);
// The worker has ended its job: its outcome is on its way or shown.
bool WorkerFinishedJob(const WindowState& state);
void StartLauncher();
// setup.log of the folder in the window, in its own program; nothing when there is none.
void OpenLog();
// The window is closing: a running job is cancelled (its open question answered No), and its worker
// is waited for while the window's messages are still handled, so that nothing can wait on the other.
void EndJob(WindowState& state);
void WaitForWorker(WindowState& state);

// The rules behind them, without windows.
// A picked folder becomes <folder>\Gravelorn-Ashvane unless it already is one.
std::wstring FolderWithDefaultName(const std::wstring& picked);
bool HasNonAscii(const std::wstring& text);
// Two clicks at these message times are one double-click (the second one is no cancel).
bool WithinDoubleClick(DWORD first, DWORD second);
UserMessage DeleteDiscImageQuestion(const std::wstring& source);
// The question before a cancel and the box after one, both saying what a cancel keeps.
std::wstring StopInstallQuestion();
std::wstring CancelledBoxText();
