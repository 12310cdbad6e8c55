#!/usr/bin/env bash
# Runs the window tests on a display of their own: starts Xvfb, runs the test program under Wine
# with a Wine prefix of its own (its desktop process belongs to this display), and stops both.
#   run-ui-tests.sh BUILD_DIR TEST_EXE [gtest arguments]
set -euo pipefail
build=$(realpath "$1")
exe=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$build/wineprefix-ui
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
state=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb=$!
stop() {
    wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$state"
}
trap stop EXIT
for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$state/xvfb.log"; exit 1; }
    sleep 0.1
done
export DISPLAY=:$(head -n1 "$state/display")
GRAVELORN_BUILD_DIR=$build "$here/../../cmake/wine-run.sh" "$exe" "$@"
