#include "install/layout.h"

#include "services/files.h"
#include "services/text.h"
#include "services/write_failure.h"
#include "setup_version.h"

const char SetupVersion[] = "1.0.3 (" GRAVELORN_SETUP_COMMIT ")";
static_assert(sizeof SetupVersion == 16, "the version string is 15 bytes");

std::string SetupVersionNumber() {
    std::string version = SetupVersion;
    return version.substr(0, version.find(' '));
}

fs::path GameExePath(const fs::path& installFolder) {
    return installFolder / CheckoutFolderName / L"build" / L"runtime" / GameFileName;
}

fs::path MarkerPath(const fs::path& checkoutFolder) {
    return checkoutFolder / L"build" / MarkerFileName;
}

fs::path LogPathIn(const fs::path& installFolder) {
    return installFolder / LogFileName;
}

fs::path LauncherPathIn(const fs::path& checkoutFolder) {
    return checkoutFolder / L"build" / L"runtime" / LauncherFileName;
}

fs::path ExtractedGameMarker(const fs::path& checkoutFolder) {
    return checkoutFolder / L"game" / L"extracted" / L"default.xex";
}

fs::path GitFolderOf(const fs::path& checkout) {
    fs::path dotGit = checkout / L".git";
    if (IsExistingFolder(dotGit)) return dotGit;
    // A .git file holds one line "gitdir: <path>", relative to the working copy or absolute.
    std::optional<std::string> text = ReadFileStart(dotGit, 4096);
    if (!text) return dotGit;
    std::string line = text->substr(0, text->find_first_of("\r\n"));
    constexpr std::string_view prefix = "gitdir: ";
    if (!line.starts_with(prefix)) return dotGit;
    fs::path target = FromUtf8(line.substr(prefix.size()));
    if (target.is_relative()) target = checkout / target;
    return IsExistingFolder(target) ? target.lexically_normal() : dotGit;
}

void WriteMarker(const fs::path& checkoutFolder) {
    WriteWholeFileOrFail(MarkerPath(checkoutFolder), std::string(SetupVersion) + "\r\n");
}

bool DeleteMarker(const fs::path& checkoutFolder) {
    const fs::path marker = MarkerPath(checkoutFolder);
    DeleteOneFile(marker);
    // Gone only when the file system says so: a file that is held open may linger, delete pending.
    return PathKindOf(marker) == PathKind::Missing;
}

std::string MarkerFirstLine(const std::string& content) {
    std::string line = content.substr(0, content.find('\n'));
    if (line.size() < content.size() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// More than the version and its line end; a longer first line can't be the version anyway.
static constexpr size_t MarkerReadLimit = 256;

bool IsAlreadyBuilt(const fs::path& installFolder) {
    fs::path checkout = installFolder / CheckoutFolderName;
    if (!Exists(ExtractedGameMarker(checkout)) || !Exists(GameExePath(installFolder))) return false;
    std::optional<std::string> start = ReadFileStart(MarkerPath(checkout), MarkerReadLimit);
    if (!start || MarkerFirstLine(*start) != SetupVersion) return false;
    // An update that a kill cut off leaves the code half updated, whatever the marker says.
    return !Exists(GitFolderOf(checkout) / UpdateNoteName);
}
