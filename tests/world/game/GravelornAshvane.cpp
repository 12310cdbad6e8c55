// Test stand-in for the game: records how it was started and exits with the
// code a test asks for, so play mode's argument passing and exit code show.
#include "record.h"

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    WriteRecord(L"GRAVELORN_TEST_ARGS_FILE", Record("GravelornAshvane"), false);
    std::wstring code = Variable(L"GRAVELORN_TEST_EXIT_CODE");
    // Base 0 so that 0xC0000005-style codes can be asked for too.
    return code.empty() ? 0 : static_cast<int>(std::wcstoul(code.c_str(), nullptr, 0));
}
