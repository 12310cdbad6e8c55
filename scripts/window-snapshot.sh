#!/usr/bin/env bash
# Saves a picture of the setup window through its own --snapshot option, on a private Xvfb
# display: bash scripts/window-snapshot.sh [docs/setup-window.png]. Needs a built build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/setup-window.png}")
mkdir -p "$(dirname "$out")"
# The window tests' prefix: its desktop process may belong to a display that is gone afterwards.
export WINEPREFIX=$PWD/build/wineprefix-ui WINEDEBUG=-all
state=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$state/display" >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -rf "$state"' EXIT
until [ -s "$state/display" ]; do sleep 0.1; done
DISPLAY=:$(head -n1 "$state/display") cmake/wine-run.sh build/GravelornSetup.exe --snapshot "Z:${out//\//\\}"
echo "saved $out"
