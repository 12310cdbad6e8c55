#include "app/console.h"
#include "app/options.h"
#include "app/play.h"
#include "app/window_mode.h"
#include "services/unique.h"

#include <shellapi.h>

static std::vector<std::wstring> Arguments() {
    int count = 0;
    UniqueLocal argv(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> args;
    auto* words = static_cast<wchar_t**>(argv.get());
    for (int i = 1; words && i < count; ++i)
        args.emplace_back(words[i]);
    return args;
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    std::vector<std::wstring> args = Arguments();
    Options options = ParseOptions(args);
    switch (options.mode) {
    case Mode::Play: return RunPlay(args);
    case Mode::Console: StartConsoleMode(); return RunConsole(options.installFolder, options.game);
    case Mode::Window: break;
    }
    return RunWindowMode(instance, showCommand, args);
}
