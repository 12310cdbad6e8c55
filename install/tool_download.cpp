#include "install/tool_download.h"

fs::path FindUnpackedTool(const fs::path&, const ToolEntry&) {
    return {};
}

ReleaseAsset ResolveToolDownload(const ToolEntry& tool) {
    throw Failed(L"No download for " + tool.name + L" yet.");
}

fs::path DownloadTool(const fs::path&, const ToolEntry& tool) {
    throw Failed(tool.name + L" isn't installed, and this version of Setup can't download it. Install " +
                 tool.name + L" and put it on PATH.");
}
