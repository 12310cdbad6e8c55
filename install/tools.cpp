#include "install/tools.h"

#include "install/stages.h"
#include "install/tool_pipeline.h"
#include "install/tool_folder.h"
#include "services/failed.h"
#include "services/files.h"
#include "services/hosts.h"
#include "services/paths.h"
#include "services/report.h"

#include <windows.h>

const std::vector<ToolEntry>& ToolTable() {
    static const std::vector<ToolEntry> table = {
        {L"Git", L"git.exe",
         [] { return LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)"); }},
        {L"CMake", L"cmake.exe",
         [] { return LatestReleaseAsset("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)"); }},
        {L"Ninja", L"ninja.exe", [] { return LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)"); }},
        {L"Clang", L"clang++.exe",
         [] { return LatestReleaseAsset(LlvmMingwRepository(), R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)"); }},
        {L"Python", L"python.exe", PythonPackage},
    };
    return table;
}

std::vector<fs::path> PathCandidates(const std::wstring& pathValue, const std::wstring& executable) {
    std::vector<fs::path> candidates;
    size_t start = 0;
    while (start <= pathValue.size()) {
        size_t end = pathValue.find(L';', start);
        if (end == std::wstring::npos) end = pathValue.size();
        std::wstring piece = pathValue.substr(start, end - start);
        if (!piece.empty() && piece.find(L"WindowsApps") == std::wstring::npos)
            candidates.push_back(fs::path(piece) / executable);
        start = end + 1;
    }
    return candidates;
}

fs::path FindOnPath(const std::wstring& pathValue, const std::wstring& executable) {
    for (const fs::path& candidate : PathCandidates(pathValue, executable))
        if (Exists(candidate)) return candidate;
    return {};
}

std::wstring ProcessPath() {
    std::wstring value(32768, L'\0');
    DWORD length = GetEnvironmentVariableW(L"PATH", value.data(), DWORD(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

// The job starts Git and Python itself, by these paths only.
static void Record(Job& job, const ToolEntry& tool, const fs::path& executable) {
    if (tool.executable == L"git.exe") job.gitExe = executable;
    if (tool.executable == L"python.exe") job.pythonExe = executable;
}

// Ahead of every other copy, for this process and the children it starts; never the user's own.
static void PutFirstOnPath(const fs::path& executable) {
    std::wstring path = executable.parent_path().wstring() + L";" + ProcessPath();
    SetEnvironmentVariableW(L"PATH", path.c_str());
}

void PrepareTools(Job& job) {
    Stage(L"Checking the tools");
    CreateFolders(job.toolsFolder);
    const std::vector<ToolEntry>& table = ToolTable();
    // Where each tool comes from, in the table's order: the PATH as the stage found it, an earlier
    // run's unpack, or a download.
    std::vector<fs::path> found(table.size());
    std::vector<bool> onPath(table.size());
    std::vector<const ToolEntry*> missing;
    const std::wstring path = ProcessPath();
    for (size_t i = 0; i < table.size(); ++i) {
        const ToolEntry& tool = table[i];
        CheckCancelled();
        // A PATH entry may be relative: the copy it found is the one in that folder now, wherever
        // the current folder goes later.
        found[i] = CanonicalPath(FindOnPath(path, tool.executable).wstring());
        if (!found[i].empty()) {
            onPath[i] = true;
            Log(tool.name + L": using " + found[i].wstring());
            continue;
        }
        found[i] = FindUnpackedTool(job.toolsFolder, tool);
        if (found[i].empty())
            missing.push_back(&tool);
        else
            Log(tool.name + L": " + found[i].wstring());
    }
    std::vector<fs::path> downloaded = DownloadTools(job.toolsFolder, missing);
    for (size_t i = 0, next = 0; i < table.size(); ++i) {
        if (found[i].empty()) found[i] = downloaded[next++];
        if (!onPath[i]) PutFirstOnPath(found[i]);
        Record(job, table[i], found[i]);
    }
}
