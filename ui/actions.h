#pragma once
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
// The window is closing: a running job is cancelled, and its worker is waited for.
void EndJob();
void WaitForWorker();

// The rules behind them, without windows.
// A picked folder becomes <folder>\Gravelorn-Ashvane unless it already is one.
std::wstring FolderWithDefaultName(const std::wstring& picked);
bool HasNonAscii(const std::wstring& text);
std::wstring DeleteDiscImageQuestion(const std::wstring& source);
