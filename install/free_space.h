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

// What free up space takes of them: the files on the last successful build's record that are
// still as it left them, and nothing at all without a record.
SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder);
// The tool folders in the tools folder beside the checkout that this setup unpacked itself.
SpaceCategory ScanDownloadedTools(const fs::path& checkoutFolder);
// Deletes everything the category holds; false when any of its paths is still there.
bool DeleteCategory(const SpaceCategory& category);
