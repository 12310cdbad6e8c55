#pragma once
#include "install/tool_entry.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The five tools, each with its resolver, in the order the tools stage handles them.
const std::vector<ToolEntry>& ToolTable();

// The places a PATH value offers for an executable, in order: empty pieces and the Windows store's
// app execution aliases ("WindowsApps") are passed over; each piece is used exactly as written.
std::vector<fs::path> PathCandidates(const std::wstring& pathValue, const std::wstring& executable);
// The first of those that exists, or an empty path.
fs::path FindOnPath(const std::wstring& pathValue, const std::wstring& executable);
// The process's PATH now (empty when unset).
std::wstring ProcessPath();
