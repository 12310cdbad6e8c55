// Test stand-in for the game's launcher: appends one record per start, so a
// test can count starts, and optionally stays up for a while (as a real
// launcher window would) before exiting with 0.
#include "record.h"

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    WriteRecord(L"GRAVELORN_TEST_LAUNCHER_FILE", Record("GravelornLauncher"), true);
    std::wstring wait = Variable(L"GRAVELORN_TEST_LAUNCHER_WAIT");
    if (!wait.empty()) Sleep(static_cast<DWORD>(std::wcstoul(wait.c_str(), nullptr, 10)) * 1000);
    return 0;
}
