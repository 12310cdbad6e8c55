#pragma once
// The lines of the flooding build, shared by the child that prints them and the parser figure.
#include <cstdio>

// One line, without its line feed; the mix repeats every 100 lines.
inline int FormatLine(char* out, size_t size, long long i, long long total) {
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
