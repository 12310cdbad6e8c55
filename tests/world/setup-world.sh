#!/bin/bash
# Builds the test world: the Winelib bridges, the stand-in game programs, the
# sample disc, the project repository and the Wine prefix.  Idempotent: only
# what is older than its sources is made again.
#   setup-world.sh BUILD_DIR WORLD_DIR
set -euo pipefail
build=$(realpath -m "${1:?usage: setup-world.sh BUILD_DIR WORLD_DIR}")
world=$(realpath -m "${2:?usage: setup-world.sh BUILD_DIR WORLD_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$build"/{world-obj,world-bin,world-dll,world-sys,world-game,world-test} "$world"

# stale OUTPUT INPUT...: true when OUTPUT is missing or older than an input.
stale() {
    local out=$1
    shift
    [ -e "$out" ] || return 0
    local f
    for f in "$@"; do [ "$f" -nt "$out" ] && return 0; done
    return 1
}
# put SOURCE DEST: copy when different (keeps times stable otherwise).
put() { cmp -s "$1" "$2" || cp "$1" "$2"; }

obj=$build/world-obj
if stale "$obj/bridge.exe.so" "$here/bridge.c"; then
    winegcc -m64 -O2 -Wall -o "$obj/bridge.exe" "$here/bridge.c" -lshell32
fi
if stale "$obj/stub.exe" "$here/bridge.c"; then
    # A fake module: a PE file that makes Wine load NAME.exe.so from WINEDLLPATH.
    winegcc -m64 -Wb,--fake-module -o "$obj/stub.exe" "$here/bridge.c" -lshell32
fi
for name in git python cmake ninja clang++ tar; do
    put "$obj/bridge.exe.so" "$build/world-dll/$name.exe.so"
    [ "$name" = tar ] && continue
    put "$obj/stub.exe" "$build/world-bin/$name.exe"
done
put "$obj/stub.exe" "$build/world-sys/tar.exe"

mingw() { # OUTPUT SOURCE [flags]
    local out=$1 src=$2
    shift 2
    if stale "$out" "$src" "$here/game/record.h"; then
        x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -Wall -static -municode -s -Wl,--no-insert-timestamp "$@" -o "$out" "$src"
    fi
}
mingw "$build/world-game/GravelornAshvane.exe" "$here/game/GravelornAshvane.cpp" -mwindows
mingw "$build/world-game/GravelornLauncher.exe" "$here/game/GravelornLauncher.cpp" -mwindows
mingw "$build/world-test/world-run.exe" "$here/world-run.cpp"

# The sample disc, as an extracted folder and as an ISO 9660 image, plus
# sources that must be refused and a zip for tar.exe.
disc=$world/disc
if [ ! -f "$disc/default.xex" ]; then
    mkdir -p "$disc/resources/audio"
    printf 'XEX2\0\0\0\0Gravelorn Ashvane test disc\n' >"$disc/default.xex"
    printf 'shaders\n' >"$disc/resources/shaders.bin"
    printf 'music\n' >"$disc/resources/audio/theme.xma"
fi
# The image is laid out as a full XGD3 dump: the disc's files as ISO 9660 where the dump has its
# video partition (the build script extracts them from there), and the game partition at 0x2080000,
# of which only its volume descriptor is written: the Xbox DVD file system's mark at its start and
# end, 0x10000 bytes into the partition, where the setup looks for it. The gap is a hole in the file.
if stale "$world/disc.iso" "$disc/default.xex" "$here/setup-world.sh"; then
    bsdtar --format iso9660 -cf "$world/disc.iso.making" -C "$disc" .
    descriptor=$((0x2080000 + 0x10000))
    for at in 0 $((0x7EC)); do
        printf 'MICROSOFT*XBOX*MEDIA' | dd of="$world/disc.iso.making" bs=1 seek=$((descriptor + at)) conv=notrunc status=none
    done
    truncate -s $((descriptor + 2048)) "$world/disc.iso.making"
    mv "$world/disc.iso.making" "$world/disc.iso"
fi
[ -f "$world/not-a-disc.iso" ] || printf 'this is not an ISO 9660 image\n' >"$world/not-a-disc.iso"
mkdir -p "$world/empty-disc"
[ -f "$world/empty-disc/readme.txt" ] || echo "no default.xex here" >"$world/empty-disc/readme.txt"
if [ ! -f "$world/sample.zip" ]; then
    rm -rf "$world/sample-src"
    mkdir -p "$world/sample-src/sample/bin"
    echo "sample tool" >"$world/sample-src/sample/bin/tool.exe"
    bsdtar --format zip -cf "$world/sample.zip" -C "$world/sample-src" sample
    rm -rf "$world/sample-src"
fi

bash "$here/make-repo.sh" "$world" "$build/world-game"

GRAVELORN_WORLD_QUIET=1 BUILD_DIR=$build . "$here/world-env.sh"
echo "world ready: BUILD_DIR=$build WORLD_DIR=$world"
