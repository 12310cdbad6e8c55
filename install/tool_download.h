#pragma once
#include "install/tool_entry.h"

#include <filesystem>

namespace fs = std::filesystem;

// Downloads and unpacks the tool's current release into toolsFolder\<name>; returns the
// executable's path.
fs::path DownloadTool(const fs::path& toolsFolder, const ToolEntry& tool);
