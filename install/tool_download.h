#pragma once
#include "install/tools.h"
#include "services/releases.h"

// A copy that an earlier run unpacked under toolsFolder\<name>, or an empty path.
fs::path FindUnpackedTool(const fs::path& toolsFolder, const ToolEntry& tool);
// Downloads and unpacks the tool's current release; returns the executable's path.
fs::path DownloadTool(const fs::path& toolsFolder, const ToolEntry& tool);
// Where the tool's current release is: its archive's URL and the digest published for it.
ReleaseAsset ResolveToolDownload(const ToolEntry& tool);
