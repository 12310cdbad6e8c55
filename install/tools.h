#pragma once
#include "install/job.h"

#include <string>
#include <vector>

// One build tool the project needs, in the order the tools stage handles them.
struct ToolEntry {
    std::wstring name;
    std::wstring executable;
};

const std::vector<ToolEntry>& ToolTable();

// The places a PATH value offers for an executable, in order: empty pieces and the Windows store's
// app execution aliases ("WindowsApps") are passed over; each piece is used exactly as written.
std::vector<fs::path> PathCandidates(const std::wstring& pathValue, const std::wstring& executable);
// The first of those that exists, or an empty path.
fs::path FindOnPath(const std::wstring& pathValue, const std::wstring& executable);
// The process's PATH now (empty when unset).
std::wstring ProcessPath();

// The first regular file named exactly fileName in folder or at most three folder levels below it.
fs::path FindFile(const fs::path& folder, const std::wstring& fileName);
