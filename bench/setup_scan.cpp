// The leftover scan of the free-up-space step over a checkout, against the record a build left
// (written by the first run, as the build stage writes it, when the checkout has none).
//   bench_setup_scan <checkout folder>
#include "install/free_space.h"
#include "install/leftovers.h"
#include "services/failed.h"

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    try {
        if (!Exists(LeftoverRecordPath(argv[1]))) WriteLeftoverRecord(argv[1], FindLeftovers(argv[1]));
    } catch (const Failed&) {
        return 1;
    }
    SpaceCategory leftovers = ScanBuildLeftovers(argv[1]);
    printf("files=%zu bytes=%llu\n", leftovers.paths.size(), (unsigned long long)leftovers.bytes);
    return 0;
}
