#include "install/release_tag.h"

#include "services/download.h"
#include "services/hosts.h"
#include "services/releases.h"
#include "services/text.h"

static bool IsSpaceOrControl(wchar_t c) {
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) return true;
    return c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool IsUsableTagName(const std::wstring& tag) {
    if (tag.empty() || tag.front() == L'-') return false;
    for (wchar_t c : tag)
        if (IsSpaceOrControl(c) || c == L'"' || c == L'\\') return false;
    return true;
}

std::wstring ReleaseTagFrom(std::string_view releaseJson) {
    auto record = ParseRelease(releaseJson);
    if (!record) return {};
    std::wstring tag = FromUtf8(record->tag);
    return IsUsableTagName(tag) ? tag : std::wstring();
}

std::wstring LatestReleaseTag() {
    std::string body;
    DownloadRequest request;
    request.url = GitHubApiBase() + L"/repos/narvelle/gravelorn-ashvane/releases/latest";
    request.body = &body;
    request.gitHubApi = true;
    if (!Download(request).complete) return {};
    return ReleaseTagFrom(body);
}
