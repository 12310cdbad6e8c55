#!/bin/sh
# Maps a small tmpfs volume to Wine's drive S: (setup), or removes it again (cleanup).
# Needs root; without it the tests that use drive S: skip themselves.
set -u
action=$1
build_dir=$2
volume=$build_dir/small-volume
prefix=${WINEPREFIX:-$build_dir/wineprefix}
case $action in
setup)
    "$(dirname "$0")/../../cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1
    mkdir -p "$volume"
    mountpoint -q "$volume" || mount -t tmpfs -o size=3584M tmpfs "$volume" || { echo "no small volume: mount failed"; exit 0; }
    ln -sfn "$volume" "$prefix/dosdevices/s:"
    ;;
cleanup)
    rm -f "$prefix/dosdevices/s:"
    mountpoint -q "$volume" && umount "$volume"
    ;;
esac
exit 0
