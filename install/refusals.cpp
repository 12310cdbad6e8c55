#include "install/refusals.h"

UserMessage NotACopyMessage(const std::filesystem::path& checkoutFolder) {
    return {checkoutFolder.wstring() +
                L" already exists and isn't a copy of the project. Choose another folder.",
            {checkoutFolder.wstring()}};
}

UserMessage ForeignFilesMessage(const std::filesystem::path& folder) {
    return {folder.wstring() + L" holds files that Setup didn't put there, so it won't replace them. Move "
                               L"that folder elsewhere, or choose another install folder.",
            {folder.wstring()}};
}
