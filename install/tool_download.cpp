#include "install/tool_download.h"

#include "install/free_space.h"

#include "services/checksum.h"
#include "services/download.h"
#include "services/hosts.h"
#include "services/process.h"
#include "services/releases.h"
#include "services/report.h"

#include <windows.h>

#include <fstream>

// Lies in a folder while tar is still filling it, so a leftover from a run that was cut off is
// known to be this setup's own and may be cleared.
static constexpr wchar_t UnpackingMarkName[] = L"unpacking-by-gravelorn-setup.txt";

ReleaseAsset ResolveToolDownload(const ToolEntry& tool) {
    if (tool.name == L"Git")
        return LatestReleaseAsset("git-for-windows/git", R"(MinGit-[0-9.]+-64-bit\.zip)");
    if (tool.name == L"CMake")
        return LatestReleaseAsset("Kitware/CMake", R"(cmake-[0-9.]+-windows-x86_64\.zip)");
    if (tool.name == L"Ninja") return LatestReleaseAsset("ninja-build/ninja", R"(ninja-win\.zip)");
    if (tool.name == L"Clang")
        return LatestReleaseAsset(LlvmMingwRepository(), R"(llvm-mingw-[0-9]+-ucrt-x86_64\.zip)");
    if (tool.name == L"Python") return PythonPackage();
    throw Failed(L"Setup doesn't know where to download " + tool.name + L" from.");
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

static void Remove(const fs::path& path) {
    RemoveWithoutFollowingLinks(path);
}

static void WriteMark(const fs::path& folder, const wchar_t* markName) {
    std::ofstream(folder / markName, std::ios::binary) << "Made by Gravelorn Ashvane Setup.\r\n";
}

// A folder this setup didn't make (or finish) is the user's: it is never emptied.
static void RefuseIfNotOurs(const fs::path& folder, const wchar_t* markName) {
    if (!MayClear(folder, markName))
        throw Failed(folder.wstring() +
                     L" holds files that Setup didn't put there, so it won't replace them. "
                     L"Move that folder elsewhere, or choose another install folder.");
}

static void ClearToolFolder(const fs::path& folder, const fs::path& staging) {
    RefuseIfNotOurs(folder, ToolUnpackedMarkName);
    RefuseIfNotOurs(staging, UnpackingMarkName);
    Remove(folder);
    Remove(staging);
}

static void FetchArchive(const ToolEntry& tool, const ReleaseAsset& asset, const fs::path& archive) {
    if (!Download(asset.url, nullptr, &archive, &tool.name)) {
        Remove(archive);
        CheckCancelled();
        throw Failed(L"Couldn't download " + tool.name + L".");
    }
    if (!asset.checksum) {
        Log(tool.name + L": no checksum is published for this download, so it couldn't be verified.");
        return;
    }
    if (!FileMatches(archive, *asset.checksum)) {
        Remove(archive);
        throw Failed(L"The download of " + tool.name +
                     L" is damaged or was changed on the way (its checksum doesn't match). Try again.");
    }
}

static fs::path SystemTar() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(folder) / L"tar.exe";
}

// Unpacks into the staging folder; only a complete unpack is marked and moved into place.
static fs::path Unpack(const ToolEntry& tool, const fs::path& archive, const fs::path& staging,
                       const fs::path& folder) {
    std::error_code ignored;
    fs::create_directories(staging, ignored);
    WriteMark(staging, UnpackingMarkName);
    DWORD exitCode = 1;
    try {
        exitCode = RunProcess(Quote(SystemTar().wstring()) + L" -xf " + Quote(archive.wstring()) + L" -C " +
                                  Quote(staging.wstring()),
                              L"");
    } catch (...) { // cancelled, or tar couldn't start: nothing half-made stays behind
        Remove(archive);
        Remove(staging);
        throw;
    }
    Remove(archive);
    if (exitCode != 0) {
        Remove(staging);
        throw Failed(L"Couldn't unpack " + tool.name + L" (Windows 10 1803 or later is needed).");
    }
    fs::path found = FindFile(staging, tool.executable);
    if (found.empty()) {
        Remove(staging);
        throw Failed(tool.name + L" didn't contain " + tool.executable + L".");
    }
    fs::path relative = found.lexically_relative(staging);
    fs::remove(staging / UnpackingMarkName, ignored);
    WriteMark(staging, ToolUnpackedMarkName);
    std::error_code error;
    fs::rename(staging, folder, error);
    if (error) {
        Remove(staging);
        throw Failed(L"Couldn't move the unpacked " + tool.name + L" into " + folder.wstring() + L".");
    }
    return folder / relative;
}

fs::path FindUnpackedTool(const fs::path& toolsFolder, const ToolEntry& tool) {
    fs::path folder = toolsFolder / tool.name;
    if (!UnpackedBySetup(folder)) return {};
    return FindFile(folder, tool.executable);
}

fs::path DownloadTool(const fs::path& toolsFolder, const ToolEntry& tool) {
    ReleaseAsset asset = ResolveToolDownload(tool);
    Log(tool.name + L": downloading " + WithoutCredentials(asset.url));
    fs::path folder = toolsFolder / tool.name;
    fs::path staging = toolsFolder / (tool.name + L".unpacking");
    fs::path archive = toolsFolder / (tool.name + L".zip");
    ClearToolFolder(folder, staging);
    FetchArchive(tool, asset, archive);
    Stage(L"Unpacking " + tool.name);
    ShowUnmeasuredProgress();
    return Unpack(tool, archive, staging, folder);
}
