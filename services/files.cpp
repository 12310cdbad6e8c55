#include "services/files.h"

#include "services/failed.h"
#include "services/report.h"
#include "services/text.h"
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

bool IsInUseError(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

DWORD FileWaitLimitMs() {
    wchar_t value[32];
    DWORD length = GetEnvironmentVariableW(L"GRAVELORN_SETUP_FILE_WAIT", value, 32);
    if (length == 0 || length >= 32) return 10000;
    wchar_t* end = nullptr;
    double seconds = wcstod(value, &end);
    if (end != value + length || !(seconds >= 0) || seconds > 3600) return 10000;
    return DWORD(seconds * 1000);
}

namespace {

// Waits out another program that holds a file for a moment, for one whole operation however many
// files it touches: pauses of 50 ms, doubling, until the limit has passed since the first one.
class InUseWait {
  public:
    // Whether a call that failed with `error` is to be made again, after the pause; false for an
    // error that isn't passing, once the time is up, or on a cancel or the stop of the work this thread does
    // its part of. GetLastError() then says why.
    bool Again(DWORD error, bool passing) {
        if (!passing || cancelled_) return Stop(error);
        const ULONGLONG now = GetTickCount64();
        if (started_ == 0) {
            started_ = now;
            limit_ = FileWaitLimitMs();
        }
        const ULONGLONG end = started_ + limit_;
        if (now >= end) return Stop(error);
        for (ULONGLONG until = std::min<ULONGLONG>(now + pause_, end), at = now; at < until;
             at = GetTickCount64()) {
            if (StopRequested()) {
                cancelled_ = true;
                return Stop(ERROR_CANCELLED);
            }
            Sleep(DWORD(std::min<ULONGLONG>(until - at, 100)));
        }
        pause_ *= 2;
        return true;
    }
    bool Again(DWORD error) { return Again(error, IsInUseError(error)); }

    // The error of the first call that gave up, 0 when none did.
    DWORD Failure() const { return failure_; }

    // One log line when there was a wait: for how long, and how it ended. A cancel says nothing:
    // the job ends with it.
    void Report(const fs::path& path, bool done, const wchar_t* doneWord) const {
        if (started_ == 0 || cancelled_) return;
        const DWORD waited = DWORD(GetTickCount64() - started_);
        if (done)
            Log(L"(" + path.wstring() + L" was in use by another program; " + doneWord + L" after waiting " +
                SecondsText(waited) + L")");
        else
            Log(L"(" + path.wstring() + L" is still in use by another program after " + SecondsText(waited) +
                L")");
    }

  private:
    bool Stop(DWORD error) {
        if (failure_ == 0) failure_ = error;
        SetLastError(error);
        return false;
    }

    ULONGLONG started_ = 0;
    DWORD limit_ = 0;
    DWORD pause_ = 50;
    DWORD failure_ = 0;
    bool cancelled_ = false;
};

// One call tried until it works or InUseWait gives up; GetLastError() says why not.
template <class Call> bool Patiently(const fs::path& path, const wchar_t* doneWord, Call call) {
    InUseWait wait;
    bool done = false;
    while (!(done = call()) && wait.Again(GetLastError())) {
    }
    wait.Report(path, done, doneWord);
    SetLastError(done ? 0 : wait.Failure());
    return done;
}

} // namespace

bool DeleteOneFile(const fs::path& file) {
    const std::wstring name = LongPath(file);
    return Patiently(file, L"deleted", [&] { return DeleteFileW(name.c_str()) != 0; });
}

static bool Move(const fs::path& from, const fs::path& to, DWORD flags) {
    const std::wstring source = LongPath(from), target = LongPath(to);
    return Patiently(from, L"moved", [&] { return MoveFileExW(source.c_str(), target.c_str(), flags) != 0; });
}

bool MovePath(const fs::path& from, const fs::path& to) {
    return Move(from, to, 0);
}

bool MovePathReplacing(const fs::path& from, const fs::path& to) {
    return Move(from, to, MOVEFILE_REPLACE_EXISTING);
}

bool RemoveEmptyFolder(const fs::path& folder) {
    const std::wstring name = LongPath(folder);
    return Patiently(folder, L"removed", [&] { return RemoveDirectoryW(name.c_str()) != 0; });
}

static constexpr DWORD SmallFileSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static std::nullopt_t ReadFailure(unsigned long* error) {
    if (error) *error = GetLastError();
    return std::nullopt;
}

std::optional<std::string> ReadFileStart(const fs::path& file, size_t limit, unsigned long* error) {
    return ReadFilePart(file, 0, limit, error);
}

std::optional<std::string> ReadFilePart(const fs::path& file, std::uint64_t offset, size_t limit,
                                        unsigned long* error) {
    UniqueFile in(CreateFileW(LongPath(file).c_str(), GENERIC_READ, SmallFileSharing, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!in) return ReadFailure(error);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(in.get(), &size)) return ReadFailure(error);
    const std::uint64_t length = std::uint64_t(size.QuadPart);
    if (offset >= length) return std::string();
    LARGE_INTEGER at{};
    at.QuadPart = LONGLONG(offset);
    if (offset > 0 && !SetFilePointerEx(in.get(), at, nullptr, FILE_BEGIN)) return ReadFailure(error);
    // Sized by the file, not by the limit: most limits are far beyond what the file holds.
    std::string bytes(size_t(std::min<std::uint64_t>(length - offset, limit)), '\0');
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
        // A drive that runs full may take part of a write and say nothing; one that takes none is full.
        if (written == 0) return ERROR_DISK_FULL;
        done += written;
    }
    // On the disk before the rename: otherwise a power cut could leave the new name on no content.
    return FlushFileBuffers(out.get()) ? 0 : GetLastError();
}

// The new content was written beside the file, so its folder and drive are fine: a refusal that
// outlasts the wait for another program comes from the file in the way (open in another program,
// read-only, or a folder of that name), which is what ReplaceFileW's ERROR_UNABLE_TO_REMOVE_REPLACED
// says.
static DWORD Replace(const fs::path& file, const std::wstring& from, const std::wstring& to) {
    if (Patiently(file, L"replaced", [&] {
            return MoveFileExW(from.c_str(), to.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }))
        return 0;
    DWORD error = GetLastError();
    return IsInUseError(error) ? ERROR_UNABLE_TO_REMOVE_REPLACED : error;
}

bool WriteWholeFile(const fs::path& file, std::string_view bytes, unsigned long* error) {
    fs::path temporary = file;
    temporary += L".saving";
    const std::wstring from = LongPath(temporary);
    DWORD failure = WriteAndFlush(from, bytes);
    if (failure == 0) failure = Replace(file, from, LongPath(file));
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

// One entry's removal, tried again while another program holds it (or, for a folder whose files
// were all deleted, while one of them is still delete-pending: Windows keeps a deleted file that
// another program has open until that program closes it).
static bool RemoveEntry(const fs::path& path, const FolderEntry& own, bool emptied, InUseWait& wait) {
    std::wstring name = LongPath(path);
    if (own.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(name.c_str(), own.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    for (;;) {
        bool removed = IsFolder(own) ? RemoveDirectoryW(name.c_str()) != 0 : DeleteFileW(name.c_str()) != 0;
        if (removed || Gone(path)) return true;
        DWORD error = GetLastError();
        bool passing = IsInUseError(error) || (IsFolder(own) && emptied && error == ERROR_DIR_NOT_EMPTY);
        if (!wait.Again(error, passing)) return false;
    }
}

static bool RemoveTree(const fs::path& path, const FolderEntry& own, const wchar_t* removedLast,
                       InUseWait& wait) {
    if (IsFolder(own) && !IsLink(own)) {
        bool emptied = true;
        const FolderEntry* last = nullptr;
        const std::vector<FolderEntry> entries = ListFolder(path);
        for (const FolderEntry& entry : entries) {
            if (removedLast && _wcsicmp(entry.cFileName, removedLast) == 0)
                last = &entry;
            else
                emptied = RemoveTree(path / entry.cFileName, entry, removedLast, wait) && emptied;
        }
        if (last && emptied) emptied = RemoveTree(path / last->cFileName, *last, removedLast, wait);
        if (!emptied) return false;
        return RemoveEntry(path, own, true, wait);
    }
    return RemoveEntry(path, own, false, wait);
}

bool RemoveWithoutFollowingLinks(const fs::path& path, const wchar_t* removedLast) {
    FolderEntry entry;
    if (!DescribePath(path, entry)) return Gone(path);
    InUseWait wait;
    bool gone = RemoveTree(path, entry, removedLast, wait);
    wait.Report(path, gone, L"deleted");
    SetLastError(gone ? 0 : wait.Failure());
    return gone;
}
