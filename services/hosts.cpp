/*
 * Resolves download and clone sources from environment variables, with built-in fallbacks, and
 * strips logins from URLs in text. Settings are read afresh on each call.
 */
#include "services/hosts.h"

#include "services/text.h"

#include <windows.h>

static std::wstring Setting(const wchar_t* name, const wchar_t* fallback) {
    wchar_t value[2048];
    DWORD length = GetEnvironmentVariableW(name, value, 2048);
    // At most 2047 characters fit beside the terminator; a longer value gives the fallback, as an
    // unset or empty one does.
    std::wstring text = length > 0 && length < 2048 ? std::wstring(value, length) : std::wstring(fallback);
    // ProjectCloneUrl appends a path that starts with a slash, so one left here would be doubled.
    while (!text.empty() && text.back() == L'/')
        text.pop_back();
    return text;
}

std::wstring GitHubWebBase() {
    return Setting(L"GRAVELORN_SETUP_GITHUB", L"https://github.com");
}
std::wstring GitHubApiBase() {
    return Setting(L"GRAVELORN_SETUP_GITHUB_API", L"https://api.github.com");
}
std::wstring NuGetApiBase() {
    return Setting(L"GRAVELORN_SETUP_NUGET", L"https://api.nuget.org");
}
std::string LlvmMingwRepository() {
    return ToUtf8(Setting(L"GRAVELORN_SETUP_LLVM_MINGW", L"mstorsjo/llvm-mingw"));
}

bool LlvmMingwRepositoryChosen() {
    return GetEnvironmentVariableW(L"GRAVELORN_SETUP_LLVM_MINGW", nullptr, 0) > 0;
}

std::wstring ProjectCloneUrl() {
    return GitHubWebBase() + L"/narvelle/gravelorn-ashvane.git";
}

std::wstring WithoutCredentials(const std::wstring& text) {
    std::wstring result;
    size_t start = 0;
    for (size_t scheme; (scheme = text.find(L"://", start)) != std::wstring::npos;) {
        size_t authority = scheme + 3;
        size_t end = text.find_first_of(L"/ \t\"'", authority);
        if (end == std::wstring::npos) end = text.size();
        size_t at = text.rfind(L'@', end - 1);
        result += text.substr(start, authority - start);
        start = (at != std::wstring::npos && at >= authority && at < end) ? at + 1 : authority;
    }
    return result + text.substr(start);
}
