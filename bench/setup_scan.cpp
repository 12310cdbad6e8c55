// The leftover scan of the free-up-space step over a checkout.
//   bench_setup_scan <checkout folder>
#include "install/free_space.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    SpaceCategory leftovers = ScanBuildLeftovers(argv[1]);
    printf("files=%zu bytes=%llu\n", leftovers.paths.size(), (unsigned long long)leftovers.bytes);
    return 0;
}
