#pragma once
#include <string>

// Where the project and the tools come from. Each has the real service as its default and can be
// pointed elsewhere (a mirror, or a local stand-in) through an environment variable.
std::wstring GitHubWebBase();      // GRAVELORN_SETUP_GITHUB, e.g. https://github.com (a file URL is allowed)
std::wstring GitHubApiBase();      // GRAVELORN_SETUP_GITHUB_API, e.g. https://api.github.com
std::wstring NuGetApiBase();       // GRAVELORN_SETUP_NUGET, e.g. https://api.nuget.org
std::string LlvmMingwRepository(); // GRAVELORN_SETUP_LLVM_MINGW, e.g. mstorsjo/llvm-mingw
// Whether GRAVELORN_SETUP_LLVM_MINGW is set, so that a message about the repository names it.
bool LlvmMingwRepositoryChosen();
// The package registry's public name, shown in messages.
inline constexpr wchar_t NuGetDisplayHost[] = L"nuget.org";

// The clone URL of the project's repository.
std::wstring ProjectCloneUrl();

// The text with any "user:password@" (or "token@") of a URL's authority removed, for log lines.
std::wstring WithoutCredentials(const std::wstring& text);
