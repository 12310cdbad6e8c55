#include "services/files.h"

#include "services/unique.h"

#include <algorithm>
#include <cwchar>

std::wstring LongPath(const fs::path& path) {
    std::wstring text = path.lexically_normal().wstring();
    if (!path.is_absolute() || text.starts_with(L"\\\\")) return text;
    return L"\\\\?\\" + text;
}

static bool IsMissingError(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

PathKind PathKindOf(const fs::path& path) {
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IsMissingError(GetLastError()) ? PathKind::Missing : PathKind::Unreadable;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool Exists(const fs::path& path) {
    PathKind kind = PathKindOf(path);
    return kind == PathKind::File || kind == PathKind::Folder;
}

bool IsExistingFile(const fs::path& path) {
    return PathKindOf(path) == PathKind::File;
}

bool IsExistingFolder(const fs::path& path) {
    return PathKindOf(path) == PathKind::Folder;
}

std::optional<bool> IsEmptyFolder(const fs::path& folder) {
    if (!IsExistingFolder(folder)) return std::nullopt;
    FolderEntry entry;
    UniqueFind search(FindFirstFileExW(LongPath(folder / L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, 0));
    if (!search) return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional<bool>(true) : std::nullopt;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) return false;
    } while (FindNextFileW(search.get(), &entry));
    return GetLastError() == ERROR_NO_MORE_FILES ? std::optional<bool>(true) : std::nullopt;
}

bool CreateFolders(const fs::path& folder, unsigned long* error) {
    PathKind kind = PathKindOf(folder);
    if (kind != PathKind::Missing) {
        if (kind != PathKind::Folder && error) *error = ERROR_FILE_EXISTS;
        return kind == PathKind::Folder;
    }
    fs::path above = folder.lexically_normal().parent_path();
    if (!above.empty() && above != folder.lexically_normal() && !CreateFolders(above, error)) return false;
    if (CreateDirectoryW(LongPath(folder).c_str(), nullptr)) return true;
    DWORD failure = GetLastError();
    // Another process may make it in between: it counts as made.
    if (IsExistingFolder(folder)) return true;
    if (error) *error = failure == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : failure;
    return false;
}

bool DeleteOneFile(const fs::path& file) {
    return DeleteFileW(LongPath(file).c_str()) != 0;
}

bool MovePath(const fs::path& from, const fs::path& to) {
    return MoveFileExW(LongPath(from).c_str(), LongPath(to).c_str(), 0) != 0;
}

static constexpr DWORD SmallFileSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static std::nullopt_t ReadFailure(unsigned long* error) {
    if (error) *error = GetLastError();
    return std::nullopt;
}

std::optional<std::string> ReadFileStart(const fs::path& file, size_t limit, unsigned long* error) {
    UniqueFile in(CreateFileW(LongPath(file).c_str(), GENERIC_READ, SmallFileSharing, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) return ReadFailure(error);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(in.get(), &size)) return ReadFailure(error);
    // Sized by the file, not by the limit: most limits are far beyond what the file holds.
    std::string bytes(size_t(std::min<std::uint64_t>(std::uint64_t(size.QuadPart), limit)), '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        DWORD read = 0;
        DWORD chunk = DWORD(std::min<size_t>(bytes.size() - got, 1u << 24));
        if (!ReadFile(in.get(), bytes.data() + got, chunk, &read, nullptr)) return ReadFailure(error);
        if (read == 0) break; // cut shorter since its size was asked
        got += read;
    }
    bytes.resize(got);
    return bytes;
}

// 0, or the error of the call that failed.
static DWORD WriteAndFlush(const std::wstring& name, std::string_view bytes) {
    UniqueFile out(CreateFileW(name.c_str(), GENERIC_WRITE, SmallFileSharing, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) return GetLastError();
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        DWORD chunk = DWORD(std::min<size_t>(bytes.size() - done, 1u << 24));
        if (!WriteFile(out.get(), bytes.data() + done, chunk, &written, nullptr)) return GetLastError();
        done += written;
    }
    // On the disk before the rename: otherwise a power cut could leave the new name on no content.
    return FlushFileBuffers(out.get()) ? 0 : GetLastError();
}

// The new content was written beside the file, so its folder and drive are fine: a refusal now
// comes from the file in the way (open in another program, read-only, or a folder of that name),
// which is what ReplaceFileW's ERROR_UNABLE_TO_REMOVE_REPLACED says.
static DWORD Replace(const std::wstring& from, const std::wstring& to) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return error;
        // A virus scanner looking at the file holds it a moment: that doesn't last.
        if (attempt == 4) return ERROR_UNABLE_TO_REMOVE_REPLACED;
        Sleep(100);
    }
}

bool WriteWholeFile(const fs::path& file, std::string_view bytes, unsigned long* error) {
    fs::path temporary = file;
    temporary += L".saving";
    const std::wstring from = LongPath(temporary);
    DWORD failure = WriteAndFlush(from, bytes);
    if (failure == 0) failure = Replace(from, LongPath(file));
    if (failure == 0) return true;
    DeleteFileW(from.c_str());
    if (error) *error = failure;
    SetLastError(failure);
    return false;
}

std::vector<FolderEntry> ListFolder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    FolderEntry entry;
    // Without short names, which Wine makes up for every entry, and in large batches.
    UniqueFind search(FindFirstFileExW(LongPath(folder / L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search) return entries;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            entries.push_back(entry);
    } while (FindNextFileW(search.get(), &entry));
    return entries;
}

bool DescribePath(const fs::path& path, FolderEntry& entry) {
    return bool(UniqueFind(FindFirstFileW(LongPath(path).c_str(), &entry)));
}

bool IsLinkEntry(std::uint32_t attributes, std::uint32_t reparseTag) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

bool IsLink(const FolderEntry& entry) {
    return IsLinkEntry(entry.dwFileAttributes, entry.dwReserved0);
}

bool IsFolder(const FolderEntry& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::uint64_t EntrySize(const FolderEntry& entry) {
    return (std::uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

bool IsPlainFolder(const fs::path& path) {
    FolderEntry entry;
    return DescribePath(path, entry) && IsFolder(entry) && !IsLink(entry);
}

void WalkFiles(const fs::path& folder,
               const std::function<void(const fs::path& in, const FolderEntry& entry)>& visit) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (IsLink(entry)) continue;
        if (IsFolder(entry))
            WalkFiles(folder / entry.cFileName, visit);
        else
            visit(folder, entry);
    }
}

std::uint64_t DirectorySize(const fs::path& path) {
    FolderEntry entry;
    if (!DescribePath(path, entry) || IsLink(entry)) return 0;
    if (!IsFolder(entry)) return EntrySize(entry);
    std::uint64_t total = 0;
    WalkFiles(path, [&](const fs::path&, const FolderEntry& file) { total += EntrySize(file); });
    return total;
}

static bool Gone(const fs::path& path) {
    return PathKindOf(path) == PathKind::Missing;
}

static bool RemoveTree(const fs::path& path, const FolderEntry& own, const wchar_t* removedLast) {
    if (IsFolder(own) && !IsLink(own)) {
        bool emptied = true;
        const FolderEntry* last = nullptr;
        const std::vector<FolderEntry> entries = ListFolder(path);
        for (const FolderEntry& entry : entries) {
            if (removedLast && _wcsicmp(entry.cFileName, removedLast) == 0)
                last = &entry;
            else
                emptied = RemoveTree(path / entry.cFileName, entry, removedLast) && emptied;
        }
        if (last && emptied) emptied = RemoveTree(path / last->cFileName, *last, removedLast);
        if (!emptied) return false;
    }
    std::wstring name = LongPath(path);
    if (own.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(name.c_str(), own.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (IsFolder(own))
        RemoveDirectoryW(name.c_str());
    else
        DeleteFileW(name.c_str());
    return Gone(path);
}

bool RemoveWithoutFollowingLinks(const fs::path& path, const wchar_t* removedLast) {
    FolderEntry entry;
    if (!DescribePath(path, entry)) return Gone(path);
    return RemoveTree(path, entry, removedLast);
}
