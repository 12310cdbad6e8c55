#pragma once
// What the typed install folder tells the window: an install there is offered for an update (the
// source not needed), and the free-space hint names the free space of its drive. Checked when the
// window opens, half a second after typing in the folder stops, when the folder loses the keyboard,
// after Browse and before a job starts.
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

struct WindowState;

// The folder is checked now.
void CheckFolder(WindowState& state);
// The folder changed (EN_CHANGE): it is checked once typing has rested for FolderCheckDelayMs.
void FolderTyped();
void UpdateSourceHint(const WindowState& state);

// The rules behind them, without windows.
// The hint for `freeBytes` free: for a new install, or for an update of an install there.
std::wstring SpaceHintText(std::uint64_t freeBytes, bool update);
// The path itself or its nearest ancestor that exists; empty when none does.
std::filesystem::path NearestExisting(std::filesystem::path path);
