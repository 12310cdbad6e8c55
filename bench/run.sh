#!/usr/bin/env bash
# Builds the setup and the benchmark programs into build-bench/ and prints every figure.
# Not a test: nothing passes or fails. Settings: see bench/bench.py.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# BENCH_TOOLCHAIN=clang measures the clang 19 + lld build (build-bench-clang/) instead of GCC's.
case "${BENCH_TOOLCHAIN:-gcc}" in
gcc) build=$root/build-bench toolchain=$root/cmake/mingw-w64-x86_64.cmake ;;
clang) build=$root/build-bench-clang toolchain=$root/cmake/clang-mingw-w64-x86_64.cmake ;;
*) echo "BENCH_TOOLCHAIN is gcc or clang" >&2; exit 2 ;;
esac
export BENCH_BUILD_DIR=$build
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja --toolchain "$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DGRAVELORN_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" >/dev/null

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all GRAVELORN_BUILD_DIR=$build
xvfb_pid=
display_file=$(mktemp)
cleanup() {
    wineserver -k || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -f "$display_file"
}
trap cleanup EXIT
# The display comes first: a wineserver started without one gives no later window an X driver.
# A free display number, as others may run benchmarks or window tests at the same time.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    until [ -s "$display_file" ]; do sleep 0.1; done
    export DISPLAY=:$(head -n1 "$display_file")
fi
# Makes the prefix on first use, then keeps one wineserver for the whole run (one left from an
# earlier run may lack the display).
wineserver -k 2>/dev/null || true
"$root/cmake/wine-run.sh" "$build/bench/bench_one_line.exe" >/dev/null
wineserver -p 2>/dev/null || true  # already running is fine
# Wine starts its desktop process for the first program that needs a window (COM does) and hands
# it that program's standard error; it must not be a pipe the harness waits on.
wine "$build/bench/bench_harness.exe" --desktop </dev/null >/dev/null 2>&1
python3 "$root/bench/bench.py"
