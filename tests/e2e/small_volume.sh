#!/bin/sh
# Maps small tmpfs volumes into the Wine prefix (setup), or removes them again (cleanup):
#   S:  3.5 GiB, less than an install needs
#   T:  64 MiB, less than 1 GB: a drive that is as good as full (the tests fill it further)
#   build/test-tmp/readonly-volume, an empty folder on a read-only volume (X:\readonly-volume
#   on the tests' drive, whose paths are short wherever the checkout is)
# Needs root; without it the tests that use them skip themselves.
set -u
action=$1
build_dir=$2
prefix=${WINEPREFIX:-$build_dir/wineprefix}
# volume NAME SIZE OPTIONS: a tmpfs at build_dir/NAME
volume() {
    mkdir -p "$build_dir/$1"
    mountpoint -q "$build_dir/$1" || mount -t tmpfs -o "size=$2$3" tmpfs "$build_dir/$1" || echo "no $1: mount failed"
}
case $action in
setup)
    "$(dirname "$0")/../../cmake/wine-run.sh" cmd /c exit >/dev/null 2>&1
    volume small-volume 3584M ""
    volume tiny-volume 64M ""
    volume test-tmp/readonly-volume 1M ",ro"
    mountpoint -q "$build_dir/small-volume" && ln -sfn "$build_dir/small-volume" "$prefix/dosdevices/s:"
    mountpoint -q "$build_dir/tiny-volume" && ln -sfn "$build_dir/tiny-volume" "$prefix/dosdevices/t:"
    ;;
cleanup)
    rm -f "$prefix/dosdevices/s:" "$prefix/dosdevices/t:"
    for name in small-volume tiny-volume test-tmp/readonly-volume; do
        mountpoint -q "$build_dir/$name" && umount "$build_dir/$name"
    done
    ;;
esac
exit 0
