// A build that prints as fast as it can: N lines of about 80 bytes, mixed like a real build's
// output (step counters, status lines, progress meters and plain compiler lines).
//   bench_flood N, or with BENCH_FLOOD_LINES=N in the environment (standing in for the build script);
//   BENCH_FLOOD_RATE=R holds it to R lines a second, a real build's pace.
// With BENCH_FLOOD_BYTES=B instead: B bytes of plain text in lines of BENCH_FLOOD_LINE bytes (the
// line feed included), or, when that is 0 or unset, as one line without any line end.
#include "bench/flood_lines.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

static long long Setting(const wchar_t* name) {
    wchar_t value[32];
    DWORD length = GetEnvironmentVariableW(name, value, 32);
    return length > 0 && length < 32 ? wcstoll(value, nullptr, 10) : 0;
}

static int FloodBytes(HANDLE out, long long total, long long line) {
    std::string block(1 << 16, 'x');
    if (line > 0)
        for (size_t at = size_t(line - 1); at < block.size(); at += size_t(line))
            block[at] = '\n';
    // Whole blocks keep every line the same length when the block is a multiple of it.
    if (line > 0) block.resize(block.size() / size_t(line) * size_t(line));
    for (long long left = total; left > 0;) {
        DWORD part = DWORD(left < (long long)block.size() ? left : (long long)block.size()), written = 0;
        if (!WriteFile(out, block.data(), part, &written, nullptr)) return 1;
        left -= written;
    }
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (long long bytes = Setting(L"BENCH_FLOOD_BYTES"))
        return FloodBytes(GetStdHandle(STD_OUTPUT_HANDLE), bytes, Setting(L"BENCH_FLOOD_LINE"));
    wchar_t fromEnvironment[32];
    DWORD length = GetEnvironmentVariableW(L"BENCH_FLOOD_LINES", fromEnvironment, 32);
    long long total = 1000;
    if (length > 0 && length < 32)
        total = wcstoll(fromEnvironment, nullptr, 10);
    else if (argc > 1)
        total = wcstoll(argv[1], nullptr, 10);
    length = GetEnvironmentVariableW(L"BENCH_FLOOD_RATE", fromEnvironment, 32);
    double rate = length > 0 && length < 32 ? wcstod(fromEnvironment, nullptr) : 0;
    ULONGLONG start = GetTickCount64();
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
            if (rate > 0) {
                ULONGLONG due = start + ULONGLONG(double(i + 1) * 1000.0 / rate);
                ULONGLONG now = GetTickCount64();
                if (due > now) Sleep(DWORD(due - now));
            }
        }
    }
    return 0;
}
