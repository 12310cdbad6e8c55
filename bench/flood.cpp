// A build that prints as fast as it can: N lines of about 80 bytes, mixed like a real build's
// output (step counters, status lines, progress meters and plain compiler lines).
//   bench_flood N, or with BENCH_FLOOD_LINES=N in the environment (standing in for the build script)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// One line, without its line feed; the mix repeats every 100 lines.
int FormatLine(char* out, size_t size, long long i, long long total) {
    int kind = int(i % 100);
    if (kind == 0)
        return snprintf(out, size, "==> Compiling the recompiled PPC code, part %lld of %lld (please wait)",
                        i / 100 + 1, total / 100 + 1);
    if (kind % 5 == 1)
        return snprintf(out, size, "  %2lld%% extracting game data: archive %06lld of the disc image.....",
                        i * 100 / total, i);
    if (kind % 5 == 2)
        return snprintf(out, size, "src/ppc/recompiled_%06lld.cpp:%lld:7: note: function too large to inline",
                        i, i % 997);
    return snprintf(out, size,
                    "[%lld/%lld] Building CXX object src/CMakeFiles/ashvane.dir/ppc/func_%06lld.cpp.obj",
                    i + 1, total, i);
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t fromEnvironment[32];
    DWORD length = GetEnvironmentVariableW(L"BENCH_FLOOD_LINES", fromEnvironment, 32);
    long long total = 1000;
    if (length > 0 && length < 32)
        total = wcstoll(fromEnvironment, nullptr, 10);
    else if (argc > 1)
        total = wcstoll(argv[1], nullptr, 10);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string block;
    block.reserve(1 << 17);
    char line[256];
    for (long long i = 0; i < total; ++i) {
        int length = FormatLine(line, sizeof line - 1, i, total);
        line[length] = '\n';
        block.append(line, size_t(length) + 1);
        if (block.size() >= (1 << 16) || i + 1 == total) {
            DWORD written = 0;
            if (!WriteFile(out, block.data(), DWORD(block.size()), &written, nullptr)) return 1;
            block.clear();
        }
    }
    return 0;
}
