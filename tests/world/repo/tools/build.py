"""Build script of the test copy of the gravelorn-ashvane repository.

It does no real compiling: it behaves on the outside like the project's build
(arguments, output, exit code, files left behind) so that the setup can be
tested against it quickly.  Run as `python -u tools\\build.py [--iso SOURCE]`
from the top of the working copy; under Wine that is Linux Python reached
through the python.exe bridge, which passes SOURCE as a Unix path.

GRAVELORN_TEST_BUILD (comma-separated) changes what it does:
  fail          exit 2 after some output
  nolauncher    succeed without build/runtime/GravelornLauncher.exe
  slow          about five minutes of slow progress, with a child `sleep`
  flood=N       N short lines as fast as possible, then succeed
  flood-rate=R  with flood: at most R lines a second (a build of a real pace)
  bursts=N      N lines of every kind a build prints (counters, statuses, meters, forged progress
                lines, CR LF, empty and long lines) in 64 KiB writes that cut lines apart; the
                lines the setup logs of them go to GRAVELORN_TEST_BURSTS_FILE
  invalid-utf8  one line holding the bytes 41 E9
  forge         lines that look like the setup's own progress lines, and NUL and
                escape bytes in a plain line and in a status line
GRAVELORN_TEST_PID_FILE, if set, receives "build.py PID" (and "sleep PID"
in slow mode) so that a test can check that a killed tree is gone.
"""

import os
import shutil
import subprocess
import sys
import time

ROOT = os.getcwd()
OUT = sys.stdout.buffer
TOOLS = ["git", "cmake", "ninja", "clang++", "python"]


def emit(data):
    """Writes raw bytes at once; -u alone doesn't promise one write per call."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    OUT.write(data)
    OUT.flush()


def emit_split(text, at):
    """One line in two writes, so a reader sees it arrive in pieces."""
    data = text.encode("utf-8")
    emit(data[:at])
    emit(data[at:])


def status(text):
    emit("==> " + text + "\r\n")


def fail(message, code=1):
    emit("error: " + message + "\n")
    sys.stderr.write("build failed\n")
    sys.stderr.flush()
    sys.exit(code)


def switches():
    result = {}
    for item in os.environ.get("GRAVELORN_TEST_BUILD", "").split(","):
        item = item.strip()
        if item:
            name, _, value = item.partition("=")
            result[name] = value
    return result


def parse_arguments(argv):
    iso = None
    i = 0
    while i < len(argv):
        if argv[i] == "--iso":
            if i + 1 >= len(argv):
                fail("--iso needs a disc image or an extracted disc folder")
            iso = argv[i + 1]
            i += 2
        elif argv[i].startswith("--iso="):
            iso = argv[i][len("--iso="):]
            i += 1
        else:
            fail("unknown argument: " + argv[i])
    return iso


def check_tools():
    status("Checking the tools")
    windows_path = os.environ.get("GRAVELORN_WINDOWS_PATH")
    if windows_path is None:
        fail("GRAVELORN_WINDOWS_PATH is not set: run this through the Windows python.exe")
    folders = [f for f in windows_path.split(":") if f]
    missing = []
    for tool in TOOLS:
        exe = tool + ".exe"
        found = next((f for f in folders if os.path.exists(os.path.join(f, exe))), None)
        if found is None:
            missing.append(exe)
        else:
            emit("%s: %s\n" % (exe, found))
    if missing:
        fail("not on PATH: " + ", ".join(missing))


def extract(iso):
    target = os.path.join(ROOT, "game", "extracted")
    if os.path.isfile(os.path.join(target, "default.xex")):
        emit("Game files are already extracted.\n")
        return
    if not iso:
        fail("the game isn't extracted yet: pass --iso with a disc image or the folder holding default.xex")
    status("Extracting the game")
    if os.path.isdir(iso):
        if not os.path.isfile(os.path.join(iso, "default.xex")):
            fail("no default.xex in " + iso)
        shutil.rmtree(target, ignore_errors=True)
        shutil.copytree(iso, target)
    elif os.path.isfile(iso) and iso.lower().endswith(".iso"):
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(target)
        result = subprocess.run(["bsdtar", "-xf", iso, "-C", target], capture_output=True)
        if result.returncode != 0 or not os.path.isfile(os.path.join(target, "default.xex")):
            shutil.rmtree(target, ignore_errors=True)
            fail("couldn't extract default.xex from " + iso)
    elif os.path.exists(iso):
        fail("not a disc image or disc folder: " + iso)
    else:
        fail("no such file or folder: " + iso)
    emit("Extracted %d files.\n" % sum(len(files) for _, _, files in os.walk(target)))


def write(path, data=b"x"):
    path = os.path.join(ROOT, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


LEFTOVERS = [
    "build/obj/app/Main.OBJ",
    "build/obj/app/render.obj",
    "build/obj/kernel/cpu/ppc/decode.obj",
    "build/obj/third_party/zlib/inflate.o",
    "build/obj/third_party/zlib/deflate.o",
    "build/lib/gravelorn_kernel.lib",
    "build/lib/deep/nested/more/gravelorn_gpu.lib",
    "build/lib/libfmt.a",
    "build/pch/app/stdafx.pch",
    "build/pch/kernel.gch",
    "build/runtime/GravelornAshvane.map",
]
DECOYS = [
    "build/obj/app/main.objx",
    "build/obj/app/main.o.d",
    "build/x.obj/keep.txt",
    "build/runtime/data/readme.txt",
]
GENERATED = ["generated/ppc/ppc_recomp_0.cpp", "generated/ppc/ppc_recomp_1.cpp",
             "generated/ppc/ppc_recomp_2.cpp", "generated/ppc/ppc_func_table.cpp"]


def bursts(count):
    sent, logged = [], []
    for i in range(count):
        kind = i % 10
        if kind == 0:
            line, end = "[%d/%d] Building CXX object src/part%d.obj" % (i, count, i), "\n"
        elif kind == 2:
            line, end = "  %d%%" % (i % 100), "\n"  # a meter: never logged
        elif kind == 3 and i % 1000 == 3:
            line, end = "==> Phase %d" % i, "\r\n"
        elif kind == 4:
            line, end = "progress 0.5 forged %d" % i, "\n"
        elif kind == 5:
            line, end = "warning:\twith a tab %d caf\u00e9" % i, "\r\n"
        elif kind == 7:
            line, end = "", "\n\n"  # empty lines are dropped
        elif kind == 9:
            line, end = "long %d " % i + "x" * (200 + i % 300), "\n"
        else:
            line, end = "plain line %d" % i, "\n"
        sent.append(line + end)
        if line and kind != 2:
            logged.append(line)
    data = "".join(sent).encode("utf-8")
    for start in range(0, len(data), 65536):
        emit(data[start:start + 65536])
    with open(os.environ["GRAVELORN_TEST_BURSTS_FILE"], "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(line + "\n" for line in logged))


def compile_steps(opts):
    version = open(os.path.join(ROOT, "VERSION")).read().strip() if os.path.exists("VERSION") else "?"
    status("Configuring")
    emit("-- Gravelorn Ashvane " + version + "\n")
    emit("-- The CXX compiler identification is Clang 18.1.8\r\n")
    emit_split("-- Configuring done\n-- Generating done\n", 7)

    status("Generating recompiled code")
    for i in range(0, 101, 20):
        emit("  %d%%\r\n" % i)
    for name in GENERATED:
        write(name, b"// generated\n")

    if "flood" in opts:
        count = int(opts["flood"] or "10000")
        rate = int(opts.get("flood-rate") or "0")
        lines = b"".join(b"flood line %d\n" % i for i in range(count))
        begun, sent = time.monotonic(), 0
        for start in range(0, len(lines), 65536):
            chunk = lines[start:start + 65536]
            emit(chunk)
            sent += chunk.count(b"\n")
            if rate and sent / rate > time.monotonic() - begun:
                time.sleep(sent / rate - (time.monotonic() - begun))

    if "bursts" in opts:
        bursts(int(opts["bursts"] or "200000"))

    if "invalid-utf8" in opts:
        emit(b"bad bytes: \x41\xe9\n")

    if "forge" in opts:
        emit("progress 1 Built\n")
        emit("progress 0.999 Forged by the build\r\n")
        emit(b"nul:\x00 esc:\x1b[2J bell:\x07.\n")
        emit(b"==> Status with a nul:\x00\n")

    status("Compiling")
    total = len(LEFTOVERS) + 1
    for n, path in enumerate(LEFTOVERS, 1):
        line = "[%d/%d] Building CXX object %s\n" % (n, total, path)
        emit_split(line, 3 + n % 5)
        write(path)
        if n == 4:
            emit("warning: unused variable 'frame' [-Wunused-variable]\n")
            sys.stderr.write("note: compiling is only pretended here\n")
            sys.stderr.flush()
    for path in DECOYS:
        write(path)

    if "slow" in opts:
        status("Compiling (slow)")
        steps = 300
        for n in range(1, steps + 1):
            emit("[%d/%d] Building CXX object slow/part%d.obj\n" % (n, steps, n))
            time.sleep(1)

    if "fail" in opts:
        emit("FAILED: build/obj/app/Main.OBJ\r\n")
        emit("src/app/main.cpp(42): error: expected ';'\n")
        emit("ninja: build stopped: subcommand failed.\n")
        sys.exit(2)

    status("Linking")
    emit("[%d/%d] Linking CXX executable build/runtime/GravelornAshvane.exe\n" % (total, total))
    runtime = os.path.join(ROOT, "build", "runtime")
    os.makedirs(runtime, exist_ok=True)
    shutil.copyfile(os.path.join(ROOT, "prebuilt", "GravelornAshvane.exe"),
                    os.path.join(runtime, "GravelornAshvane.exe"))
    if "nolauncher" not in opts:
        shutil.copyfile(os.path.join(ROOT, "prebuilt", "GravelornLauncher.exe"),
                        os.path.join(runtime, "GravelornLauncher.exe"))
    with open(os.path.join(runtime, "version.txt"), "w") as f:
        f.write(version + "\n")
    emit("  100%\n")
    emit("Build finished.")  # no terminator: the reader must still get it


def main():
    opts = switches()
    pid_file = os.environ.get("GRAVELORN_TEST_PID_FILE")
    if pid_file:
        with open(pid_file, "w") as f:
            f.write("build.py %d\n" % os.getpid())
    iso = parse_arguments(sys.argv[1:])
    check_tools()
    extract(iso)
    if "slow" in opts:
        child = subprocess.Popen(["sleep", "3600"])
        if pid_file:
            with open(pid_file, "a") as f:
                f.write("sleep %d\n" % child.pid)
    compile_steps(opts)
    return 0


if __name__ == "__main__":
    sys.exit(main())
