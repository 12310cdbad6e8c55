#!/bin/bash
# Creates the bare test repository WORLD_DIR/narvelle/gravelorn-ashvane.git:
# branch main (the default), release tags v1.0.2 and v1.0.3, and one commit on
# main after v1.0.3.  Dates and authors are fixed, so the commit ids are the
# same on every machine.  Skips the work when the inputs haven't changed.
#   make-repo.sh WORLD_DIR GAME_EXE_DIR
set -euo pipefail
world=$(realpath -m "${1:?usage: make-repo.sh WORLD_DIR GAME_EXE_DIR}")
exes=$(realpath "${2:?usage: make-repo.sh WORLD_DIR GAME_EXE_DIR}")
here=$(cd "$(dirname "$0")" && pwd)
bare=$world/narvelle/gravelorn-ashvane.git

stamp=$(cat "$0" "$here/repo/tools/build.py" "$here/repo/README.md" \
    "$exes/GravelornAshvane.exe" "$exes/GravelornLauncher.exe" | sha256sum | cut -c1-16)
if [ -f "$bare/world-stamp" ] && [ "$(cat "$bare/world-stamp")" = "$stamp" ]; then
    exit 0
fi

rm -rf "$bare" "$bare.work"
mkdir -p "$bare.work"
work=$bare.work
export GIT_AUTHOR_NAME="Narvelle Build" GIT_AUTHOR_EMAIL="build@narvelle.invalid"
export GIT_COMMITTER_NAME="$GIT_AUTHOR_NAME" GIT_COMMITTER_EMAIL="$GIT_AUTHOR_EMAIL"
# A user's global or system settings must not change what gets generated.
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
g() { git -C "$work" "$@"; }
commit() { # DATE MESSAGE
    GIT_AUTHOR_DATE="$1" GIT_COMMITTER_DATE="$1" g commit -q -m "$2"
}

git init -q -b main "$work"
mkdir -p "$work/tools" "$work/prebuilt"
cp "$here/repo/tools/build.py" "$work/tools/build.py"
cp "$here/repo/README.md" "$work/README.md"
cp "$exes/GravelornAshvane.exe" "$exes/GravelornLauncher.exe" "$work/prebuilt/"
printf '*.exe binary\n' >"$work/.gitattributes"
printf '/build/\n/game/\n/generated/\n' >"$work/.gitignore"
echo 1.0.2 >"$work/VERSION"
g add -A
commit "2024-03-01T12:00:00Z" "Gravelorn Ashvane 1.0.2"
GIT_COMMITTER_DATE="2024-03-01T12:00:00Z" g tag -a v1.0.2 -m "Release 1.0.2"

echo 1.0.3 >"$work/VERSION"
g add -A
commit "2024-04-01T12:00:00Z" "Gravelorn Ashvane 1.0.3"
GIT_COMMITTER_DATE="2024-04-01T12:00:00Z" g tag -a v1.0.3 -m "Release 1.0.3"

echo 1.0.4-dev >"$work/VERSION"
g add -A
commit "2024-05-01T12:00:00Z" "Start 1.0.4"

git init -q --bare -b main "$bare"
g push -q "$bare" main --tags
rm -rf "$work"
echo "$stamp" >"$bare/world-stamp"
