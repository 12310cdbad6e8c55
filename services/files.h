#pragma once
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

// Build trees easily pass MAX_PATH; the \\?\ form lifts that limit for absolute paths.
std::wstring LongPath(const fs::path& path);

// What a path names, from its own attributes (a link counts as what it is marked as, a folder link
// as a folder), as the standard library's status query reads them here. These and the functions
// below stand in for std::filesystem's operations, whose object also brings the file streams into
// the executable (see bench/size_report.py).
enum class PathKind { Missing, File, Folder, Unreadable };
PathKind PathKindOf(const fs::path& path);
// Any kind of file system object; a failed status query counts as absent.
bool Exists(const fs::path& path);
bool IsExistingFile(const fs::path& path);
bool IsExistingFolder(const fs::path& path);
// Whether a folder lists no entries; nothing when it isn't a folder or can't be read.
std::optional<bool> IsEmptyFolder(const fs::path& folder);
// Makes a folder and the missing folders above it, each in the \\?\ form (a saved file's folder
// may lie deep); true when the folder exists afterwards. Otherwise `error`, when given, receives
// why (ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ...; ERROR_FILE_EXISTS when a file is in the way).
bool CreateFolders(const fs::path& folder, unsigned long* error = nullptr);
// A fresh file is often held open for a moment by another program (a virus scanner looking at it,
// an indexer, a backup) without delete sharing; moving, renaming or deleting it, or the folder that
// holds it, then fails with one of these errors.
bool IsInUseError(DWORD error);
// How long one move, rename or delete waits at most for such a program to let go:
// GRAVELORN_SETUP_FILE_WAIT seconds ("2.5"), 10 by default.
DWORD FileWaitLimitMs();

// The moves, renames and deletes of the setup's own files. Each tries again on an in-use error,
// after pauses that start at 50 ms and double, until FileWaitLimitMs has passed in all, and stops
// early on cancel (GetLastError() then says ERROR_CANCELLED); every other error fails at once. An
// operation that had to wait leaves one log line saying for how long and how it ended.
//
// Deletes one file; true when there was one and it is gone. GetLastError() says why not.
bool DeleteOneFile(const fs::path& file);
// Renames a file or folder on its drive; false with GetLastError() set when it can't.
bool MovePath(const fs::path& from, const fs::path& to);
// The same, replacing a file that is in the way.
bool MovePathReplacing(const fs::path& from, const fs::path& to);
// Removes a folder that is empty; false with GetLastError() set (ERROR_DIR_NOT_EMPTY) otherwise.
bool RemoveEmptyFolder(const fs::path& folder);

// The small files the setup keeps (the build marker, the update note, the leftover record, a
// download's source record, the marks of its folders) are read and written whole by these two,
// each holding the file only for the moment it takes and letting other programs read, write and
// delete it meanwhile.
//
// The first `limit` bytes of a file, or all of it when it is shorter. Nothing when it can't be
// opened or read; `error`, when given, then says why (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
// when it isn't there).
std::optional<std::string> ReadFileStart(const fs::path& file, size_t limit, unsigned long* error = nullptr);
// The same for the `limit` bytes from `offset` on (fewer where the file ends sooner, none past its
// end), for a look at a few bytes of a large file such as a disc image.
std::optional<std::string> ReadFilePart(const fs::path& file, std::uint64_t offset, size_t limit,
                                        unsigned long* error = nullptr);
// Makes `bytes` the whole content of `file`: written under a temporary name beside it, flushed to
// the disk, then put in its place by one rename, so that a kill at any instant leaves the old
// content or the new one and never part of either. False when it couldn't, with the old file as
// it was and `error`, when given, saying why: ERROR_UNABLE_TO_REMOVE_REPLACED when the file there
// can't be replaced (another program has it open, it is read-only, a folder has its name).
bool WriteWholeFile(const fs::path& file, std::string_view bytes, unsigned long* error = nullptr);

// One entry of a folder as FindFirstFileExW lists it, with its reparse tag.
using FolderEntry = WIN32_FIND_DATAW;
// The entries of a folder, without "." and ".."; none when it can't be read.
std::vector<FolderEntry> ListFolder(const fs::path& folder);
// The path's own entry, as its folder lists it (with the reparse tag, which attributes alone lack).
bool DescribePath(const fs::path& path, FolderEntry& entry);

// A link or junction, which may lead anywhere, the user's own files too: never entered. A reparse
// point that only keeps a file's data elsewhere (cloud files, deduplication) is a plain entry.
// Wine shows links with a reparse tag of 0.
bool IsLinkEntry(std::uint32_t attributes, std::uint32_t reparseTag);
bool IsLink(const FolderEntry& entry);
bool IsFolder(const FolderEntry& entry);
std::uint64_t EntrySize(const FolderEntry& entry);
// A folder that is neither a link nor a junction.
bool IsPlainFolder(const fs::path& path);

// Every file below `folder`, given as its folder and its entry (the file's path is made only when
// it is wanted: a build tree has hundreds of thousands); links are not entered, and a folder that
// can't be read is passed over.
void WalkFiles(const fs::path& folder,
               const std::function<void(const fs::path& in, const FolderEntry& entry)>& visit);
// A file's size, or the sum of the files below a folder; links and junctions are not followed.
std::uint64_t DirectorySize(const fs::path& path);

// Deletes a file, or a folder with everything in it, read-only files too. A link or junction is
// removed itself, never what it leads to (the standard library's remove_all follows folder links
// here). In every folder an entry named `removedLast` (ignoring case) goes only once everything
// else in that folder has gone. True when the path is gone; otherwise GetLastError() says why the
// first entry that stayed couldn't go. One wait for in-use files serves the whole tree.
bool RemoveWithoutFollowingLinks(const fs::path& path, const wchar_t* removedLast = nullptr);
