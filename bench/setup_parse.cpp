// The build-line parser alone, over the flooding build's lines held in memory: what matching
// costs per line, to set against the whole pipeline of figure 1.
//   bench_setup_parse N
#include "bench/flood_lines.h"
#include "install/build.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

static double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

int wmain(int argc, wchar_t** argv) {
    long long total = argc > 1 ? wcstoll(argv[1], nullptr, 10) : 1000000;
    std::vector<std::string> lines;
    lines.reserve(size_t(total));
    char line[256];
    for (long long i = 0; i < total; ++i)
        lines.emplace_back(line, size_t(FormatLine(line, sizeof line, i, total)));
    const BuildLineParser parser;
    long long reports = 0;
    double start = Now();
    for (const std::string& text : lines)
        reports += parser.Parse(text).kind != BuildLineReport::Kind::Nothing;
    double ms = Now() - start;
    printf("parse ms=%.3f lines=%lld reports=%lld\n", ms, total, reports);
    return 0;
}
