#pragma once
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

// A write that failed because the drive is full or because the folder can't be written, worded
// for the user and naming the drive or folder; empty when the error has another cause, which the
// caller words itself. `path` is the file or folder that couldn't be written.
std::wstring WriteFailureMessage(const std::filesystem::path& path, DWORD error);

// Below this much free space a write that failed without telling why (a child's) most likely ran
// out of room: every stage of an install needs more than that.
inline constexpr std::uint64_t NearlyFullBytes = std::uint64_t(1) << 30;
// The bytes free for this user on the drive that holds `path`; nothing when that can't be told.
bool FreeBytes(const std::filesystem::path& path, std::uint64_t& free);
bool DriveNearlyFull(const std::filesystem::path& path);

// "The drive D: is full: Setup couldn't write <path>. ...", for a write known to have run out of room.
std::wstring DiskFullMessage(const std::filesystem::path& path);
// "The build failed because the drive D: is full. ...": a failed build with the drive nearly full.
std::wstring BuildDiskFullMessage(const std::filesystem::path& installFolder);

// The drive that holds a path as the user knows it: "D:", or \\server\share for a network path.
std::wstring DriveOf(const std::filesystem::path& path);
