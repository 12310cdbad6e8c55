#!/bin/bash
# Makes the test world for a build tree before the tests that use it.
#   prepare-world.sh BUILD_DIR SOURCE_DIR WORLD_DIR
set -euo pipefail
build=$1 source=$2 world=$3
# The prefix is shared with every other test; wine-run.sh makes it once, under its lock.
GRAVELORN_BUILD_DIR=$build "$source/cmake/wine-run.sh" cmd /c exit
bash "$source/tests/world/setup-world.sh" "$build" "$world"
# Wine links the user's desktop folder to the home folder; shortcut tests write there.
for desktop in "$build"/wineprefix/drive_c/users/*/Desktop; do
    if [ -L "$desktop" ]; then
        rm "$desktop"
        mkdir -p "$desktop"
    fi
done
