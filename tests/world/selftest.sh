#!/bin/bash
# Checks the test world itself under Wine: the bridges (arguments, folder,
# environment, output, exit codes, killing the tree), tar.exe, the game
# stand-ins, and the repository with its build script.
#   selftest.sh [BUILD_DIR [WORLD_DIR]]   (default: build, build/world)
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
world=$(realpath -m "${2:-$build/world}")

bash "$here/setup-world.sh" "$build" "$world" || { echo "setup-world.sh failed"; exit 1; }
BUILD_DIR=$build GRAVELORN_WORLD_QUIET=1 . "$here/world-env.sh"
export WINEPATH=$GRAVELORN_WORLD_BIN_WIN
RUN=$GRAVELORN_WORLD_RUN
drive_c=$(realpath "$WINEPREFIX/drive_c")
scratch=$drive_c/gw-selftest # C:\gw-selftest
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch" || exit 1
WORLD_WIN=$(world_winpath "$world")
REPO_URL="file://$world/narvelle/gravelorn-ashvane.git"

passed=0
failed=0
ok() { passed=$((passed + 1)); echo "ok: $1"; }
bad() {
    failed=$((failed + 1))
    echo "FAILED: $1"
    [ -n "${2:-}" ] && printf '%s\n' "$2" | sed 's/^/    /' | head -40
}
# expect NAME WANTED_CODE GOT_CODE OUTPUT [NEEDLE...]: code matches and output holds each needle.
expect() {
    local name=$1 want=$2 got=$3 output=$4 needle
    shift 4
    if [ "$got" != "$want" ]; then
        bad "$name" "exit code $got, wanted $want; output:
$output"
        return
    fi
    for needle in "$@"; do
        if [[ "$output" != *"$needle"* ]]; then
            bad "$name" "no \"$needle\" in:
$output"
            return
        fi
    done
    ok "$name"
}
# run [world-run options] -- command line: output in $out, exit code in $rc.
run() { out=$(wine "$RUN" "$@" 2>&1); rc=$?; }
# runcmd CMDLINE [world-run options]: the command line is passed exactly as written.
runcmd() {
    local cmd=$1
    shift
    out=$(GRAVELORN_SELFTEST_CMD=$cmd wine "$RUN" "$@" --cmdline-from GRAVELORN_SELFTEST_CMD 2>&1)
    rc=$?
}
# gone PATTERN: true once no process's command line matches (waits for the
# guardian, which acts asynchronously; gives up after 15 s).
gone() {
    local i
    for i in $(seq 150); do
        pgrep -f -- "$1" >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
alive() { # PID: exists and is not a zombie
    [ -r "/proc/$1/stat" ] && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

# --- the tools answer through cmd's own PATH search
for tool in "git:git version" "python:Python 3" "cmake:cmake version" "ninja:1." "clang++:g++"; do
    out=$(wine cmd /c "${tool%%:*} --version" 2>&1)
    expect "cmd /c ${tool%%:*} --version" 0 $? "$out" "${tool#*:}"
done
out=$(wine 'C:\windows\system32\tar.exe' --version 2>&1)
expect "system32 tar.exe --version" 0 $? "$out" bsdtar

# --- arguments, current folder, environment
mkdir -p "$scratch/cwd test"
run --cwd 'C:\gw-selftest\cwd test' -- python -c "import sys,os; print(sys.argv[1:]); print(os.getcwd())" \
    'Z:\no\such\place' 'tools\build.py' 'C:\gw-selftest' "file:///x/y" --opt "two words" 'a\b c'
expect "arguments are translated" 0 "$rc" "$out" \
    "['/no/such/place', 'tools/build.py', '$scratch', 'file:///x/y', '--opt', 'two words', 'a\\\\b c']" \
    "$scratch/cwd test"

export GRAVELORN_SELFTEST_REMOVED=still-here
run --env GRAVELORN_SELFTEST_SET=from-windows --env GRAVELORN_SELFTEST_REMOVED= -- python -c \
    "import os; e=os.environ; print(e.get('GRAVELORN_SELFTEST_SET'), e.get('GRAVELORN_SELFTEST_REMOVED'), e['PATH'].split(':')[:2], e.get('WINEDLLDIR0'))"
expect "Windows environment reaches the child" 0 "$rc" "$out" "from-windows None ['/usr/bin', '/bin'] None"
unset GRAVELORN_SELFTEST_REMOVED
run -- python -c "import os; print(os.environ['GRAVELORN_WINDOWS_PATH'].split(':')[0])"
expect "GRAVELORN_WINDOWS_PATH leads with the tools folder" 0 "$rc" "$out" "$GRAVELORN_WORLD_BIN"

# --- output and exit codes
run -- python -c "import sys; [(sys.stdout.write('o%d\n' % i), sys.stdout.flush(), sys.stderr.write('e%d\n' % i), sys.stderr.flush()) for i in range(3)]"
[ "$out" = $'o0\ne0\no1\ne1\no2\ne2' ] && ok "stdout and stderr merged in order" || bad "merged output" "$out"
out=$(wine "$RUN" --split -- python -c "import sys; print('to-out'); print('to-err', file=sys.stderr)" 2>/dev/null)
[ "$out" = to-out ] && ok "separate stderr stays separate" || bad "separate stderr" "$out"
got=$(wine "$RUN" -- python -c "import sys; sys.stdout.buffer.write(b'a\r\nb\x00\xe9\r')" | od -An -tx1 | tr -d ' \n')
[ "$got" = 610d0a6200e90d ] && ok "output bytes pass unchanged" || bad "output bytes" "$got"
run -- python -c "import sys; sys.exit(7)"
expect "exit code 7" 7 "$rc" "$out"
run -- python -c "import os, signal; os.kill(os.getpid(), signal.SIGTERM)"
expect "death by SIGTERM gives 143" 143 "$rc" "$out"
run -- git no-such-command
expect "git's own failure code" 1 "$rc" "$out" "not a git command"

# --- tar.exe unpacks a zip (the setup's own command line)
mkdir -p "$scratch/Tools Dir/Git"
runcmd "\"C:\\windows\\system32\\tar.exe\" -xf \"$WORLD_WIN\\sample.zip\" -C \"C:\\gw-selftest\\Tools Dir\\Git\""
if [ "$rc" = 0 ] && [ -f "$scratch/Tools Dir/Git/sample/bin/tool.exe" ]; then ok "tar.exe unpacks a zip"; else bad "tar.exe unpacks a zip" "rc $rc: $out"; fi
runcmd "\"C:\\windows\\system32\\tar.exe\" -xf \"$WORLD_WIN\\not-a-disc.iso\" -C \"C:\\gw-selftest\\Tools Dir\\Git\""
[ "$rc" != 0 ] && ok "tar.exe fails on a damaged archive" || bad "tar.exe on a damaged archive" "$out"

# --- the repository through the git bridge, into a Windows path with a space
mkdir -p "$scratch/Gravelorn Games"
runcmd "git clone $REPO_URL \"C:\\gw-selftest\\Gravelorn Games\\gravelorn-ashvane\"" --cwd 'C:\gw-selftest\Gravelorn Games'
checkout=$scratch/Gravelorn\ Games/gravelorn-ashvane
CO='C:\gw-selftest\Gravelorn Games\gravelorn-ashvane'
if [ "$rc" = 0 ] && [ -d "$checkout/.git" ] && [ -f "$checkout/tools/build.py" ]; then ok "clone to a Windows path"; else bad "clone to a Windows path" "rc $rc: $out"; fi
runcmd "git -C \"$CO\" symbolic-ref -q --short HEAD" --cwd "$CO"
expect "clone is on main" 0 "$rc" "$out" main
runcmd "git -C \"$CO\" tag" --cwd "$CO"
expect "release tags" 0 "$rc" "$out" v1.0.2 v1.0.3
runcmd "git -C \"$CO\" status --porcelain --untracked-files=no --ignore-submodules=all" --cwd "$CO"
[ "$rc" = 0 ] && [ -z "$out" ] && ok "fresh clone is clean" || bad "fresh clone is clean" "$out"

# --- the build script
B='python -u tools\build.py'
runcmd "$B" --cwd "$CO"
expect "build without --iso on a fresh clone fails" 1 "$rc" "$out" "pass --iso"
runcmd "$B --iso \"$WORLD_WIN\\not-a-disc.iso\"" --cwd "$CO"
expect "a damaged disc image is refused" 1 "$rc" "$out" "couldn't extract"
runcmd "$B --iso \"$WORLD_WIN\\empty-disc\"" --cwd "$CO"
expect "a folder without default.xex is refused" 1 "$rc" "$out" "no default.xex"
runcmd "$B --iso \"$WORLD_WIN\\missing.iso\"" --cwd "$CO"
expect "a missing source is refused" 1 "$rc" "$out" "no such file"
WINEPATH= runcmd "\"$GRAVELORN_WORLD_BIN_WIN\\python.exe\" -u tools\\build.py --iso \"$WORLD_WIN\\disc.iso\"" --cwd "$CO"
expect "tools missing from PATH are reported" 1 "$rc" "$out" "not on PATH: git.exe, cmake.exe, ninja.exe, clang++.exe, python.exe"

runcmd "$B --iso \"$WORLD_WIN\\disc.iso\"" --cwd "$CO"
expect "build from the disc image" 0 "$rc" "$out" "==> Checking the tools" "python.exe: $GRAVELORN_WORLD_BIN" \
    "==> Extracting the game" "==> Compiling" "[1/12] Building" "  40%" "==> Linking"
[[ "$out" == *"Build finished." ]] && ok "unterminated last line arrives" || bad "unterminated last line" "${out: -80}"
missing=""
for f in game/extracted/default.xex game/extracted/resources/shaders.bin build/runtime/GravelornLauncher.exe \
    build/runtime/GravelornAshvane.exe build/obj/app/Main.OBJ build/obj/app/main.objx build/obj/app/main.o.d \
    build/lib/gravelorn_kernel.lib build/pch/app/stdafx.pch build/obj/third_party/zlib/inflate.o \
    build/x.obj/keep.txt generated/ppc/ppc_recomp_0.cpp; do
    [ -f "$checkout/$f" ] || missing="$missing $f"
done
[ -z "$missing" ] && ok "build leaves its files" || bad "build leaves its files" "missing:$missing"

runcmd "$B" --cwd "$CO"
expect "rebuild without --iso once extracted" 0 "$rc" "$out" "already extracted"
rm -rf "$checkout/game"
runcmd "$B --iso \"$WORLD_WIN\\disc\"" --cwd "$CO"
expect "build from the disc folder" 0 "$rc" "$out" "==> Extracting the game"
[ -f "$checkout/game/extracted/resources/audio/theme.xma" ] && ok "disc folder copied" || bad "disc folder copied"

runcmd "$B" --cwd "$CO" --env GRAVELORN_TEST_BUILD=fail
expect "build failure switch" 2 "$rc" "$out" "FAILED:"
rm -f "$checkout/build/runtime/GravelornLauncher.exe"
runcmd "$B" --cwd "$CO" --env GRAVELORN_TEST_BUILD=nolauncher
expect "no-launcher switch" 0 "$rc" "$out"
[ ! -e "$checkout/build/runtime/GravelornLauncher.exe" ] && ok "no launcher built" || bad "no launcher built"
runcmd "$B" --cwd "$CO" --env GRAVELORN_TEST_BUILD=flood=20000
n=$(grep -c '^flood line' <<<"$out")
[ "$rc" = 0 ] && [ "$n" = 20000 ] && ok "flood of 20000 lines" || bad "flood" "rc $rc, $n lines"
got=$(GRAVELORN_SELFTEST_CMD="$B" wine "$RUN" --cwd "$CO" --env GRAVELORN_TEST_BUILD=invalid-utf8 \
    --cmdline-from GRAVELORN_SELFTEST_CMD | od -An -tx1 | tr -d ' \n')
[[ "$got" == *3a2041e90a* ]] && ok "invalid UTF-8 passes unchanged" || bad "invalid UTF-8"

# --- the game stand-ins
export GRAVELORN_TEST_ARGS_FILE='C:\gw-selftest\args.txt' GRAVELORN_TEST_EXIT_CODE=42
runcmd "\"$CO\\build\\runtime\\GravelornAshvane.exe\" --level \"two words\" x\\\"y" --cwd "$CO\\build\\runtime"
record=$(cat "$scratch/args.txt" 2>/dev/null)
expect "game records its start and exits with the asked code" 42 "$rc" "$record" \
    "cwd $CO\\build\\runtime" $'argc 4\narg '"$CO"$'\\build\\runtime\\GravelornAshvane.exe\narg --level\narg two words\narg x"y'
unset GRAVELORN_TEST_ARGS_FILE GRAVELORN_TEST_EXIT_CODE
export GRAVELORN_TEST_LAUNCHER_FILE='C:\gw-selftest\launcher.txt'
runcmd "\"$CO\\build\\runtime\\GravelornAshvane.exe\"" >/dev/null
rm -f "$scratch/launcher.txt"
cp "$build/world-game/GravelornLauncher.exe" "$scratch/"
runcmd '"C:\gw-selftest\GravelornLauncher.exe"'
runcmd '"C:\gw-selftest\GravelornLauncher.exe"'
n=$(grep -c '^program GravelornLauncher' "$scratch/launcher.txt" 2>/dev/null)
[ "$rc" = 0 ] && [ "$n" = 2 ] && ok "launcher appends one record per start" || bad "launcher record" "rc $rc, $n records"
unset GRAVELORN_TEST_LAUNCHER_FILE

# --- the Linux subtree dies with the bridge
marker="sleep 300.$$1"
kill_code="import subprocess,time; subprocess.Popen('$marker'.split()); print('READY', flush=True); time.sleep(300)"
run --terminate-on READY -- python -c "$kill_code"
if [ "$rc" = 99 ] && gone "^$marker" && gone "python.*$marker"; then ok "TerminateJobObject ends the tree"; else bad "TerminateJobObject ends the tree" "rc $rc: $out"; fi

marker="sleep 300.$$4"
run -- python -c "import subprocess as s; s.Popen('$marker'.split(), stdout=s.DEVNULL, stderr=s.DEVNULL); print('bye')"
if [ "$rc" = 0 ] && gone "^$marker"; then ok "leftovers in the group die with the bridge"; else bad "leftovers in the group" "rc $rc: $out"; fi

# hold_run MARKER CODE: starts world-run in the background holding once the
# child printed READY; sets $holder to world-run's Wine process.
hold_run() {
    local fifo=$scratch/hold.fifo line
    rm -f "$fifo"
    mkfifo "$fifo"
    wine "$RUN" --hold-on READY -- python -c "$2" >"$fifo" 2>&1 &
    disown $! # its SIGKILL is expected: no job report
    exec 7<"$fifo"
    holder=""
    while IFS= read -r line <&7; do
        [ "$line" = "world-run: holding" ] && break
    done
    holder=$(pgrep -f -- "world-run.exe --hold-on READY.*$1" | head -1)
}
marker="sleep 300.$$2"
hold_run "$marker" "import subprocess,time; subprocess.Popen('$marker'.split()); print('READY', flush=True); time.sleep(300)"
if [ -n "$holder" ] && pgrep -f -- "^$marker" >/dev/null; then
    kill -9 "$holder"
    if gone "^$marker" && gone "python.*$marker"; then ok "SIGKILL of the Windows parent ends the tree"; else bad "SIGKILL of the Windows parent" "still running: $(pgrep -af -- "$marker")"; fi
else
    bad "SIGKILL of the Windows parent" "tree didn't start"
fi
exec 7<&-

marker="sleep 300.$$3"
hold_run "$marker" "import subprocess,time; subprocess.Popen('$marker'.split()); print('READY', flush=True); time.sleep(300)"
linux=$(pgrep -f -- "^/usr/bin/python3 -c .*$marker" | head -1)
bridge=$([ -n "$linux" ] && awk '{print $4}' "/proc/$linux/stat")
if [ -n "$bridge" ] && [ "$bridge" != 1 ]; then
    kill -9 "$bridge"
    if gone "^$marker" && gone "^/usr/bin/python3 -c .*$marker" && gone "^python -c .*$marker"; then ok "SIGKILL of the bridge ends the tree"; else bad "SIGKILL of the bridge" "still running: $(pgrep -af -- "$marker")"; fi
else
    bad "SIGKILL of the bridge" "tree didn't start"
fi
kill -9 "$holder" 2>/dev/null
exec 7<&-

pids=$scratch/build-pids.txt
runcmd "$B" --cwd "$CO" --env GRAVELORN_TEST_BUILD=slow --env "GRAVELORN_TEST_PID_FILE=$pids" \
    --terminate-on "[2/300]"
script=$(awk '$1=="build.py"{print $2}' "$pids" 2>/dev/null)
sleeper=$(awk '$1=="sleep"{print $2}' "$pids" 2>/dev/null)
for i in $(seq 150); do
    { [ -n "$script" ] && alive "$script"; } || { [ -n "$sleeper" ] && alive "$sleeper"; } || break
    sleep 0.1
done
if [ "$rc" = 99 ] && [ -n "$script" ] && [ -n "$sleeper" ] && ! alive "$script" && ! alive "$sleeper"; then
    ok "cancelled slow build leaves no process"
else
    bad "cancelled slow build" "rc $rc, build.py $script, sleep $sleeper: $out"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
