#include "app/console.h"
#include "app/options.h"
#include "app/play.h"
#include "app/window_mode.h"
#include "services/system_dlls.h"
#include "services/unique.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <exception>

#if defined(__GLIBCXX__)
// An exception that nothing catches ends the process here. libstdc++'s own handler of this name
// spells the exception's type through its demangler, 46 KB of the executable; defined here, it
// keeps that one out of the link (a static library member is only taken for a missing symbol).
// It writes the exception's text to standard error (a console-mode parent reads it) and aborts
// as the default one does.
void __gnu_cxx::__verbose_terminate_handler() {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    auto write = [error](const char* text) {
        DWORD written = 0;
        WriteFile(error, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
    };
    write("GravelornSetup: Unexpected error");
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& failure) {
            write(": ");
            write(failure.what());
        } catch (...) {
        }
    }
    write("\n");
    std::abort();
}
#endif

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
    LoadDllsFromTheSystemFolderOnly();
    std::vector<std::wstring> args = Arguments();
    Options options = ParseOptions(args);
    switch (options.mode) {
    case Mode::Play: return RunPlay(args);
    case Mode::Console: StartConsoleMode(); return RunConsole(options.installFolder, options.game);
    case Mode::Window: break;
    }
    return RunWindowMode(instance, showCommand, args);
}
