/*
 * Parses this process's environment into a map that ignores case, applies the settings to it and
 * writes it out as a child's block; single variables are read directly.
 */
#include "services/environment.h"

#include "services/unique.h"

#include <windows.h>

#include <cwchar>
#include <map>

namespace {

struct IgnoringCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
};

using FreeEnvironment = Unique<CloseWith<FreeEnvironmentStringsW, 0, wchar_t*>>;

} // namespace

std::wstring EnvironmentBlockWith(const std::vector<EnvironmentSetting>& settings) {
    // The entries a drive's current folder is kept in ("=C:=C:\x") begin with '=' and sort first.
    std::map<std::wstring, std::wstring, IgnoringCase> variables;
    FreeEnvironment block(GetEnvironmentStringsW());
    for (const wchar_t* entry = block.get(); entry && *entry; entry += wcslen(entry) + 1) {
        std::wstring_view text = entry;
        // Searched from index 1, so "=C:=C:\x" splits into the name "=C:" and the value "C:\x".
        size_t equals = text.find(L'=', 1);
        if (equals != std::wstring_view::npos)
            variables[std::wstring(text.substr(0, equals))] = std::wstring(text.substr(equals + 1));
    }
    for (const EnvironmentSetting& setting : settings) {
        // A name already in the map keeps its spelling: setting PATH over Path changes only the
        // value.
        if (setting.value)
            variables.insert_or_assign(setting.name, *setting.value);
        else
            variables.erase(setting.name);
    }
    std::wstring result;
    for (const auto& [name, value] : variables)
        result += name + L"=" + value + L'\0';
    return result + L'\0';
}

std::optional<std::wstring> EnvironmentValue(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    // An empty value also gives length 0, so a stale error code must not pass for a missing
    // variable.
    SetLastError(0);
    DWORD length = GetEnvironmentVariableW(name, value.data(), DWORD(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // For a value that doesn't fit, the call returns the size needed.
    if (length >= value.size()) return std::nullopt;
    value.resize(length);
    return value;
}
