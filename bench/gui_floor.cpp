// What any GUI-subsystem program that splits its command line with CommandLineToArgvW pays under
// Wine before it does anything (shell32 and user32 come with it), printing one line: the floor of
// the already-built short cut.
#include "services/unique.h"

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    UniqueLocal words(CommandLineToArgvW(GetCommandLineW(), &count));
    static const char line[] = "progress 1 Already built\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, sizeof line - 1, &written, nullptr);
    return words ? 0 : 1;
}
