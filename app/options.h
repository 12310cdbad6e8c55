#pragma once
#include <string>
#include <string_view>
#include <vector>

enum class Mode { Window, Console, Play };

struct Options {
    Mode mode = Mode::Window;
    // Console mode: the --out and --game values.
    std::wstring installFolder;
    std::wstring game;
};

// Arguments as the platform split them, without the program name.
Options ParseOptions(const std::vector<std::wstring>& args);
// Window-mode options are found by their own scans: a match takes the next argument
// without consuming it. --update keeps the last value found, --snapshot the first that isn't empty.
std::wstring LastOptionValue(const std::vector<std::wstring>& args, std::wstring_view option);
std::wstring FirstNonEmptyOptionValue(const std::vector<std::wstring>& args, std::wstring_view option);
