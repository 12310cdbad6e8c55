#include "install/layout.h"

#include "services/files.h"
#include "setup_version.h"

#include <fstream>
#include <iterator>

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

fs::path LauncherPathIn(const fs::path& checkoutFolder) {
    return checkoutFolder / L"build" / L"runtime" / LauncherFileName;
}

fs::path ExtractedGameMarker(const fs::path& checkoutFolder) {
    return checkoutFolder / L"game" / L"extracted" / L"default.xex";
}

void WriteMarker(const fs::path& checkoutFolder) {
    std::ofstream marker(MarkerPath(checkoutFolder), std::ios::out | std::ios::trunc | std::ios::binary);
    marker << SetupVersion << "\r\n";
}

void DeleteMarker(const fs::path& checkoutFolder) {
    std::error_code ignored;
    fs::remove(MarkerPath(checkoutFolder), ignored);
}

std::string MarkerFirstLine(const std::string& content) {
    std::string line = content.substr(0, content.find('\n'));
    if (line.size() < content.size() && !line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool IsAlreadyBuilt(const fs::path& installFolder) {
    fs::path checkout = installFolder / CheckoutFolderName;
    if (!Exists(ExtractedGameMarker(checkout)) || !Exists(GameExePath(installFolder))) return false;
    std::ifstream marker(MarkerPath(checkout), std::ios::binary);
    if (!marker) return false;
    std::string content{std::istreambuf_iterator<char>(marker), std::istreambuf_iterator<char>()};
    return MarkerFirstLine(content) == SetupVersion;
}
