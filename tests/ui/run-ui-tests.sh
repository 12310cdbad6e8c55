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
# Wine links the user's desktop folder to the home folder; the shortcut of an install lands there.
for desktop in "$WINEPREFIX"/drive_c/users/*/Desktop; do
    if [ -L "$desktop" ]; then
        rm "$desktop"
        mkdir -p "$desktop"
    fi
done
GRAVELORN_BUILD_DIR=$build exec "$here/../support/xvfb.sh" "$here/../../cmake/wine-run.sh" "$exe" "$@"
