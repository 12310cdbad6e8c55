# Source with BUILD_DIR set (after setup-world.sh has built the world there):
#   BUILD_DIR=build . tests/world/world-env.sh
# Points Wine at a prefix of our own under BUILD_DIR, makes the bridges
# loadable, creates the prefix on first use and puts tar.exe into system32
# (the setup runs <system folder>\tar.exe, and Wine has none).
# The tools folder is NOT put on the Windows PATH: a test decides that itself,
# with WINEPATH (see the hint printed below, or GRAVELORN_WORLD_BIN_WIN).
: "${BUILD_DIR:?set BUILD_DIR before sourcing world-env.sh}"
BUILD_DIR=$(realpath -m "$BUILD_DIR")
export BUILD_DIR
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEDEBUG=-all
export WINEDLLPATH="$BUILD_DIR/world-dll"
export GRAVELORN_WORLD_BIN="$BUILD_DIR/world-bin"
export GRAVELORN_WORLD_RUN="$BUILD_DIR/world-test/world-run.exe"

# Windows spelling of a Unix path through drive Z: (Wine maps Z: to /).
world_winpath() {
    local p
    p=$(realpath -m "$1")
    printf 'Z:%s\n' "${p//\//\\}"
}
export GRAVELORN_WORLD_BIN_WIN
GRAVELORN_WORLD_BIN_WIN=$(world_winpath "$GRAVELORN_WORLD_BIN")

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # No Mono or Gecko installers: there is no network and nothing needs them.
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    wineserver -w
fi
if [ -f "$BUILD_DIR/world-sys/tar.exe" ] &&
    ! cmp -s "$BUILD_DIR/world-sys/tar.exe" "$WINEPREFIX/drive_c/windows/system32/tar.exe"; then
    cp "$BUILD_DIR/world-sys/tar.exe" "$WINEPREFIX/drive_c/windows/system32/tar.exe"
fi

if [ -z "${GRAVELORN_WORLD_QUIET:-}" ]; then
    echo "world: tools on the Windows PATH: export WINEPATH='$GRAVELORN_WORLD_BIN_WIN'" >&2
fi
