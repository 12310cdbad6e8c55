#!/usr/bin/env bash
# Fresh machine to test results: dependencies, the cross-build with GCC, then every test under
# Wine; beside those tests the same code is built with clang 19 + lld (warnings as errors there
# too), whose unit tests and executable checks run under Wine once the GCC suite is done.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The sources as clang-format writes them (.clang-format); a file that isn't is named here.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
cmake --preset wine
cmake --build --preset wine

cmake --preset wine-clang >/dev/null
mkdir -p build-clang
# A few cores at the lowest priority, so that the tests beside it keep their timing.
nice -n 19 cmake --build --preset wine-clang -j 4 >build-clang/build.log 2>&1 &
clang_build=$!
trap 'kill $clang_build 2>/dev/null || true' EXIT

suite=0
ctest --preset wine || suite=$?

clang=0
wait $clang_build || clang=$?
trap - EXIT
if [ "$clang" != 0 ]; then
    echo "--- the clang build failed:"
    cat build-clang/build.log
    exit "$clang"
fi
echo "--- clang build: unit tests and the executable's checks"
ctest --preset wine-clang || clang=$?
[ "$suite" = 0 ] || exit "$suite"
exit "$clang"
