#include "install/tool_folder.h"

#include "services/failed.h"
#include "services/files.h"

#include <fstream>

// Lies in a folder while tar is still filling it, so a leftover from a run that was cut off is
// known to be this setup's own and may be cleared.
static constexpr wchar_t UnpackingMarkName[] = L"unpacking-by-gravelorn-setup.txt";

bool UnpackedBySetup(const fs::path& toolFolder) {
    std::error_code error;
    return fs::is_regular_file(toolFolder / ToolUnpackedMarkName, error);
}

static void WriteMark(const fs::path& folder, const wchar_t* markName) {
    std::ofstream(folder / markName, std::ios::binary) << "Made by Gravelorn Ashvane Setup.\r\n";
}

void MarkUnpacking(const fs::path& staging) {
    WriteMark(staging, UnpackingMarkName);
}

void MarkUnpacked(const fs::path& staging) {
    std::error_code ignored;
    fs::remove(staging / UnpackingMarkName, ignored);
    WriteMark(staging, ToolUnpackedMarkName);
}

static bool IsEmptyFolder(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) && fs::is_empty(folder, error) && !error;
}

static bool MayClear(const fs::path& folder, const wchar_t* markName) {
    std::error_code error;
    if (!fs::exists(folder, error) && !error) return true;
    if (IsEmptyFolder(folder)) return true;
    return fs::is_directory(folder, error) && fs::is_regular_file(folder / markName, error);
}

static void RefuseIfNotOurs(const fs::path& folder, const wchar_t* markName) {
    if (!MayClear(folder, markName))
        throw Failed(folder.wstring() +
                     L" holds files that Setup didn't put there, so it won't replace them. "
                     L"Move that folder elsewhere, or choose another install folder.");
}

void ClearToolFolder(const fs::path& folder, const fs::path& staging) {
    RefuseIfNotOurs(folder, ToolUnpackedMarkName);
    RefuseIfNotOurs(staging, UnpackingMarkName);
    RemoveOwnFiles(folder);
    RemoveOwnFiles(staging);
}

bool RemoveOwnFiles(const fs::path& path) {
    return RemoveWithoutFollowingLinks(path, ToolUnpackedMarkName);
}

// Deep enough for the layouts of the tool archives (bin\, cmd\, cmake-x.y\bin\), no deeper.
static constexpr int MaxFindDepth = 3;

fs::path FindFile(const fs::path& folder, const std::wstring& fileName) {
    std::error_code error;
    fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        std::error_code ignored;
        if (entry.is_directory(ignored)) {
            if (walk.depth() >= MaxFindDepth) walk.disable_recursion_pending();
            continue;
        }
        if (walk.depth() <= MaxFindDepth && entry.path().filename() == fileName) return entry.path();
    }
    return {};
}

fs::path FindUnpackedTool(const fs::path& toolsFolder, const ToolEntry& tool) {
    fs::path folder = toolsFolder / tool.name;
    if (!UnpackedBySetup(folder)) return {};
    return FindFile(folder, tool.executable);
}
