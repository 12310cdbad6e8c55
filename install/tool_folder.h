#pragma once
#include "install/tool_entry.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// Written into toolsFolder\<name> once a tool was unpacked completely: what this setup made and
// may use or delete again. A folder without it is the user's own, or a broken unpack.
inline constexpr wchar_t ToolUnpackedMarkName[] = L"unpacked-by-gravelorn-setup.txt";
bool UnpackedBySetup(const fs::path& toolFolder);

// A staging folder that tar is filling (false when the mark can't be written: GetLastError says
// why), and then one that holds a complete unpack.
bool MarkUnpacking(const fs::path& staging);
void MarkUnpacked(const fs::path& staging);
// Ends the job with a Failed when a tool's folder or its staging folder holds files this setup didn't
// put there (the user's own).
void RefuseUsersFolders(const fs::path& folder, const fs::path& staging);
// Empties a tool's folder and its staging folder for a new download. A folder this setup didn't
// make (or finish) is the user's: it is never emptied, and the job ends with a Failed instead.
void ClearToolFolder(const fs::path& folder, const fs::path& staging);
// Deletes a file or folder of this setup's own without following links. A tool folder's unpack
// mark goes last: one that couldn't be emptied stays known as ours. True when the path is gone.
bool RemoveOwnFiles(const fs::path& path);

// The first regular file named exactly fileName in folder or at most three folder levels below it.
fs::path FindFile(const fs::path& folder, const std::wstring& fileName);
// A copy that an earlier run unpacked under toolsFolder\<name>, or an empty path.
fs::path FindUnpackedTool(const fs::path& toolsFolder, const ToolEntry& tool);
