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
# Other work shares the machine: BENCH_JOBS compile jobs at most (6).
cmake --build "$build" -j "${BENCH_JOBS:-6}" >/dev/null

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all GRAVELORN_BUILD_DIR=$build
# The display comes first: a wineserver started without one gives no later window an X driver.
# Without a display the rest runs on an Xvfb display of its own (a free display number, as others
# may run benchmarks or window tests at the same time).
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    exec "$root/tests/support/xvfb.sh" bash "$root/bench/run.sh" "$@"
fi
# Makes the prefix on first use, then keeps one wineserver for the whole run (one left from an
# earlier run may lack the display).
wineserver -k 2>/dev/null || true
"$root/cmake/wine-run.sh" "$build/bench/bench_one_line.exe" >/dev/null
# The tools-stage figure runs the setup in the test world: tar.exe and the tools are its bridges.
bash "$root/tests/world/setup-world.sh" "$build" "$build/world" >/dev/null ||
    echo "the test world could not be built; figure 9 is left out" >&2
# No window manager runs on the display: Wine places windows itself rather than wait up to two
# seconds for a manager whenever one is shown, moved or closed (the window tests do the same).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
wineserver -w
wineserver -p 2>/dev/null || true  # already running is fine
trap 'wineserver -k || true' EXIT
# Wine starts its desktop process for the first program that needs a window (COM does) and hands
# it that program's standard error; it must not be a pipe the harness waits on.
wine "$build/bench/bench_harness.exe" --desktop </dev/null >/dev/null 2>&1
python3 "$root/bench/bench.py"
