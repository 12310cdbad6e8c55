#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// One kind of thing the free-up-space step deletes, found before anything is deleted.
struct SpaceCategory {
    std::wstring description;
    // Files or whole folders, in the order found.
    std::vector<fs::path> paths;
    std::uint64_t bytes = 0;
    // Removed after the paths only when nothing is left in them: they may hold the user's own things.
    std::vector<fs::path> removeWhenEmpty;
};

// The extension (from the last point of the file name), lower-cased, is exactly `extension`.
bool HasExtension(const fs::path& entry, const std::wstring& extension);

struct LeftoverFile;
// The files of the leftover kinds the build tree holds now: object files, libraries, compiled
// headers and link maps below build, and the generated sources below generated\ppc.
std::vector<LeftoverFile> FindLeftovers(const fs::path& checkoutFolder);
// What free up space takes of them: the files on the last build's record that are still as it
// left them; for an install without a record, all of them and generated\ppc as a whole.
SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder);
// The tool folders in the tools folder beside the checkout that this setup unpacked itself.
SpaceCategory ScanDownloadedTools(const fs::path& checkoutFolder);
// Deletes everything the category holds; false when any of its paths is still there.
bool DeleteCategory(const SpaceCategory& category);
