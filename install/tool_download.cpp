#include "install/tool_download.h"

#include "install/tool_folder.h"
#include "services/checksum.h"
#include "services/download.h"
#include "services/failed.h"
#include "services/hosts.h"
#include "services/process.h"
#include "services/report.h"

#include <windows.h>

static void FetchArchive(const ToolEntry& tool, const ReleaseAsset& asset, const fs::path& archive) {
    if (!Download(asset.url, nullptr, &archive, &tool.name)) {
        RemoveOwnFiles(archive);
        CheckCancelled();
        throw Failed(L"Couldn't download " + tool.name + L".");
    }
    if (!asset.checksum) {
        Log(tool.name + L": no checksum is published for this download, so it couldn't be verified.");
        return;
    }
    if (!FileMatches(archive, *asset.checksum)) {
        RemoveOwnFiles(archive);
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
    MarkUnpacking(staging);
    DWORD exitCode = 1;
    try {
        exitCode = RunProcess(SystemTar(),
                              L"-xf " + Quote(archive.wstring()) + L" -C " + Quote(staging.wstring()), L"");
    } catch (...) { // cancelled, or tar couldn't start: nothing half-made stays behind
        RemoveOwnFiles(archive);
        RemoveOwnFiles(staging);
        throw;
    }
    RemoveOwnFiles(archive);
    if (exitCode != 0) {
        RemoveOwnFiles(staging);
        throw Failed(L"Couldn't unpack " + tool.name + L" (Windows 10 1803 or later is needed).");
    }
    fs::path found = FindFile(staging, tool.executable);
    if (found.empty()) {
        RemoveOwnFiles(staging);
        throw Failed(tool.name + L" didn't contain " + tool.executable + L".");
    }
    fs::path relative = found.lexically_relative(staging);
    MarkUnpacked(staging);
    std::error_code error;
    fs::rename(staging, folder, error);
    if (error) {
        RemoveOwnFiles(staging);
        throw Failed(L"Couldn't move the unpacked " + tool.name + L" into " + folder.wstring() + L".");
    }
    return folder / relative;
}

fs::path DownloadTool(const fs::path& toolsFolder, const ToolEntry& tool) {
    ReleaseAsset asset = tool.resolve();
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
