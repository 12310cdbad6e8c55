/*
 * Turns the argument list into a mode and its option values, either in one consuming pass or in
 * scans that compare every argument having a successor.
 */
#include "app/options.h"

Options ParseOptions(const std::vector<std::wstring>& args) {
    Options options;
    if (!args.empty() && args[0] == L"--play") {
        options.mode = Mode::Play;
        return options;
    }
    bool console = false;
    constexpr std::wstring_view gameEquals = L"--game=";
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        // An option that ends the list is ignored. Otherwise the next argument is its value,
        // whatever it looks like: "--out --game x" sets the folder to "--game" and skips x.
        bool hasValue = i + 1 < args.size();
        if (arg == L"--prepare")
            console = true;
        else if (arg.starts_with(gameEquals))
            options.game = arg.substr(gameEquals.size());
        else if (arg == L"--game" && hasValue)
            options.game = args[++i];
        else if (arg == L"--out" && hasValue)
            options.installFolder = args[++i];
    }
    if (console) {
        options.mode = Mode::Console;
    } else {
        // Without --prepare the mode stays Window, and values given by --out or --game are
        // dropped.
        options.installFolder.clear();
        options.game.clear();
    }
    return options;
}

std::wstring LastOptionValue(const std::vector<std::wstring>& args, std::wstring_view option) {
    std::wstring value;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option) value = args[i + 1];
    return value;
}

std::wstring FirstNonEmptyOptionValue(const std::vector<std::wstring>& args, std::wstring_view option) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option && !args[i + 1].empty()) return args[i + 1];
    return {};
}
