// One labelled download into a file, as the tools stage does it in console mode: the progress
// lines go to this program's standard output.
//   bench_setup_download <url> <file>
#include "services/download.h"
#include "services/console.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) return 2;
    SetConsole(true, GetStdHandle(STD_OUTPUT_HANDLE));
    const std::filesystem::path file = argv[2];
    const std::wstring label = L"Git";
    return Download(argv[1], nullptr, &file, &label) ? 0 : 1;
}
