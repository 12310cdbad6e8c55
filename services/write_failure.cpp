/*
 * Turns Windows error codes from failed writes, moves and deletes into messages for the user. The
 * general write wording knows a full drive and a refused folder and returns an empty text for
 * other codes; the wording for a single file builds on it and falls back to the error number. The
 * free space query stands apart, for failures that come without a code.
 */
#include "services/write_failure.h"

#include "services/failed.h"
#include "services/files.h"
#include "services/paths.h"

namespace fs = std::filesystem;

std::wstring DriveOf(const fs::path& path) {
    std::wstring full = WithoutPrefix(CanonicalPath(path.wstring()));
    wchar_t volume[MAX_PATH + 1] = {};
    std::wstring drive;
    if (GetVolumePathNameW(full.c_str(), volume, MAX_PATH + 1)) drive = WithoutPrefix(volume);
    // When Windows can't tell the volume, the path's own root name serves, such as D: for
    // D:\Games.
    if (drive.empty()) drive = fs::path(full).root_name().wstring();
    while (drive.size() > 2 && drive.back() == L'\\')
        drive.pop_back();
    if (drive.size() == 3 && drive[1] == L':') drive.pop_back();
    return drive;
}

// The folder a failed write was meant for: the path itself when it is a folder, else the nearest
// folder above it that exists, where the file or folder would have gone.
static fs::path FolderOf(const fs::path& path) {
    for (fs::path folder = path;; folder = folder.parent_path()) {
        DWORD attributes = GetFileAttributesW(folder.c_str());
        // A file has attributes too, so the directory bit is tested as well: for D:\a\b.txt with
        // D:\a present, the answer is D:\a.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return folder;
        // A root is its own parent and a relative path ends in an empty one; there the climb stops
        // and the path's direct parent is named, although no folder was found.
        if (folder.parent_path().empty() || folder.parent_path() == folder) return path.parent_path();
    }
}

UserMessage DiskFullMessage(const fs::path& path) {
    return {L"The drive " + DriveOf(path) + L" is full: Setup couldn't write " + path.wstring() +
                L". Free up some space there and try again.",
            {path.wstring()}};
}

UserMessage WriteFailureMessage(const fs::path& path, DWORD error) {
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return DiskFullMessage(path);
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: {
        std::wstring folder = FolderOf(path).wstring();
        return {L"Setup can't write to " + folder +
                    L" (it is read-only, or you may not change it). Choose another install folder.",
                {folder}};
    }
    default: return {};
    }
}

UserMessage FileWriteFailureMessage(const fs::path& file, DWORD error) {
    // ReplaceFileW gives this code when the old file can't be deleted, so the advice is about that
    // file and not about the folder.
    if (error == ERROR_UNABLE_TO_REMOVE_REPLACED)
        return {L"Setup couldn't replace " + file.wstring() +
                    L". Close any program that has it open, or clear its read-only setting, and try again.",
                {file.wstring()}};
    UserMessage message = WriteFailureMessage(file, error);
    if (!message.text.empty()) return message;
    return {L"Setup couldn't write " + file.wstring() + L" (error " + std::to_wstring(error) + L").",
            {file.wstring()}};
}

void WriteWholeFileOrFail(const fs::path& file, std::string_view bytes) {
    unsigned long error = 0;
    if (!WriteWholeFile(file, bytes, &error)) throw Failed(FileWriteFailureMessage(file, error));
}

UserMessage InUseMessage(const std::wstring& before, const fs::path& path, const std::wstring& after,
                         DWORD error) {
    if (error == ERROR_CANCELLED) return {L"Cancelled."};
    if (!IsInUseError(error)) return {};
    return {before + path.wstring() + after + L": another program (often a virus scanner) is using " +
                (IsExistingFolder(path) ? L"a file in it" : L"it") + L". Try again in a minute.",
            {path.wstring()}};
}

// The query wants a folder that exists; a file, or a folder that couldn't be made, asks its parent.
bool FreeBytes(const fs::path& path, std::uint64_t& free) {
    for (fs::path folder = path; !folder.empty(); folder = folder.parent_path()) {
        ULARGE_INTEGER available{};
        if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) {
            free = available.QuadPart;
            return true;
        }
        // A root never becomes empty through parent_path, so without this break the loop wouldn't
        // end.
        if (folder == folder.parent_path()) break;
    }
    return false;
}

bool DriveNearlyFull(const fs::path& path) {
    std::uint64_t free = 0;
    // A drive that can't be queried counts as not nearly full.
    return FreeBytes(path, free) && free < NearlyFullBytes;
}

std::wstring BuildDiskFullMessage(const fs::path& installFolder) {
    return L"The build failed because the drive " + DriveOf(installFolder) +
           L" is full. Free up some space there and try again.";
}
