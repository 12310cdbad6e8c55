#include "install/free_space.h"

#include "install/leftovers.h"
#include "install/stages.h"
#include "install/tool_folder.h"
#include "services/files.h"
#include "services/report.h"
#include "services/text.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

static const wchar_t LeftoversDescription[] = L"Build leftovers (object files, libraries, generated C++)";

namespace {

// The entries of the checkout's folders by name, each folder listed once: a record names thousands
// of files in a few folders, and Wine reads a whole folder to find one name in it. A folder reached
// through a link or junction lists nothing: what it leads to isn't the checkout's.
class CheckoutListing {
  public:
    explicit CheckoutListing(fs::path checkout) : checkout_(std::move(checkout)) {}

    const FolderEntry* Find(const fs::path& relative) {
        auto [listing, added] = folders_.try_emplace(relative.parent_path());
        if (added && Plain(relative.parent_path()))
            for (const FolderEntry& entry : ListFolder(checkout_ / relative.parent_path()))
                listing->second.emplace(entry.cFileName, entry);
        auto found = listing->second.find(relative.filename().wstring());
        return found == listing->second.end() ? nullptr : &found->second;
    }

  private:
    bool Plain(const fs::path& folder) {
        if (folder.empty()) return true;
        auto [known, added] = plain_.try_emplace(folder, false);
        if (added) known->second = Plain(folder.parent_path()) && IsPlainFolder(checkout_ / folder);
        return known->second;
    }

    fs::path checkout_;
    std::map<fs::path, std::unordered_map<std::wstring, FolderEntry>> folders_;
    std::map<fs::path, bool> plain_;
};

} // namespace

SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder) {
    // Only what a build recorded: without a record, nothing there is known to be the setup's.
    const std::vector<LeftoverFile> recorded = ReadLeftoverRecord(checkoutFolder);
    SpaceCategory category;
    category.description = LeftoversDescription;
    const fs::path generated = GeneratedFolder(checkoutFolder);
    std::set<fs::path> emptied;
    CheckoutListing listing(checkoutFolder);
    for (const LeftoverFile& file : recorded) {
        // Only what is inside the checkout and still as the build left it: a file put there later
        // is the user's.
        fs::path relative = fs::path(file.path).lexically_normal();
        if (relative.is_absolute() || relative.has_root_name() || relative.begin()->wstring() == L"..")
            continue;
        const FolderEntry* entry = listing.Find(relative);
        if (!entry || IsFolder(*entry) || IsLink(*entry) || EntrySize(*entry) != file.size ||
            WriteTime(*entry) != file.writeTime)
            continue;
        fs::path path = checkoutFolder / relative;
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
        RemoveEmptyFolder(folder);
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
