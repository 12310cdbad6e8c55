#!/bin/sh
# Runs a Windows program under Wine with a prefix inside the build tree, made on first use.
# CTest calls this as the cross-compiling emulator; several tests may start it at once.
set -e
build_dir=${GRAVELORN_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# The tests' folders are on a drive of their own, X:, which is the build tree's test-tmp: the setup
# refuses install folders over 100 characters, and a checkout's own path may be longer than that.
test_root=$build_dir/test-tmp
test_drive=$WINEPREFIX/dosdevices/x:
if [ ! -f "$WINEPREFIX/.ready" ] || [ "$(readlink "$test_drive" 2>/dev/null)" != "$test_root" ]; then
    mkdir -p "$WINEPREFIX" "$test_root"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.ready" ]; then
            # Ready only once the system folder is there: a boot that broke off under load would
            # leave every later program of this prefix unable to load kernel32.dll.
            for attempt in 1 2 3; do
                wineboot -i >/dev/null 2>&1 || true
                wineserver -w
                [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] && break
                echo "wine-run.sh: the prefix $WINEPREFIX wasn't made (attempt $attempt)" >&2
            done
            touch "$WINEPREFIX/.ready"
        fi
        # Under the lock and only when it differs: a program already running may be using the drive.
        if [ "$(readlink "$test_drive" 2>/dev/null)" != "$test_root" ]; then
            ln -sfn "$test_root" "$test_drive"
        fi
    ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
