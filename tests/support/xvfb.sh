#!/usr/bin/env bash
# Runs a command on an Xvfb display of its own, made for it and gone when it ends:
#   xvfb.sh COMMAND [ARGUMENTS...]
# XVFB_SCREEN sets the screen's size and depth (1280x1024x24).
# With WINEPREFIX set, that prefix's wineserver is stopped first at the end: its desktop process
# belongs to this display, and a wineserver left behind would give later windows no display.
set -euo pipefail
state=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb=$!
stop() {
    if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$state"
}
trap stop EXIT
for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || { cat "$state/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$state/display" ] || { echo "Xvfb gave no display" >&2; exit 1; }
DISPLAY=:$(head -n1 "$state/display")
export DISPLAY
"$@"
