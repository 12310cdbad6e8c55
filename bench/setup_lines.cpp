// RunProcess alone on a child's output, as a console-mode job runs it: the lines go to setup.log
// and to this program's standard output, which the harness reads like a parent program would.
//   bench_setup_lines <log file> <child program>
#include "services/console.h"
#include "services/log.h"
#include "services/process.h"

#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SetConsole(true, GetStdHandle(STD_OUTPUT_HANDLE));
    SetUpJobObject();
    OpenLog(argv[1]);
    size_t handled = 0;
    DWORD exitCode =
        RunProcess(argv[2], L"", L"", [&handled](std::string_view line) { handled += line.size(); });
    CloseLog();
    return handled > 0 ? int(exitCode) : 3;
}
