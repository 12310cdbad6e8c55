#include "install/free_space.h"

#include "install/stages.h"
#include "install/tool_folder.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"

#include <algorithm>
#include <cwctype>

static std::wstring LowerCaseExtension(const fs::path& entry) {
    std::wstring own = entry.extension().wstring();
    for (wchar_t& c : own)
        c = wchar_t(towlower(c));
    return own;
}

bool HasExtension(const fs::path& entry, const std::wstring& extension) {
    return LowerCaseExtension(entry) == extension;
}

SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder) {
    static const wchar_t* const extensions[] = {L".obj", L".o", L".a", L".lib", L".pch", L".map", L".gch"};
    SpaceCategory category;
    category.description = L"Build leftovers (object files, libraries, generated C++)";
    WalkFiles(checkoutFolder / L"build", [&](const fs::path& folder, const FolderEntry& file) {
        // What HasExtension tests, worked out once per file rather than once per extension.
        const std::wstring own = LowerCaseExtension(fs::path(file.cFileName));
        for (const wchar_t* extension : extensions)
            if (own == extension) {
                category.bytes += EntrySize(file);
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
    for (const FolderEntry& entry : ListFolder(tools)) {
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

bool DeleteCategory(const SpaceCategory& category) {
    bool all = true;
    for (const fs::path& path : category.paths)
        all = RemoveOwnFiles(path) && all;
    for (const fs::path& folder : category.removeWhenEmpty)
        RemoveDirectoryW(LongPath(folder).c_str());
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
