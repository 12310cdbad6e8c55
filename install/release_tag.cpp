#include "install/release_tag.h"

#include "services/download.h"
#include "services/hosts.h"
#include "services/text.h"

#include <regex>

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
    static const std::regex tagPattern(R"re("tag_name"\s*:\s*"([^"]+)")re");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(releaseJson.begin(), releaseJson.end(), match, tagPattern)) return {};
    std::wstring tag = FromUtf8(match[1].str());
    return IsUsableTagName(tag) ? tag : std::wstring();
}

std::wstring LatestReleaseTag() {
    std::string body;
    if (!Download(GitHubApiBase() + L"/repos/narvelle/gravelorn-ashvane/releases/latest", &body, nullptr,
                  nullptr))
        return {};
    return ReleaseTagFrom(body);
}
