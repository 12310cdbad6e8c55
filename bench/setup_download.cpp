// One labelled download into a file, as the tools stage does it in console mode: the progress
// lines go to this program's standard output. With --resume it is a tool archive's download,
// kept under its partial name until whole and continued after a break.
//   bench_setup_download [--resume] <url> <file>
#include "services/console.h"
#include "services/download.h"

#include <string_view>

int wmain(int argc, wchar_t** argv) {
    bool resume = argc > 1 && std::wstring_view(argv[1]) == L"--resume";
    if (argc < 3 + int(resume)) return 2;
    SetConsole(true, GetStdHandle(STD_OUTPUT_HANDLE));
    const std::filesystem::path file = argv[2 + int(resume)];
    const std::wstring label = L"Git";
    DownloadRequest request;
    request.url = argv[1 + int(resume)];
    request.file = &file;
    request.label = &label;
    request.resume = resume;
    return Download(request).complete ? 0 : 1;
}
