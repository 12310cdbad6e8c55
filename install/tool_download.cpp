#include "install/tool_download.h"

#include "install/tool_folder.h"
#include "services/checksum.h"
#include "services/download.h"
#include "services/failed.h"
#include "services/files.h"
#include "services/hosts.h"
#include "services/process.h"
#include "services/report.h"
#include "services/resume.h"
#include "services/url.h"
#include "services/write_failure.h"

#include <windows.h>

// A zip archive (and so a NuGet package) begins with a local file header, or is an empty
// archive's end record.
static bool LooksLikeZip(const fs::path& file) {
    std::optional<std::string> start = ReadFileStart(file, 4);
    return start && (*start == std::string_view("PK\3\4", 4) || *start == std::string_view("PK\5\6", 4));
}

static void RemovePartial(const fs::path& archive) {
    RemoveOwnFiles(PartialDownloadPath(archive));
    RemoveOwnFiles(PartialSourcePath(archive));
}

// Downloads into archive; a transfer cut short is kept aside and continued by the next attempt
// or the next run. Throws the message of whatever went wrong.
static DownloadResult DownloadArchive(const ToolEntry& tool, const ReleaseAsset& asset,
                                      const fs::path& archive,
                                      const std::function<void(uint64_t, uint64_t)>& progress) {
    DownloadRequest request;
    request.url = asset.url;
    request.file = &archive;
    request.resume = true;
    request.checksum = asset.checksum ? &*asset.checksum : nullptr;
    request.progress = progress;
    DownloadResult result = Download(request);
    if (result.complete) return result;
    // Kept only what a next attempt can continue: not after a definite no, nor without a validator.
    if ((result.status >= 400 && result.status < 500) || !Exists(PartialSourcePath(archive)))
        RemovePartial(archive);
    if (result.cancelled) throw Failed(L"Cancelled.");
    CheckCancelled();
    if (result.writeError) {
        UserMessage cause = InUseMessage(L"Couldn't save ", archive, L"", result.writeError);
        if (cause.text.empty()) cause = WriteFailureMessage(archive, result.writeError);
        if (!cause.text.empty()) throw Failed(std::move(cause));
    }
    CrackedUrl server;
    if (result.status == 0 && CrackUrl(asset.url, server))
        throw Failed(L"Couldn't download " + tool.name + L": no answer from " + server.host +
                     L". Check the internet connection.");
    throw Failed(L"Couldn't download " + tool.name + L".");
}

static bool DigestMatches(const ReleaseAsset& asset, const DownloadResult& result) {
    return asset.checksum && result.digest && *result.digest == asset.checksum->digest;
}

static void Verify(const ToolEntry& tool, const ReleaseAsset& asset, const fs::path& archive,
                   const DownloadResult& result) {
    if (!LooksLikeZip(archive)) {
        RemoveOwnFiles(archive);
        throw Failed(L"The download of " + tool.name +
                     L" isn't an archive (a network sign-in page?). Check the connection and try again.");
    }
    if (!asset.checksum) {
        Log(tool.name + L": no checksum is published for this download, so it couldn't be verified.");
        return;
    }
    if (!DigestMatches(asset, result)) {
        RemoveOwnFiles(archive);
        throw Failed(L"The download of " + tool.name +
                     L" is damaged or was changed on the way (its checksum doesn't match). Try again.");
    }
}

// The archive, whole and checked over all of its bytes. Bytes continued from an earlier attempt
// that don't add up to the published file are fetched once more from the start.
static void GetArchive(const ToolEntry& tool, const ReleaseAsset& asset, const fs::path& archive,
                       const std::function<void(uint64_t, uint64_t)>& progress) {
    DownloadResult result = DownloadArchive(tool, asset, archive, progress);
    bool resumed = result.continued || result.resumedFrom > 0;
    if (resumed && asset.checksum && LooksLikeZip(archive) && !DigestMatches(asset, result)) {
        Log(tool.name +
            L": the continued download doesn't match its checksum; downloading it again from the start.");
        RemoveOwnFiles(archive);
        result = DownloadArchive(tool, asset, archive, progress);
    }
    Verify(tool, asset, archive, result);
}

static fs::path SystemTar() {
    wchar_t folder[MAX_PATH] = {};
    GetSystemDirectoryW(folder, MAX_PATH);
    return fs::path(folder) / L"tar.exe";
}

// A verified archive stays until its tool is in place: a kill or a failure while it is unpacked
// leaves it, and the next run unpacks it again without a download once its digest still matches.
// One that couldn't be verified goes: nothing would tell a later run that it is whole.
static bool KeptArchiveStillMatches(const ReleaseAsset& asset, const fs::path& archive) {
    if (!IsExistingFile(archive)) return false;
    if (asset.checksum && LooksLikeZip(archive) && FileMatches(archive, *asset.checksum)) return true;
    RemoveOwnFiles(archive);
    return false;
}
static void DropUnverifiedArchive(const ReleaseAsset& asset, const fs::path& archive) {
    if (!asset.checksum) RemoveOwnFiles(archive);
}

// Unpacks into the staging folder; only a complete unpack is marked and moved into place. tar
// runs in the tools folder with names relative to it, so no long or non-ANSI path reaches its
// ANSI command-line parsing.
static fs::path Unpack(const ToolEntry& tool, const ReleaseAsset& asset, const fs::path& archive,
                       const fs::path& staging, const fs::path& folder) {
    const fs::path toolsFolder = archive.parent_path();
    // Without its unpacker the verified archive stays, for a next try once tar is there.
    const fs::path tar = SystemTar();
    if (!IsExistingFile(tar))
        throw Failed(tar.wstring() + L" is missing; Windows 10 1803 and later include it.", {tar.wstring()});
    CreateFolders(staging);
    if (!MarkUnpacking(staging)) {
        DWORD error = GetLastError();
        RemoveOwnFiles(staging);
        DropUnverifiedArchive(asset, archive);
        UserMessage cause = WriteFailureMessage(staging, error);
        if (!cause.text.empty()) throw Failed(std::move(cause));
        throw Failed(L"Couldn't unpack " + tool.name + L".");
    }
    DWORD exitCode = 1;
    try {
        exitCode = RunProcess(tar,
                              L"-xf " + Quote(archive.filename().wstring()) + L" -C " +
                                  Quote(staging.filename().wstring()),
                              toolsFolder.wstring());
    } catch (const Failed&) {
        DropUnverifiedArchive(asset, archive);
        RemoveOwnFiles(staging);
        CheckCancelled();
        throw Failed(tar.wstring() + L" couldn't be started to unpack " + tool.name +
                         L"; Windows 10 1803 and later include it.",
                     {tar.wstring()});
    } catch (...) {
        DropUnverifiedArchive(asset, archive);
        RemoveOwnFiles(staging);
        throw;
    }
    if (exitCode != 0) {
        // tar's own last line is already the log's last line before this message.
        // tar doesn't say why in a way to rely on; a drive this full is the likely cause.
        bool full = DriveNearlyFull(toolsFolder);
        RemoveOwnFiles(staging);
        DropUnverifiedArchive(asset, archive);
        if (full) throw Failed(DiskFullMessage(staging));
        throw Failed(L"Couldn't unpack " + tool.name + L".");
    }
    fs::path found = FindFile(staging, tool.executable);
    if (found.empty()) {
        RemoveOwnFiles(staging);
        DropUnverifiedArchive(asset, archive);
        throw Failed(tool.name + L" didn't contain " + tool.executable + L".");
    }
    fs::path relative = found.lexically_relative(staging);
    MarkUnpacked(staging);
    if (!MovePath(staging, folder)) {
        // Left as it is for another program that still holds it: its mark makes it the next run's to clear.
        UserMessage inUse = InUseMessage(L"Couldn't move ", staging, L" into place", GetLastError());
        if (!inUse.text.empty()) throw Failed(std::move(inUse));
        RemoveOwnFiles(staging);
        DropUnverifiedArchive(asset, archive);
        throw Failed(L"Couldn't move the unpacked " + tool.name + L" into " + folder.wstring() + L".",
                     {folder.wstring()});
    }
    RemoveOwnFiles(archive);
    return folder / relative;
}

void FetchArchive(const fs::path& toolsFolder, const ToolEntry& tool, const ReleaseAsset& asset,
                  const std::function<void(uint64_t, uint64_t)>& progress) {
    const fs::path archive = toolsFolder / (tool.name + L".zip");
    const bool kept = KeptArchiveStillMatches(asset, archive);
    if (kept)
        Log(tool.name + L": unpacking " + archive.wstring() +
            L", which an earlier run downloaded and checked");
    else
        Log(tool.name + L": downloading " + WithoutCredentials(asset.url));
    ClearToolFolder(toolsFolder / tool.name, toolsFolder / (tool.name + L".unpacking"));
    if (!kept) GetArchive(tool, asset, archive, progress);
}

fs::path UnpackTool(const fs::path& toolsFolder, const ToolEntry& tool, const ReleaseAsset& asset) {
    Log(L"== Unpacking " + tool.name);
    return Unpack(tool, asset, toolsFolder / (tool.name + L".zip"), toolsFolder / (tool.name + L".unpacking"),
                  toolsFolder / tool.name);
}
