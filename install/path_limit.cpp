#include "install/path_limit.h"

std::wstring InstallFolderTooLongMessage(const std::wstring& installFolder) {
    if (installFolder.size() <= MaxInstallFolderLength) return {};
    return L"The install folder's path is too long (" + std::to_wstring(installFolder.size()) +
           L" characters). Choose a folder of at most " + std::to_wstring(MaxInstallFolderLength) +
           L" characters, such as C:\\Gravelorn-Ashvane.";
}
