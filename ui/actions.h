#pragma once
#include <string>

// What the window's buttons do; UI thread only.
void BrowseSource();
void BrowseFolder();
std::wstring PickFolder();
void StartOrCancel();
void StartLauncher();
void SetBusy(bool busy);
void SetProgress(int value);

// The rules behind them, without windows.
// A picked folder becomes <folder>\Gravelorn-Ashvane unless it already is one.
std::wstring FolderWithDefaultName(const std::wstring& picked);
bool HasNonAscii(const std::wstring& text);
std::wstring DeleteDiscImageQuestion(const std::wstring& source);
