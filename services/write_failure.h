#pragma once
#include "services/failed.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A write that failed because the drive is full or because the folder can't be written, worded
// for the user and naming the drive or folder; an empty text when the error has another cause, which the
// caller words itself. `path` is the file or folder that couldn't be written.
UserMessage WriteFailureMessage(const std::filesystem::path& path, DWORD error);
// The same for a small file of the setup's own (services/files' WriteWholeFile), with words for the
// file in the way and for every other cause too.
UserMessage FileWriteFailureMessage(const std::filesystem::path& file, DWORD error);
// Writes a small file the job can't go on without (services/files' WriteWholeFile): a file that a
// run after a kill, or the next run, is told by. A failure ends the job with its cause.
void WriteWholeFileOrFail(const std::filesystem::path& file, std::string_view bytes);

// A move or delete of the setup's own file or folder that services/files gave up on with `error`:
// "<before><path><after>: another program (often a virus scanner) is using it (or: a file in it).
// Try again in a minute." when another program held it past the wait, "Cancelled." when the wait
// was cancelled, and an empty text for any other error, which the caller words.
UserMessage InUseMessage(const std::wstring& before, const std::filesystem::path& path,
                         const std::wstring& after, DWORD error);

// Below this much free space a write that failed without telling why (a child's) most likely ran
// out of room: every stage of an install needs more than that.
inline constexpr std::uint64_t NearlyFullBytes = std::uint64_t(1) << 30;
// The bytes free for this user on the drive that holds `path`; nothing when that can't be told.
bool FreeBytes(const std::filesystem::path& path, std::uint64_t& free);
bool DriveNearlyFull(const std::filesystem::path& path);

// "The drive D: is full: Setup couldn't write <path>. ...", for a write known to have run out of room.
UserMessage DiskFullMessage(const std::filesystem::path& path);
// "The build failed because the drive D: is full. ...": a failed build with the drive nearly full.
std::wstring BuildDiskFullMessage(const std::filesystem::path& installFolder);

// The drive that holds a path as the user knows it: "D:", or \\server\share for a network path.
std::wstring DriveOf(const std::filesystem::path& path);
