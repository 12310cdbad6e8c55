#!/usr/bin/env bash
# Runs window tests on a display of their own, with a Wine prefix of their own (its desktop
# process belongs to that display); several runs with different prefixes may go at once:
#   run-ui-tests.sh BUILD_DIR PREFIX_NAME TEST_EXE [gtest arguments]
set -euo pipefail
build=$(realpath "$1")
prefix=$2
exe=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$build/$prefix
export WINEDEBUG=-all
export WINEDLLPATH=$build/ui-bridge/dll${WINEDLLPATH:+:$WINEDLLPATH}
if [ ! -f "$WINEPREFIX/.ready" ]; then
    # Made before there is a display, so that no installer dialog can wait for an answer.
    mkdir -p "$WINEPREFIX"
    env -u DISPLAY WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.ready"
fi
if [ ! -f "$WINEPREFIX/.unmanaged" ]; then
    # There is no window manager on the display: Wine places its windows itself instead of waiting
    # two seconds for a manager at every window that goes away.
    env -u DISPLAY wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.unmanaged"
fi
# The small volume of the tests (tests/small_volume.sh), when there is one, is drive S: here too.
if mountpoint -q "$build/small-volume" 2>/dev/null; then
    ln -sfn "$build/small-volume" "$WINEPREFIX/dosdevices/s:"
fi
# Wine links the user's desktop folder to the home folder; the shortcut of an install lands there.
for desktop in "$WINEPREFIX"/drive_c/users/*/Desktop; do
    if [ -L "$desktop" ]; then
        rm "$desktop"
        mkdir -p "$desktop"
    fi
done
GRAVELORN_BUILD_DIR=$build exec "$here/../support/xvfb.sh" "$here/../../cmake/wine-run.sh" "$exe" "$@"
