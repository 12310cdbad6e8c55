#include "install/free_space.h"

#include "install/leftovers.h"
#include "install/stages.h"
#include "install/tool_folder.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <set>

static std::wstring LowerCaseExtension(const fs::path& entry) {
    std::wstring own = entry.extension().wstring();
    for (wchar_t& c : own)
        c = wchar_t(towlower(c));
    return own;
}

bool HasExtension(const fs::path& entry, const std::wstring& extension) {
    return LowerCaseExtension(entry) == extension;
}

static const wchar_t* const LeftoverExtensions[] = {L".obj", L".o",   L".a",  L".lib",
                                                    L".pch", L".map", L".gch"};

using Visit = std::function<void(const fs::path& in, const FolderEntry& entry)>;

// Every file of the leftover kinds below build, with its entry.
static void WalkBuildLeftovers(const fs::path& checkoutFolder, const Visit& visit) {
    WalkFiles(checkoutFolder / L"build", [&](const fs::path& folder, const FolderEntry& file) {
        // What HasExtension tests, worked out once per file rather than once per extension.
        const std::wstring own = LowerCaseExtension(fs::path(file.cFileName));
        for (const wchar_t* extension : LeftoverExtensions)
            if (own == extension) return visit(folder, file);
    });
}

static fs::path GeneratedFolder(const fs::path& checkoutFolder) {
    return checkoutFolder / L"generated" / L"ppc";
}

static std::uint64_t WriteTime(const FolderEntry& entry) {
    return (std::uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
}

std::vector<LeftoverFile> FindLeftovers(const fs::path& checkoutFolder) {
    std::vector<LeftoverFile> found;
    auto add = [&](const fs::path& folder, const FolderEntry& file) {
        found.push_back({(folder / file.cFileName).lexically_relative(checkoutFolder).wstring(),
                         EntrySize(file), WriteTime(file)});
    };
    WalkBuildLeftovers(checkoutFolder, add);
    if (IsPlainFolder(GeneratedFolder(checkoutFolder))) WalkFiles(GeneratedFolder(checkoutFolder), add);
    return found;
}

static const wchar_t LeftoversDescription[] = L"Build leftovers (object files, libraries, generated C++)";

// An install built before builds kept a record: every file of the leftover kinds, and generated\ppc.
static SpaceCategory ScanByKind(const fs::path& checkoutFolder) {
    SpaceCategory category;
    category.description = LeftoversDescription;
    WalkBuildLeftovers(checkoutFolder, [&](const fs::path& folder, const FolderEntry& file) {
        category.bytes += EntrySize(file);
        category.paths.push_back(folder / file.cFileName);
    });
    fs::path generated = GeneratedFolder(checkoutFolder);
    if (IsPlainFolder(generated)) {
        category.bytes += DirectorySize(generated);
        category.paths.push_back(generated);
    }
    return category;
}

SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder) {
    std::vector<LeftoverFile> recorded;
    if (ReadLeftoverRecord(checkoutFolder, recorded) == RecordState::Missing)
        return ScanByKind(checkoutFolder);
    SpaceCategory category;
    category.description = LeftoversDescription;
    const fs::path generated = GeneratedFolder(checkoutFolder);
    std::set<fs::path> emptied;
    for (const LeftoverFile& file : recorded) {
        // Only what is still as the build left it: a file put there later is the user's.
        fs::path relative = fs::path(file.path).lexically_normal();
        if (relative.is_absolute() || relative.has_root_name() || relative.begin()->wstring() == L"..")
            continue;
        fs::path path = checkoutFolder / relative;
        FolderEntry entry;
        if (!DescribePath(path, entry) || IsFolder(entry) || IsLink(entry) || EntrySize(entry) != file.size ||
            WriteTime(entry) != file.writeTime)
            continue;
        category.bytes += file.size;
        category.paths.push_back(path);
        for (fs::path folder = path.parent_path();
             folder == generated || folder.wstring().starts_with(generated.wstring() + L"\\");
             folder = folder.parent_path())
            emptied.insert(folder);
    }
    // generated\ppc goes once nothing else is in it, deepest folders first.
    for (auto folder = emptied.rbegin(); folder != emptied.rend(); ++folder)
        category.removeWhenEmpty.push_back(*folder);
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
    if (image.empty() || !IsExistingFile(image)) return;
    if (!Exists(ExtractedGameMarker(job.checkoutFolder))) return;
    if (!DeleteOneFile(image)) {
        Log(L"Couldn't delete the disc image " + image);
        return;
    }
    Log(L"Deleted the disc image " + image);
    job.completionMessage +=
        L"\n\nThe disc image was deleted (the game's files are in gravelorn-ashvane\\game\\extracted).";
}
