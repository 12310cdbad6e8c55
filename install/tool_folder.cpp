#include "install/tool_folder.h"

#include "install/refusals.h"
#include "services/failed.h"
#include "services/files.h"
#include "services/write_failure.h"

// Lies in a folder while tar is still filling it, so a leftover from a run that was cut off is
// known to be this setup's own and may be cleared.
static constexpr wchar_t UnpackingMarkName[] = L"unpacking-by-gravelorn-setup.txt";

bool UnpackedBySetup(const fs::path& toolFolder) {
    return IsExistingFile(toolFolder / ToolUnpackedMarkName);
}

static bool WriteMark(const fs::path& folder, const wchar_t* markName) {
    return WriteWholeFile(folder / markName, "Made by Gravelorn Ashvane Setup.\r\n");
}

bool MarkUnpacking(const fs::path& staging) {
    return WriteMark(staging, UnpackingMarkName);
}

// The finished mark comes before the unpacking one goes: a kill between the two leaves a folder
// that still carries one of them.
void MarkUnpacked(const fs::path& staging) {
    WriteMark(staging, ToolUnpackedMarkName);
    DeleteOneFile(staging / UnpackingMarkName);
}

static bool HasMark(const fs::path& folder, const wchar_t* markName) {
    return IsExistingFolder(folder) && IsExistingFile(folder / markName);
}

// A staging folder is the setup's own with either mark: the unpacking one while tar fills it,
// the finished one from just before it is moved into place.
static bool MayClear(const fs::path& folder, bool staging) {
    if (PathKindOf(folder) == PathKind::Missing) return true;
    if (IsEmptyFolder(folder) == true) return true;
    return HasMark(folder, ToolUnpackedMarkName) || (staging && HasMark(folder, UnpackingMarkName));
}

static void RefuseIfNotOurs(const fs::path& folder, bool staging) {
    if (!MayClear(folder, staging)) throw Failed(ForeignFilesMessage(folder));
}

void RefuseUsersFolders(const fs::path& folder, const fs::path& staging) {
    RefuseIfNotOurs(folder, false);
    RefuseIfNotOurs(staging, true);
}

void ClearToolFolder(const fs::path& folder, const fs::path& staging) {
    RefuseUsersFolders(folder, staging);
    for (const fs::path& path : {folder, staging}) {
        if (RemoveOwnFiles(path)) continue;
        UserMessage inUse = InUseMessage(L"Couldn't delete ", path, L"", GetLastError());
        if (!inUse.text.empty()) throw Failed(std::move(inUse));
    }
}

bool RemoveOwnFiles(const fs::path& path) {
    // Whichever mark the folder carries goes last, so a removal cut short leaves it known as ours.
    bool unpacking = HasMark(path, UnpackingMarkName) && !HasMark(path, ToolUnpackedMarkName);
    return RemoveWithoutFollowingLinks(path, unpacking ? UnpackingMarkName : ToolUnpackedMarkName);
}

// Deep enough for the layouts of the tool archives (bin\, cmd\, cmake-x.y\bin\), no deeper.
static constexpr int MaxFindDepth = 3;

// The walk of directory iteration (each folder entered where it is met), through \\?\ paths: an
// archive's deepest files may lie past MAX_PATH. Folder links are never entered.
static fs::path FindFileAt(const fs::path& folder, const std::wstring& fileName, int depth) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (IsFolder(entry)) {
            if (depth < MaxFindDepth && !IsLink(entry)) {
                fs::path found = FindFileAt(folder / entry.cFileName, fileName, depth + 1);
                if (!found.empty()) return found;
            }
        } else if (fileName == entry.cFileName) {
            return folder / entry.cFileName;
        }
    }
    return {};
}

fs::path FindFile(const fs::path& folder, const std::wstring& fileName) {
    return FindFileAt(folder, fileName, 0);
}

fs::path FindUnpackedTool(const fs::path& toolsFolder, const ToolEntry& tool) {
    fs::path folder = toolsFolder / tool.name;
    if (!UnpackedBySetup(folder)) return {};
    return FindFile(folder, tool.executable);
}
