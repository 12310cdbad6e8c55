#pragma once
#include <windows.h>

#include <string>
#include <thread>

// The install worker; joinable after its job until the next start or the closing joins it.
extern std::thread Worker;

// What the window's buttons do; UI thread only.
void BrowseSource();
void BrowseFolder();
std::wstring PickFolder();
void StartOrCancel();
void StartLauncher();
void SetProgress(int value);
// The window is closing: a running job is cancelled (its open question answered No), and its worker
// is waited for while the window's messages are still handled, so that nothing can wait on the other.
void EndJob();
void WaitForWorker();

// The rules behind them, without windows.
// A picked folder becomes <folder>\Gravelorn-Ashvane unless it already is one.
std::wstring FolderWithDefaultName(const std::wstring& picked);
bool HasNonAscii(const std::wstring& text);
// Two clicks at these message times are one double-click (the second one is no cancel).
bool WithinDoubleClick(DWORD first, DWORD second);
std::wstring DeleteDiscImageQuestion(const std::wstring& source);
