#pragma once
#include <optional>
#include <string>
#include <vector>

// One variable of a child's environment: set to `value` (an empty value too), or removed when it
// has none.
struct EnvironmentSetting {
    std::wstring name;
    std::optional<std::wstring> value;
};

// This process's environment with the settings applied, as a block for CREATE_UNICODE_ENVIRONMENT:
// sorted by name without regard to case, as Windows keeps it, a later setting of a name winning.
std::wstring EnvironmentBlockWith(const std::vector<EnvironmentSetting>& settings);
// A variable of this process's environment; nothing when it isn't set.
std::optional<std::wstring> EnvironmentValue(const wchar_t* name);
