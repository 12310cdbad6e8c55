#pragma once
#include "install/tool_entry.h"

#include <cstdint>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

// One tool's way from its release to toolsFolder\<name>, in two steps that may run on different
// threads: the archive, then its unpack.

// Empties the tool's folders (refusing the user's own) and gets its archive into
// toolsFolder\<name>.zip, whole and checked against the published digest as it streams; a cut-off
// download is kept to be continued, and a verified archive an earlier run kept is used again once
// its digest still matches. `progress` hears the bytes as they arrive. Throws the message
// of whatever went wrong.
void FetchArchive(const fs::path& toolsFolder, const ToolEntry& tool, const ReleaseAsset& asset,
                  const std::function<void(uint64_t received, uint64_t length)>& progress);
// Unpacks the fetched archive with the system's tar into a staging folder, and moves only a
// complete unpack into place (a verified archive stays until then); returns the executable's path. The job
// runs one child at a time, so unpacks come one after another.
fs::path UnpackTool(const fs::path& toolsFolder, const ToolEntry& tool, const ReleaseAsset& asset);
