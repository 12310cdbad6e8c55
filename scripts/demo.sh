#!/usr/bin/env bash
# Builds the setup and runs a whole console-mode install as a parent program would, on a machine
# with none of the build tools: Git, CMake, Ninja, Clang and Python are each looked up in the
# local release world (stand-ins for GitHub and NuGet on 127.0.0.1), downloaded, verified against
# the published digest and unpacked; then the game is built from the test world's repository
# and sample disc, the install is run once more (already built) and the built game is started.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset wine
cmake --build --preset wine
build=$PWD/build
world=$build/world
bash tests/world/prepare-world.sh "$build" "$PWD" "$world" >/dev/null

state=$build/demo/release-world
/usr/bin/python3 tests/world/release_server.py start "$state" "$build/world-bin" >/dev/null
trap '/usr/bin/python3 tests/world/release_server.py stop "$state"' EXIT
api=$(awk '$1 == "api" { print $2 }' "$state/ports")

# The install is on drive X:, the build tree's test-tmp (cmake/wine-run.sh maps it), as the tests'
# installs are: the setup refuses install folders over 100 characters, wherever this checkout is.
install=$build/test-tmp/demo-install
install_win='X:\demo-install'
if [ -e "$install" ]; then
    chmod -R u+w "$install"
    rm -rf "$install"
fi
mkdir -p "$install"
winpath() { local p; p=$(realpath -m "$1"); printf 'Z:%s' "${p//\//\\}"; }

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLPATH=$build/world-dll
export WINEPATH= # Windows' own folders only: no tool is on PATH
export GIT_CEILING_DIRECTORIES=$build/test-tmp
export GRAVELORN_SETUP_GITHUB=file://$world
export GRAVELORN_SETUP_GITHUB_API=http://127.0.0.1:$api/w/ok
export GRAVELORN_SETUP_NUGET=http://127.0.0.1:$api/w/ok
echo "--- GravelornSetup --prepare --out $install_win --game build/world/disc.iso"
set +e
wine build/GravelornSetup.exe --prepare --out "$install_win" --game "$(winpath "$world/disc.iso")" | cat
code=${PIPESTATUS[0]}
set -e
echo "--- exit code $code; the tools it unpacked:"
for tool in "$install"/tools/*/; do
    echo "  $(basename "$tool"): $(find "$tool" -maxdepth 4 -name '*.exe' -printf '%P ' | head -c 200)"
done
if grep -q "couldn't be verified" "$install/setup.log"; then
    echo "--- some downloads had no published digest (see setup.log)"
else
    echo "--- every download matched the digest its service published"
fi
[ "$code" = 0 ] || exit "$code"

echo "--- the same install again: the parent learns at once that it is built"
wine build/GravelornSetup.exe --prepare --out "$install_win" | cat
echo "--- GravelornSetup --play $install_win --level \"Ashvane Gate\""
export GRAVELORN_TEST_ARGS_FILE
GRAVELORN_TEST_ARGS_FILE=$(winpath "$build/demo/game-started.txt")
rm -f "$build/demo/game-started.txt"
set +e
wine build/GravelornSetup.exe --play "$install_win" --level "Ashvane Gate" | cat
code=${PIPESTATUS[0]}
set -e
echo "--- exit code $code; the game recorded:"
cat "$build/demo/game-started.txt"
exit "$code"
