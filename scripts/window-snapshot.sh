#!/usr/bin/env bash
# Saves a picture of the setup window through its own --snapshot option, on a private Xvfb
# display: bash scripts/window-snapshot.sh [docs/setup-window.png]. Needs a built build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/setup-window.png}")
mkdir -p "$(dirname "$out")"
# A window tests' prefix: its desktop process may belong to a display that is gone afterwards.
export WINEPREFIX=$PWD/build/wineprefix-ui-window WINEDEBUG=-all
tests/support/xvfb.sh cmake/wine-run.sh build/GravelornSetup.exe --snapshot "Z:${out//\//\\}"
echo "saved $out"
