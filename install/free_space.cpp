#include "install/free_space.h"

#include "install/stages.h"
#include "services/report.h"
#include "services/unique.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <functional>

std::wstring FormatSize(std::uint64_t bytes) {
    wchar_t text[32];
    if (bytes >= (1ull << 30))
        swprintf(text, 32, L"%.1f GB", double(bytes) / double(1ull << 30));
    else
        swprintf(text, 32, L"%.0f MB", double(bytes) / double(1ull << 20));
    return text;
}

static std::wstring LowerCaseExtension(const fs::path& entry) {
    std::wstring own = entry.extension().wstring();
    for (wchar_t& c : own)
        c = wchar_t(towlower(c));
    return own;
}

bool HasExtension(const fs::path& entry, const std::wstring& extension) {
    return LowerCaseExtension(entry) == extension;
}

// Build trees easily pass MAX_PATH; the \\?\ form lifts that limit for absolute paths.
static std::wstring Win32Path(const fs::path& path) {
    std::wstring text = path.lexically_normal().wstring();
    if (!path.is_absolute() || text.starts_with(L"\\\\")) return text;
    return L"\\\\?\\" + text;
}

static std::vector<WIN32_FIND_DATAW> ListFolder(const fs::path& folder) {
    std::vector<WIN32_FIND_DATAW> entries;
    WIN32_FIND_DATAW entry;
    // Without short names, which Wine makes up for every entry, and in large batches.
    UniqueFind search(FindFirstFileExW(Win32Path(folder / L"*").c_str(), FindExInfoBasic, &entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!search) return entries;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            entries.push_back(entry);
    } while (FindNextFileW(search.get(), &entry));
    return entries;
}

bool IsLinkEntry(std::uint32_t attributes, std::uint32_t reparseTag) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return reparseTag == 0 || IsReparseTagNameSurrogate(reparseTag);
}

using Entry = WIN32_FIND_DATAW;

static bool IsLink(const Entry& entry) {
    return IsLinkEntry(entry.dwFileAttributes, entry.dwReserved0);
}
static bool IsFolder(const Entry& entry) {
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
static std::uint64_t SizeOf(const Entry& entry) {
    return (std::uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

// The path's own entry, as its folder lists it (with the reparse tag, which attributes alone lack).
static bool Describe(const fs::path& path, Entry& entry) {
    return bool(UniqueFind(FindFirstFileW(Win32Path(path).c_str(), &entry)));
}

// Every file below `folder`, given as its folder and its entry (the file's path is made only when
// it is wanted: a build tree has hundreds of thousands); a folder that can't be read is passed over.
static void WalkFiles(const fs::path& folder,
                      const std::function<void(const fs::path& in, const Entry& entry)>& visit) {
    for (const Entry& entry : ListFolder(folder)) {
        if (IsLink(entry)) continue;
        if (IsFolder(entry))
            WalkFiles(folder / entry.cFileName, visit);
        else
            visit(folder, entry);
    }
}

static bool IsPlainFolder(const fs::path& path) {
    Entry entry;
    return Describe(path, entry) && IsFolder(entry) && !IsLink(entry);
}

std::uint64_t DirectorySize(const fs::path& path) {
    Entry entry;
    if (!Describe(path, entry) || IsLink(entry)) return 0;
    if (!IsFolder(entry)) return SizeOf(entry);
    std::uint64_t total = 0;
    WalkFiles(path, [&](const fs::path&, const Entry& file) { total += SizeOf(file); });
    return total;
}

SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder) {
    static const wchar_t* const extensions[] = {L".obj", L".o", L".a", L".lib", L".pch", L".map", L".gch"};
    SpaceCategory category;
    category.description = L"Build leftovers (object files, libraries, generated C++)";
    WalkFiles(checkoutFolder / L"build", [&](const fs::path& folder, const Entry& file) {
        // What HasExtension tests, worked out once per file rather than once per extension.
        const std::wstring own = LowerCaseExtension(fs::path(file.cFileName));
        for (const wchar_t* extension : extensions)
            if (own == extension) {
                category.bytes += SizeOf(file);
                category.paths.push_back(folder / file.cFileName);
                return;
            }
    });
    fs::path generated = checkoutFolder / L"generated" / L"ppc";
    if (IsPlainFolder(generated)) {
        category.bytes += DirectorySize(generated);
        category.paths.push_back(generated);
    }
    return category;
}

// Only folders carrying the unpack mark: an install folder the user typed may already have held a
// tools folder of their own, with their own Python or CMake in it.
SpaceCategory ScanDownloadedTools(const fs::path& checkoutFolder) {
    SpaceCategory category;
    category.description = L"Build tools Setup downloaded (Git, CMake, Ninja, Clang, Python)";
    fs::path tools = checkoutFolder.parent_path() / ToolsFolderName;
    for (const Entry& entry : ListFolder(tools)) {
        fs::path folder = tools / entry.cFileName;
        if (!IsFolder(entry) || IsLink(entry) || !UnpackedBySetup(folder)) continue;
        category.bytes += DirectorySize(folder);
        category.paths.push_back(folder);
    }
    // Git and Ninja are small: on their own they aren't worth a new download next time.
    bool worthIt = std::any_of(category.paths.begin(), category.paths.end(), [](const fs::path& folder) {
        return folder.filename() == L"Clang" || folder.filename() == L"CMake" ||
               folder.filename() == L"Python";
    });
    if (!worthIt) return SpaceCategory{category.description, {}, 0, {}};
    category.removeWhenEmpty.push_back(tools);
    return category;
}

static bool Gone(const fs::path& path) {
    if (GetFileAttributesW(Win32Path(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Deletes a file, or a folder with everything in it; a link is removed itself, never what it
// points to. The files are this setup's own, so read-only ones go too. True when the path is gone.
static bool RemoveTree(const fs::path& path, const Entry& own) {
    if (IsFolder(own) && !IsLink(own)) {
        bool emptied = true;
        const Entry* mark = nullptr;
        const std::vector<Entry> entries = ListFolder(path);
        for (const Entry& entry : entries) {
            if (_wcsicmp(entry.cFileName, ToolUnpackedMarkName) == 0)
                mark = &entry;
            else
                emptied = RemoveTree(path / entry.cFileName, entry) && emptied;
        }
        // The unpack mark goes last: a tool folder that couldn't be emptied stays known as ours.
        if (mark && emptied) emptied = RemoveTree(path / mark->cFileName, *mark);
        if (!emptied) return false;
    }
    std::wstring name = Win32Path(path);
    if (own.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(name.c_str(), own.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    if (IsFolder(own))
        RemoveDirectoryW(name.c_str());
    else
        DeleteFileW(name.c_str());
    return Gone(path);
}

bool RemoveWithoutFollowingLinks(const fs::path& path) {
    Entry entry;
    if (!Describe(path, entry)) return Gone(path);
    return RemoveTree(path, entry);
}

bool DeleteCategory(const SpaceCategory& category) {
    bool all = true;
    for (const fs::path& path : category.paths)
        all = RemoveWithoutFollowingLinks(path) && all;
    for (const fs::path& folder : category.removeWhenEmpty)
        RemoveDirectoryW(Win32Path(folder).c_str());
    return all;
}

void FreeUpSpace(Job& job) {
    Stage(L"Freeing up space");
    const SpaceCategory categories[] = {ScanBuildLeftovers(job.checkoutFolder),
                                        ScanDownloadedTools(job.checkoutFolder)};
    std::uint64_t freed = 0;
    for (const SpaceCategory& category : categories) {
        Log(L"Deleting " + category.description + L": " + FormatSize(category.bytes));
        if (DeleteCategory(category))
            freed += category.bytes;
        else
            Log(L"(some of it couldn't be deleted)");
    }
    job.completionMessage += L"\n\nFreed " + FormatSize(freed) +
                             L" (the next update downloads the tools again and rebuilds from scratch).";
}

void DeleteDiscImage(Job& job) {
    if (job.gameAlreadyExtracted || !job.choices.deleteDiscImage) return;
    const std::wstring& image = job.choices.source;
    std::error_code error;
    if (image.empty() || !fs::is_regular_file(image, error)) return;
    if (!Exists(ExtractedGameMarker(job.checkoutFolder))) return;
    if (!fs::remove(image, error) || error) {
        Log(L"Couldn't delete the disc image " + image);
        return;
    }
    Log(L"Deleted the disc image " + image);
    job.completionMessage +=
        L"\n\nThe disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";
}
