#include "install/free_space.h"

#include "install/stages.h"
#include "services/report.h"
#include "services/unique.h"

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

bool HasExtension(const fs::path& entry, const std::wstring& extension) {
    std::wstring own = entry.extension().wstring();
    for (wchar_t& c : own)
        c = wchar_t(towlower(c));
    return own == extension;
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
    UniqueFind search(FindFirstFileW(Win32Path(folder / L"*").c_str(), &entry));
    if (!search) return entries;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0)
            entries.push_back(entry);
    } while (FindNextFileW(search.get(), &entry));
    return entries;
}

// A link or junction may lead anywhere, to the user's own files too: it is never entered.
static bool IsLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
static bool IsFolder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
static std::uint64_t SizeOf(const WIN32_FIND_DATAW& entry) {
    return (std::uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
}

// Every file below `folder` with its size; a folder that can't be read is passed over.
static void WalkFiles(const fs::path& folder,
                      const std::function<void(const fs::path&, std::uint64_t)>& visit) {
    for (const WIN32_FIND_DATAW& entry : ListFolder(folder)) {
        if (IsLink(entry.dwFileAttributes)) continue;
        fs::path path = folder / entry.cFileName;
        if (IsFolder(entry.dwFileAttributes))
            WalkFiles(path, visit);
        else
            visit(path, SizeOf(entry));
    }
}

static bool Attributes(const fs::path& path, WIN32_FILE_ATTRIBUTE_DATA& data) {
    return GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data) != 0;
}

static bool IsPlainFolder(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return Attributes(path, data) && IsFolder(data.dwFileAttributes) && !IsLink(data.dwFileAttributes);
}

std::uint64_t DirectorySize(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, data) || IsLink(data.dwFileAttributes)) return 0;
    if (!IsFolder(data.dwFileAttributes))
        return (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    std::uint64_t total = 0;
    WalkFiles(path, [&](const fs::path&, std::uint64_t bytes) { total += bytes; });
    return total;
}

SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder) {
    static const wchar_t* const extensions[] = {L".obj", L".o", L".a", L".lib", L".pch", L".map", L".gch"};
    SpaceCategory category;
    category.description = L"Build leftovers (object files, libraries, generated C++)";
    WalkFiles(checkoutFolder / L"build", [&](const fs::path& file, std::uint64_t bytes) {
        for (const wchar_t* extension : extensions)
            if (HasExtension(file, extension)) {
                category.bytes += bytes;
                category.paths.push_back(file);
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
    for (const WIN32_FIND_DATAW& entry : ListFolder(tools)) {
        fs::path folder = tools / entry.cFileName;
        if (!IsFolder(entry.dwFileAttributes) || IsLink(entry.dwFileAttributes) || !UnpackedBySetup(folder))
            continue;
        category.bytes += DirectorySize(folder);
        category.paths.push_back(folder);
    }
    if (!category.paths.empty()) category.removeWhenEmpty.push_back(tools);
    return category;
}

static bool Gone(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (Attributes(path, data)) return false;
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Deletes a file, or a folder with everything in it; a link is removed itself, never what it
// points to. The files are this setup's own, so read-only ones go too. True when the path is gone.
static bool RemoveTree(const fs::path& path, DWORD attributes) {
    if (IsFolder(attributes) && !IsLink(attributes)) {
        bool emptied = true;
        const WIN32_FIND_DATAW* mark = nullptr;
        const std::vector<WIN32_FIND_DATAW> entries = ListFolder(path);
        for (const WIN32_FIND_DATAW& entry : entries) {
            if (_wcsicmp(entry.cFileName, ToolUnpackedMarkName) == 0)
                mark = &entry;
            else
                emptied = RemoveTree(path / entry.cFileName, entry.dwFileAttributes) && emptied;
        }
        // The unpack mark goes last: a tool folder that couldn't be emptied stays known as ours.
        if (mark && emptied) emptied = RemoveTree(path / mark->cFileName, mark->dwFileAttributes);
        if (!emptied) return false;
    }
    std::wstring name = Win32Path(path);
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (IsFolder(attributes))
        RemoveDirectoryW(name.c_str());
    else
        DeleteFileW(name.c_str());
    return Gone(path);
}

static bool Remove(const fs::path& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!Attributes(path, data)) return Gone(path);
    return RemoveTree(path, data.dwFileAttributes);
}

bool DeleteCategory(const SpaceCategory& category) {
    bool all = true;
    for (const fs::path& path : category.paths)
        all = Remove(path) && all;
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
