#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Under 1 GiB in whole megabytes ("512 MB"), from 1 GiB in gigabytes with one decimal ("1.0 GB").
std::wstring FormatSize(std::uint64_t bytes);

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
// A link or junction, which may lead anywhere, the user's own files too: never entered. A reparse
// point that only keeps a file's data elsewhere (cloud files, deduplication) is a plain entry.
// Wine shows links with a reparse tag of 0.
bool IsLinkEntry(std::uint32_t attributes, std::uint32_t reparseTag);
// A file's size, or the sum of the files below a folder; links and junctions are not followed.
std::uint64_t DirectorySize(const fs::path& path);

// Object files, libraries, compiled headers and link maps below build, then generated\ppc.
SpaceCategory ScanBuildLeftovers(const fs::path& checkoutFolder);
// The tool folders in the tools folder beside the checkout that this setup unpacked itself.
SpaceCategory ScanDownloadedTools(const fs::path& checkoutFolder);
// Deletes a file, or a folder with everything in it. A link or junction is removed itself, never
// what it leads to (the standard library's remove_all follows folder links here). True when gone.
bool RemoveWithoutFollowingLinks(const fs::path& path);
// Deletes everything the category holds; false when any of its paths is still there.
bool DeleteCategory(const SpaceCategory& category);
