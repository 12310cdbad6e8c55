#!/usr/bin/env bash
# Opens the setup window against the local stand-ins, to try it by hand: no tool is on PATH, so
# Git, CMake, Ninja, Clang and Python come from the release world (GitHub and NuGet on 127.0.0.1),
# the project from the test world's repository, and the game from its sample disc. Needs a display
# (DISPLAY, a desktop session) and a built build/ (cmake --preset wine && cmake --build --preset wine).
#   bash scripts/window-demo.sh [build switches]
# The switches go to the test world's build script: "slow" (five minutes, to try Cancel and
# closing), "fail", "flood=200000" (tests/world/README.md lists them all).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
    echo "The window needs a display: run this from a desktop session, or set DISPLAY." >&2
    exit 1
fi
build=$PWD/build
world=$build/world
[ -f "$build/GravelornSetup.exe" ] || { echo "Build first: cmake --preset wine && cmake --build --preset wine" >&2; exit 1; }
bash tests/world/prepare-world.sh "$build" "$PWD" "$world" >/dev/null

state=$build/window-demo/release-world
/usr/bin/python3 tests/world/release_server.py start "$state" "$build/world-bin" >/dev/null
trap '/usr/bin/python3 tests/world/release_server.py stop "$state"' EXIT
api=$(awk '$1 == "api" { print $2 }' "$state/ports")

# A prefix of the window's own, made with the display: a wineserver started without one leaves the
# prefix's later windows without an X driver.
export WINEPREFIX=$build/wineprefix-window-demo WINEDEBUG=-all WINEDLLPATH=$build/world-dll
if [ ! -f "$WINEPREFIX/.ready" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.ready"
fi
# The setup unpacks with the system's tar.exe, which Wine lacks: the world's bridge to bsdtar.
cp "$build/world-sys/tar.exe" "$WINEPREFIX/drive_c/windows/system32/tar.exe"
# Wine links the desktop folder to the home folder: the install's shortcut goes to a folder of its own.
for desktop in "$WINEPREFIX"/drive_c/users/*/Desktop; do
    if [ -L "$desktop" ]; then
        rm "$desktop"
        mkdir -p "$desktop"
    fi
done

winpath() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }
export WINEPATH= # Windows' own folders only: every tool is downloaded
# The window's default folder, C:\Gravelorn-Ashvane, lies in the prefix inside this checkout: Git
# must never take the checkout for the install's working copy.
export GIT_CEILING_DIRECTORIES=$WINEPREFIX/drive_c
export GRAVELORN_SETUP_GITHUB=file://$world
export GRAVELORN_SETUP_GITHUB_API=http://127.0.0.1:$api/w/ok
export GRAVELORN_SETUP_NUGET=http://127.0.0.1:$api/w/ok
export GRAVELORN_TEST_BUILD=${1:-}
echo "Disc image:       $(winpath "$world/disc.iso")"
echo "Extracted disc:   $(winpath "$world/disc")"
echo "Not a disc:       $(winpath "$world/not-a-disc.iso")"
echo "Install folder:   the window's C:\\Gravelorn-Ashvane ($WINEPREFIX/drive_c/Gravelorn-Ashvane)"
echo "Requests to the stand-ins are logged in $state/requests.jsonl; the install's log is its setup.log."
wine build/GravelornSetup.exe
