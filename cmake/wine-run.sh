#!/bin/sh
# Runs a Windows program under Wine with a prefix inside the build tree, made on first use.
# CTest calls this as the cross-compiling emulator; several tests may start it at once.
set -e
build_dir=${GRAVELORN_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
if [ ! -f "$WINEPREFIX/.ready" ]; then
    mkdir -p "$WINEPREFIX"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ready" ]; then
            wineboot -i >/dev/null 2>&1 || true
            wineserver -w
            touch "$WINEPREFIX/.ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
