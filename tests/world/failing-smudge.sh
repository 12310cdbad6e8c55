#!/bin/sh
# A smudge filter that fails, for tests of an update that breaks off half way. Installed by a
# test's own GIT_CONFIG_GLOBAL as a required filter ("smudge = sh failing-smudge.sh %f"):
#   GRAVELORN_TEST_SMUDGE_FAIL_PATH   the one path (Git's form) it fails for
#   GRAVELORN_TEST_SMUDGE_FAIL_TEXT   when set, it also fails for any content that holds this text
# Everything else passes unchanged.
content=$(mktemp) || exit 1
trap 'rm -f "$content"' EXIT
cat >"$content"
if [ "$1" = "${GRAVELORN_TEST_SMUDGE_FAIL_PATH:-}" ]; then exit 1; fi
if [ -n "${GRAVELORN_TEST_SMUDGE_FAIL_TEXT:-}" ] && grep -qF "$GRAVELORN_TEST_SMUDGE_FAIL_TEXT" "$content"; then
    exit 1
fi
cat "$content"
