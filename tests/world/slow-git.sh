#!/bin/sh
# Holds Git at one instant, for tests that kill the setup there. Installed by a test's global Git
# configuration as the uploadpack.packObjectsHook ("pack": the transfer of a clone, fetch or pull)
# and as a smudge filter for every file ("smudge": each file a checkout writes).
#   GRAVELORN_TEST_GIT_SLOW      the role that waits (pack or smudge); the other passes at once
#   GRAVELORN_TEST_GIT_INSTANT   a Unix path: gets "<role> <pid>" when the waiting starts
#   GRAVELORN_TEST_GIT_PAUSE     seconds to wait (30)
role=$1
shift
if [ "$role" = "${GRAVELORN_TEST_GIT_SLOW:-}" ]; then
    if [ -n "${GRAVELORN_TEST_GIT_INSTANT:-}" ]; then echo "$role $$" >>"$GRAVELORN_TEST_GIT_INSTANT"; fi
    sleep "${GRAVELORN_TEST_GIT_PAUSE:-30}"
fi
if [ "$role" = pack ]; then exec "$@"; fi
exec cat
