#pragma once
#include "install/tool_entry.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

// Downloads side by side: as many as share a link well without one starving the others.
inline constexpr size_t MaxToolConnections = 3;

// Gets the tools that are missing into toolsFolder: first the release lookups of all of them side
// by side, so that a wrong setting or a missing release ends the job before any download; then
// their downloads side by side, the largest first, each unpacked as soon as it is whole and
// verified while the others still download. Returns each tool's executable, in the order given,
// and logs each one's path as it is in place. The first failure ends the rest (what they
// downloaded is kept to be continued) and is what the job ends with.
std::vector<fs::path> DownloadTools(const fs::path& toolsFolder, const std::vector<const ToolEntry*>& tools);

// The order the downloads start in: the largest first, then those of unknown size (0) in the order
// given.
std::vector<size_t> DownloadOrder(const std::vector<uint64_t>& sizes);
