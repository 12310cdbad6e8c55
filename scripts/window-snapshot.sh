#!/usr/bin/env bash
# Saves a picture of the setup window through its own --snapshot option, on a private Xvfb
# display: bash scripts/window-snapshot.sh [docs/setup-window.png [DPI]]. Needs a built build/.
# DPI (default 96) is the system's DPI the window opens at, as a user sets it
# (HKCU\Control Panel\Desktop\LogPixels), in a Wine prefix of the script's own. As on Windows by
# default, the keyboard cues (focus, the mnemonics' underlines) are off until the keyboard is used
# (Wine's default has them on).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs/setup-window.png}")
dpi=${2:-96}
mkdir -p "$(dirname "$out")"
export WINEPREFIX=$PWD/build/wineprefix-snapshot WINEDEBUG=-all XVFB_SCREEN=2560x1600x24
tests/support/xvfb.sh sh -c 'cmake/wine-run.sh reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null &&
    cmake/wine-run.sh reg add "HKCU\\Control Panel\\Desktop" /v UserPreferencesMask /t REG_BINARY /d 1000028012000000 /f >/dev/null &&
    cmake/wine-run.sh build/GravelornSetup.exe --snapshot "$2"' snapshot "$dpi" "Z:${out//\//\\}"
echo "saved $out"
