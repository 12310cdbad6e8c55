#!/usr/bin/env python3
"""Runs every benchmark several times and prints one line per figure: the setup's number, the
reference measured in the same run, and their ratio against the figure's limit.

Started by bench/run.sh, which builds build-bench/ first. Settings from the environment:
BENCH_RUNS (runs per figure, default 3), BENCH_LINES (build output lines, default 2000000),
BENCH_DOWNLOAD_MIB (download size, default 1024), BENCH_RESUME_MIB (size of the broken download,
default 512), BENCH_WINDOW_LINES and BENCH_WINDOW_RATE (lines of figure 7, default 500000, and the
pace of its paced build, default 11000 lines/s), BENCH_TOOLS_RATE and BENCH_TOOLS_LINK (figure 9's
pace of a connection and of the shared link, default 20m and 12.5m bytes a second), BENCH_ONLY
(figure numbers to run, e.g. "1 2"). Figure 1's Linux-parent run needs a shell with `cat`; figure 9
needs the test world in the build folder (bench/run.sh builds it) and /usr/bin/python3 for the
release stand-ins.
"""
import collections
import hashlib
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = Path(os.environ.get("BENCH_BUILD_DIR", ROOT / "build-bench"))
BIN = BUILD / "bench"
DATA = BUILD / "bench-data"
RUNS = int(os.environ.get("BENCH_RUNS", "3"))
LINES = int(os.environ.get("BENCH_LINES", "2000000"))
DOWNLOAD_MIB = int(os.environ.get("BENCH_DOWNLOAD_MIB", "1024"))
RESUME_MIB = int(os.environ.get("BENCH_RESUME_MIB", "512"))
ONLY = set(os.environ.get("BENCH_ONLY", "").split())
LONG_LINE_BYTES = 64 << 20
SETUP_EXE = BUILD / "GravelornSetup.exe"

ENV = dict(os.environ, WINEPREFIX=str(BUILD / "wineprefix"), WINEDEBUG="-all")
RESULTS = []


def note(text):
    print(text, file=sys.stderr, flush=True)


def win(path):
    return "Z:" + str(path).replace("/", "\\")


def harness(*command, runs=1, window=False, env=None):
    """Runs a Windows command line under the harness; one dict per run."""
    args = ["wine", str(BIN / "bench_harness.exe"), "--repeat", str(runs)]
    if window:
        args.append("--window")
    command = [win(c) if isinstance(c, Path) else str(c) for c in command]
    done = subprocess.run(args + ["--"] + command, env=dict(ENV, **(env or {})),
                          capture_output=True, text=True, timeout=1800)
    results = []
    for line in done.stdout.splitlines():
        if line.startswith("run "):
            results.append({k: float(v) for k, v in (f.split("=") for f in line.split()[1:])})
    if len(results) != runs:
        raise RuntimeError("harness failed: " + (done.stderr.strip() or done.stdout.strip())[-300:])
    return results


def median(values):
    return statistics.median(values)


def figure(number, name, setup, reference, ratio, goal=None, better="higher", note_text=""):
    """One line of the report. goal is the ratio's limit; better says which side of it passes."""
    if goal is None:
        verdict = "(no limit)"
    else:
        met = ratio >= goal if better == "higher" else ratio <= goal
        verdict = f"{'>=' if better == 'higher' else '<='} {goal:.2f} {'met' if met else 'MISSED'}"
    RESULTS.append(f"{number:<3} {name:<30} setup {setup:<22} reference {reference:<40} "
                   f"ratio {ratio:6.3f} {verdict}{('  ' + note_text) if note_text else ''}")



def missing(number, name, why):
    RESULTS.append(f"{number:<3} {name:<30} not measured: {why}")



def wanted(number):
    return not ONLY or number in ONLY


def count(n):
    return f"{n:,.0f}"


# 1 and 4: build output through the setup's build stage against a relay doing the same work, read
# by a Windows parent (the harness) and by a Linux one (wine ... | cat); a pipe-to-file program is
# shown as context.
def fresh_checkout():
    checkout = DATA / "build-output" / "gravelorn-ashvane"
    shutil.rmtree(checkout.parent, ignore_errors=True)
    checkout.mkdir(parents=True)
    return checkout


def build_output_run(lines):
    checkout = fresh_checkout()
    result = harness(BIN / "bench_setup_build.exe", checkout, BIN / "flood-bin",
                     env={"BENCH_FLOOD_LINES": str(lines)})[0]
    log = checkout.parent / "setup.log"
    logged = sum(1 for _ in open(log, "rb")) if log.exists() else 0
    if result["rc"] != 0:
        raise RuntimeError("the build stage failed: " + open(log, errors="replace").read()[-300:])
    return result, logged


def reference_output_run(lines):
    out = DATA / "pipe-to-file.txt"
    result = harness(BIN / "bench_pipe_to_file.exe", out, BIN / "bench_flood.exe", lines)[0]
    out.unlink()
    return result


RELAYS = {"line": "--relay", "batched": "--batched-relay"}


def relay_run(lines, relay="line"):
    log = DATA / "relay.log"
    result = harness(BIN / "bench_pipe_to_file.exe", RELAYS[relay], log, BIN / "bench_flood.exe", lines)[0]
    log.unlink()
    return result


def linux_parent_ms(*command, env=None):
    """Wall time of a Windows program under wine whose output a Linux pipe takes (| cat)."""
    words = " ".join("'" + (win(c) if isinstance(c, Path) else str(c)) + "'" for c in command)
    start = time.perf_counter()
    done = subprocess.run("wine " + words + " | cat > /dev/null", shell=True, env=dict(ENV, **(env or {})))
    if done.returncode != 0:
        raise RuntimeError("under a Linux parent: " + words)
    return (time.perf_counter() - start) * 1000


def setup_linux_parent_ms(lines):
    checkout = fresh_checkout()
    return linux_parent_ms(BIN / "bench_setup_build.exe", checkout, BIN / "flood-bin",
                           env={"BENCH_FLOOD_LINES": str(lines)})


def relay_linux_parent_ms(lines, relay="line"):
    log = DATA / "relay.log"
    ms = linux_parent_ms(BIN / "bench_pipe_to_file.exe", RELAYS[relay], log, BIN / "bench_flood.exe", lines)
    log.unlink()
    return ms


def spread(values, scale=1.0, digits=0):
    """The lowest and highest of the runs, for the notes."""
    return f"{min(values) * scale:.{digits}f}-{max(values) * scale:.{digits}f}"


def figures_build_output():
    name = "build output pipeline"
    if not (BIN / "bench_setup_build.exe").exists():
        missing("1", name, "bench_setup_build.exe was not built")
        return
    note(f"figure 1: {LINES:,} lines, {RUNS} runs each")
    # Milliseconds of each program per run; "<kind>_linux" read by wine ... | cat.
    runs = {key: [] for key in ("setup", "line", "batched", "setup_linux", "line_linux", "batched_linux")}
    starts = {key: [] for key in runs}
    setup, reference = [], []
    try:
        build_output_run(10000)
        for run in range(RUNS):
            setup.append(build_output_run(LINES))
            runs["setup"].append(setup[-1][0]["ms"])
            for relay in RELAYS:
                runs[relay].append(relay_run(LINES, relay)["ms"])
            reference.append(reference_output_run(LINES))
            runs["setup_linux"].append(setup_linux_parent_ms(LINES))
            for relay in RELAYS:
                runs[relay + "_linux"].append(relay_linux_parent_ms(LINES, relay))
            # What each program costs before and after its lines: starting under Wine (the setup's
            # libraries load user32 and the rest) is no part of a line's way.
            starts["setup"].append(build_output_run(1)[0]["ms"])
            starts["setup_linux"].append(setup_linux_parent_ms(1))
            for relay in RELAYS:
                starts[relay].append(relay_run(1, relay)["ms"])
                starts[relay + "_linux"].append(relay_linux_parent_ms(1, relay))
            note(f"  run {run + 1}: setup {runs['setup'][-1]:.0f} ms, relay {runs['line'][-1]:.0f} ms, batched "
                 f"relay {runs['batched'][-1]:.0f} ms, pipe to file {reference[-1]['ms']:.0f} ms; Linux parent: "
                 f"setup {runs['setup_linux'][-1]:.0f} ms, relay {runs['line_linux'][-1]:.0f} ms, batched relay "
                 f"{runs['batched_linux'][-1]:.0f} ms")
        small, _ = build_output_run(LINES // 10)
    except RuntimeError as error:
        missing("1", name, str(error))
        return
    start = {key: median(values) for key, values in starts.items()}
    ms = {key: median(values) for key, values in runs.items()}

    def lines_per_s(key):
        return LINES * 1000 / max(ms[key] - start[key], 1.0)

    def raw(setup_key, reference_key):
        return (f"medians {ms[setup_key]:.0f} ms (runs {spread(runs[setup_key])}) against {ms[reference_key]:.0f} ms "
                f"(runs {spread(runs[reference_key])}); start-up excluded: {start[setup_key]:.0f} ms, "
                f"{start[reference_key]:.0f} ms")

    rate, linux_rate = lines_per_s("setup"), lines_per_s("setup_linux")
    logged = setup[0][1]
    figure("1", name + " (lines/s)", count(rate),
           count(lines_per_s("batched")) + " (relay writing each read's lines at once)", rate / lines_per_s("batched"),
           0.9, "higher", f"[{raw('setup', 'batched')}; {logged:,} lines in setup.log, {setup[0][0]['lines']:,.0f} on "
           "the console]")
    figure("1L", name + ", Linux parent", count(linux_rate),
           count(lines_per_s("batched_linux")) + " (the same relay, wine ... | cat)",
           linux_rate / lines_per_s("batched_linux"), 0.9, "higher", f"[{raw('setup_linux', 'batched_linux')}]")
    figure("1r", name + ", per-line relay", count(rate), count(lines_per_s("line")) + " (relay, a write a line)",
           rate / lines_per_s("line"), None, note_text=f"[{raw('setup', 'line')}]")
    figure("1rL", name + ", per-line, Linux", count(linux_rate),
           count(lines_per_s("line_linux")) + " (relay, a write a line, | cat)", linux_rate / lines_per_s("line_linux"),
           None, note_text=f"[{raw('setup_linux', 'line_linux')}]")
    reference_rate = LINES * 1000 / median([r["ms"] for r in reference])
    figure("1c", name + ", context", count(rate), count(reference_rate) + " (pipe to file, a write a line)",
           rate / reference_rate, None)
    peak = median([r["peak"] for r, _ in setup])
    parse = parser_cost()
    if parse is not None:
        pipeline_us = ms["setup"] * 1000 / LINES
        figure("1p", "line parser alone (us/line)", f"{parse:.3f} us", f"{pipeline_us:.3f} us (a line through the "
               "whole pipeline)", parse / pipeline_us, None, note_text="[the parser's share of figure 1]")
    figure("4b", "peak working set in figure 1", count(peak) + " B", count(median([r["peak"] for r in reference]))
           + " B (pipe to file)", peak / median([r["peak"] for r in reference]), None)
    figure("4c", "memory growth, 10x the lines", count(peak) + " B", count(small["peak"]) +
           f" B (the setup at {LINES // 10:,} lines)", peak / small["peak"], 1.1, "lower")


# 8: one 64 MB line without a line end through RunProcess, against the same bytes in 80-byte lines.
def lines_run(line):
    log = DATA / "lines.log"
    log.unlink(missing_ok=True)
    result = harness(BIN / "bench_setup_lines.exe", log, BIN / "bench_flood.exe",
                     env={"BENCH_FLOOD_BYTES": str(LONG_LINE_BYTES), "BENCH_FLOOD_LINE": str(line)})[0]
    log.unlink(missing_ok=True)
    if result["rc"] != 0:
        raise RuntimeError("RunProcess failed on the flood")
    return result


def figure_long_line():
    name = "one 64 MB line (MB/s)"
    if not (BIN / "bench_setup_lines.exe").exists():
        missing("8", name, "bench_setup_lines.exe was not built")
        return
    long, short = [], []
    try:
        for _ in range(RUNS):
            long.append(lines_run(0))
            short.append(lines_run(80))
    except RuntimeError as error:
        missing("8", name, str(error))
        return
    mb = LONG_LINE_BYTES / 1e6
    rate = mb / (median([r["ms"] for r in long]) / 1000)
    short_rate = mb / (median([r["ms"] for r in short]) / 1000)
    figure("8", name, f"{rate:.0f} MB/s", f"{short_rate:.0f} MB/s (the same bytes in 80-byte lines)",
           rate / short_rate, 0.5, "higher")
    peak = median([r["peak"] for r in long])
    short_peak = median([r["peak"] for r in short])
    figure("8m", "peak memory, one 64 MB line", count(peak) + " B", count(short_peak) + " B (80-byte lines)",
           peak / short_peak, 1.2, "lower")


def parser_cost():
    """Microseconds per line that BuildLineParser spends on the same lines, in memory."""
    if not (BIN / "bench_setup_parse.exe").exists():
        return None
    times = []
    for _ in range(RUNS):
        out = subprocess.run(["wine", str(BIN / "bench_setup_parse.exe"), str(LINES)], env=ENV, capture_output=True,
                             text=True).stdout.split()
        times.append(float(out[1].split("=")[1]))
    return median(times) * 1000 / LINES


# 2: the already-built short cut against a console program that prints one line.
def figure_already_built():
    name = "already-built short cut (ms)"
    built = DATA / "built"
    checkout = built / "gravelorn-ashvane"
    for folder in ("game/extracted", "build/runtime"):
        (checkout / folder).mkdir(parents=True, exist_ok=True)
    (checkout / "game/extracted/default.xex").write_bytes(b"XEX2")
    (checkout / "build/runtime/GravelornAshvane.exe").write_bytes(b"MZ")
    header = (BUILD / "generated" / "setup_version.h").read_text()
    commit = header.split('"')[1]
    (checkout / "build/built-by-setup.txt").write_bytes(f"1.0.3 ({commit})\r\n".encode())
    setup, reference, floor, bare = [], [], [], []
    for _ in range(RUNS + 1):
        setup += harness(SETUP_EXE, "--prepare", "--out", built, runs=10)
        reference += harness(BIN / "bench_one_line.exe", runs=10)
        floor += harness(BIN / "bench_gui_floor.exe", "--prepare", "--out", built, runs=10)
        bare += harness(BIN / "bench_gui_kernel32.exe", "--prepare", "--out", built, runs=10)
    setup, reference, floor, bare = setup[10:], reference[10:], floor[10:], bare[10:]
    if any(r["lines"] != 1 or r["rc"] != 0 for r in setup):
        missing("2", name, "the setup did not answer with one line and exit code 0")
        return
    ms = median([r["ms"] for r in setup])
    reference_ms = median([r["ms"] for r in reference])
    figure("2", name, f"{ms:.1f} ms", f"{reference_ms:.1f} ms (console program printing a line)",
           ms / reference_ms, 1.2, "lower", f"[runs {spread([r['ms'] for r in setup], digits=1)} ms against "
           f"{spread([r['ms'] for r in reference], digits=1)} ms]")
    floor_ms = median([r["ms"] for r in floor])
    figure("2w", "already built, Wine's floor (ms)", f"{ms:.1f} ms", f"{floor_ms:.1f} ms (GUI program splitting its "
           "command line with shell32, printing a line)", ms / floor_ms, None)
    bare_ms = median([r["ms"] for r in bare])
    figure("2k", "already built, kernel32 only (ms)", f"{ms:.1f} ms", f"{bare_ms:.1f} ms (GUI program importing only "
           "kernel32, splitting its command line itself)", ms / bare_ms, None,
           note_text=f"[shell32 and what it loads: {floor_ms - bare_ms:.1f} ms of the floor]")


# 3: the leftover scan against the plainest directory walk under Wine, and find.
LEFTOVER_EXTENSIONS = [".obj", ".o", ".a", ".lib", ".pch", ".map", ".gch"]
OTHER_EXTENSIONS = [".cpp", ".h", ".d", ".txt", ".cmake", ".json", ".objx", ".o.d", ".exe"]


def make_tree(checkout):
    stamp = checkout / "tree-complete"
    if stamp.exists():
        return
    shutil.rmtree(checkout, ignore_errors=True)
    note("figure 3: making 200,000 files in 2,000 folders")
    n = 0
    for a in range(20):
        for b in range(10):
            for c in range(10):
                folder = checkout / "build" / f"target{a:02}.dir" / f"part{b}" / f"unit{c}"
                folder.mkdir(parents=True)
                for i in range(100):
                    if n % 10 == 0:
                        extension = LEFTOVER_EXTENSIONS[(n // 10) % 7]
                        if n % 70 == 0:
                            extension = extension.upper()
                        (folder / f"file{i:03}{extension}").write_bytes(b"x" * 100)
                    else:
                        (folder / f"file{i:03}{OTHER_EXTENSIONS[n % 9]}").touch()
                    n += 1
    stamp.touch()


def figure_leftover_scan():
    name = "leftover scan (ms)"
    if not (BIN / "bench_setup_scan.exe").exists():
        missing("3", name, "bench_setup_scan.exe was not built (ScanBuildLeftovers not on this branch)")
        return
    checkout = DATA / "scan" / "gravelorn-ashvane"
    make_tree(checkout)
    setup, reference, found = [], [], []
    harness(BIN / "bench_setup_scan.exe", checkout)
    for _ in range(RUNS):
        setup += harness(BIN / "bench_setup_scan.exe", checkout)
        reference += harness(BIN / "bench_walk.exe", checkout / "build")
        start = time.perf_counter()
        names = subprocess.run(["find", str(checkout / "build"), "-type", "f", "("] +
                               sum([["-iname", "*" + e, "-o"] for e in LEFTOVER_EXTENSIONS], [])[:-1] +
                               [")", "-printf", "%s\n"], capture_output=True, text=True).stdout.split()
        found.append(time.perf_counter() - start)
    answer = subprocess.run(["wine", str(BIN / "bench_setup_scan.exe"), win(checkout)], env=ENV,
                            capture_output=True, text=True).stdout.strip()
    if len(names) != 20000 or answer != "files=20000 bytes=2000000":
        missing("3", name, f"find saw {len(names)} leftovers, the setup {answer}; expected 20000 of 100 bytes")
        return
    ms = median([r["ms"] for r in setup])
    walk_ms = median([r["ms"] for r in reference])
    find_ms = median(found) * 1000
    figure("3", name, f"{ms:.0f} ms", f"{walk_ms:.0f} ms (FindFirstFileExW walk under Wine)", ms / walk_ms, None,
           note_text=f"[find, native: {find_ms:.0f} ms, ratio {ms / find_ms:.2f}]")


# 4a: the executable's size against the goal, and what it is made of (bench/size_report.py).
SIZE_GOAL = 1_200_000


def figure_size():
    size = SETUP_EXE.stat().st_size
    one_line = (BIN / "bench_one_line.exe").stat().st_size
    shares = ""
    link_map = SETUP_EXE.with_suffix(".map")
    if link_map.exists():
        sys.path.insert(0, str(ROOT / "bench"))
        import size_report
        libraries = size_report.by_library(size_report.read_map(link_map))
        kept = sum(libraries.values())
        shares = ", ".join(f"{name} {100 * n / kept:.0f}%" for name, n in libraries.most_common(3))
        shares = f"; of the code and data: {shares}"
    figure("4a", "GravelornSetup.exe size", count(size) + " B", f"{count(SIZE_GOAL)} B goal",
           size / SIZE_GOAL, 1.0, "lower",
           f"[one-line console program, same static runtime: {count(one_line)} B, x{size / one_line:.1f}{shares}]")


# 5: time to the window's first complete paint against the same window made plainly, and an empty one.
def figure_window():
    name = "window first paint (ms)"
    if not os.environ.get("DISPLAY"):
        missing("5", name, "no X display (bench/run.sh starts Xvfb when Xvfb is installed)")
        return
    programs = {"setup": [SETUP_EXE], "plain": [BIN / "bench_plain_window.exe"],
                "empty": [BIN / "bench_empty_window.exe"]}
    times = {key: [] for key in programs}
    try:
        for _ in range(RUNS + 1):
            for key, command in programs.items():
                times[key] += [r["ms"] for r in harness(*command, runs=5, window=True)]
    except RuntimeError as error:
        missing("5", name, "a window did not finish painting (" + str(error)[:80] + ")")
        return
    times = {key: values[5:] for key, values in times.items()}
    ms = {key: median(values) for key, values in times.items()}
    figure("5", name, f"{ms['setup']:.0f} ms", f"{ms['plain']:.0f} ms (the same 17 controls made plainly)",
           ms["setup"] / ms["plain"], 1.1, "lower",
           f"[runs {spread(times['setup'])} ms against {spread(times['plain'])} ms]")
    figure("5c", name + ", context", f"{ms['setup']:.0f} ms", f"{ms['empty']:.0f} ms (one empty window)",
           ms["setup"] / ms["empty"], None, note_text=f"[runs {spread(times['empty'])} ms]")


# 6: download throughput from a local server against a minimal WinHTTP loop and curl.
class ZeroHandler(http.server.BaseHTTPRequestHandler):
    """GET /<size> sends that many zero bytes; /<size>/break/<run> breaks the first request of a
    run halfway. Both answer Range + If-Range with a 206, as GitHub's storage does, and count the
    body bytes they send."""
    chunk = bytes(1 << 20)
    sent = 0
    runs = set()
    lock = threading.Lock()

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        size = int(parts[0])
        stop = size
        if len(parts) == 3 and parts[1] == "break":
            with self.lock:
                if parts[2] not in self.runs:
                    self.runs.add(parts[2])
                    stop = size // 2
        etag = '"zeros-%d"' % size
        start = 0
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-") and self.headers.get("If-Range", etag) == etag:
            start = int(wanted[6:-1])
        self.send_response(206 if start else 200)
        self.send_header("Content-Type", "application/zip")
        self.send_header("ETag", etag)
        if start:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        self.send_header("Content-Length", str(size - start))
        self.end_headers()
        view = memoryview(self.chunk)
        at = start
        while at < stop:
            piece = min(stop - at, len(self.chunk))
            self.wfile.write(view[:piece])
            at += piece
            with self.lock:
                ZeroHandler.sent += piece
        if stop < size:
            self.wfile.flush()
            self.connection.close()
            self.close_connection = True

    def log_message(self, *args):
        pass


def figure_download():
    name = "download throughput (MB/s)"
    if not (BIN / "bench_setup_download.exe").exists():
        missing("6", name, "bench_setup_download.exe was not built (Download not on this branch)")
        return
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ZeroHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    size = DOWNLOAD_MIB << 20
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    target = DATA / "download.bin"
    setup, reference, curl = [], [], []
    try:
        for _ in range(RUNS):
            setup += harness(BIN / "bench_setup_download.exe", base + str(size), target)
            ok = target.exists() and target.stat().st_size == size
            target.unlink(missing_ok=True)
            if not ok or setup[-1]["rc"] != 0:
                raise RuntimeError("the setup's download did not deliver the file")
            reference += harness(BIN / "bench_winhttp_get.exe", base + str(size), target)
            target.unlink(missing_ok=True)
            start = time.perf_counter()
            subprocess.run(["curl", "-s", "-o", str(target), base + str(size)], check=True)
            curl.append(time.perf_counter() - start)
            target.unlink(missing_ok=True)
        small = harness(BIN / "bench_setup_download.exe", base + str(size // 8), target)[0]
        target.unlink(missing_ok=True)
    except RuntimeError as error:
        missing("6", name, str(error))
        return
    finally:
        server.shutdown()
    rate = size / 1e6 / (median([r["ms"] for r in setup]) / 1000)
    reference_rate = size / 1e6 / (median([r["ms"] for r in reference]) / 1000)
    curl_rate = size / 1e6 / median(curl)
    figure("6", name + f", {DOWNLOAD_MIB} MiB", f"{rate:.0f} MB/s", f"{reference_rate:.0f} MB/s (WinHTTP read loop)",
           rate / reference_rate, 0.9, "higher", f"[curl, native: {curl_rate:.0f} MB/s, ratio {rate / curl_rate:.2f}]")
    peak = median([r["peak"] for r in setup])
    figure("6m", "download memory, 8x the size", count(peak) + " B", count(small["peak"]) +
           f" B (the setup at {DOWNLOAD_MIB // 8} MiB)", peak / small["peak"], 1.1, "lower")


# 6r: a download broken once halfway and continued, against the same download unbroken.
def figure_resume():
    name = "resumed download"
    if not (BIN / "bench_setup_download.exe").exists():
        missing("6r", name, "bench_setup_download.exe was not built")
        return
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ZeroHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    size = RESUME_MIB << 20
    base = f"http://127.0.0.1:{server.server_address[1]}/{size}"
    target = DATA / "resume.bin"
    broken, whole, ratios = [], [], []
    env = {"GRAVELORN_SETUP_NETWORK_LIMITS": "pause=0"}  # the pause is a setting, not the transfer
    try:
        for run in range(RUNS):
            for leftover in (target, Path(str(target) + ".partial"), Path(str(target) + ".partial-source")):
                leftover.unlink(missing_ok=True)
            before = ZeroHandler.sent
            broken += harness(BIN / "bench_setup_download.exe", "--resume", f"{base}/break/{run}-{time.time()}",
                              target, env=env)
            sent = ZeroHandler.sent - before
            ok = target.exists() and target.stat().st_size == size
            target.unlink(missing_ok=True)
            if not ok or broken[-1]["rc"] != 0:
                raise RuntimeError("the broken download did not end whole")
            ratios.append(sent / size)
            whole += harness(BIN / "bench_setup_download.exe", "--resume", base, target, env=env)
            target.unlink(missing_ok=True)
            note(f"  run {run + 1}: broken {broken[-1]['ms']:.0f} ms ({sent / size:.3f} of the size sent), "
                 f"unbroken {whole[-1]['ms']:.0f} ms")
    except RuntimeError as error:
        missing("6r", name, str(error))
        return
    finally:
        server.shutdown()
    ratio = median(ratios)
    figure("6r", f"{name}: bytes sent / size", f"{ratio:.3f}", f"{RESUME_MIB} MiB, broken once at 50%", ratio, 1.05,
           "lower")
    broken_ms, whole_ms = median([r["ms"] for r in broken]), median([r["ms"] for r in whole])
    figure("6t", f"{name}: wall time", f"{broken_ms:.0f} ms", f"{whole_ms:.0f} ms (the same download unbroken)",
           broken_ms / whole_ms, 1.1, "lower")


# 7: the window while a build floods it, against the same window idle; the pane against setup.log.
WINDOW_FLOOD_LINES = int(os.environ.get("BENCH_WINDOW_LINES", "500000"))


# The pace of the build output the window was found to fall behind on (about 11,000 lines/s).
WINDOW_FLOOD_RATE = int(os.environ.get("BENCH_WINDOW_RATE", "11000"))


def window_flood_run(rate=0):
    checkout = DATA / "window-flood" / "gravelorn-ashvane"
    shutil.rmtree(checkout.parent, ignore_errors=True)
    checkout.mkdir(parents=True)
    env = dict(ENV, BENCH_FLOOD_LINES=str(WINDOW_FLOOD_LINES), BENCH_FLOOD_RATE=str(rate))
    done = subprocess.run(["wine", str(BIN / "bench_window_flood.exe"), win(checkout), win(BIN / "flood-bin")],
                          env=env, capture_output=True, text=True, timeout=1800)
    for line in done.stdout.splitlines():
        if line.startswith("window "):
            return {k: float(v) for k, v in (f.split("=") for f in line.split()[1:])}
    raise RuntimeError("no figures: " + (done.stderr.strip() or done.stdout.strip())[-300:])


def figure_window_flood():
    name = "window under a flood"
    if not os.environ.get("DISPLAY"):
        missing("7", name, "no X display")
        return
    if not (BIN / "bench_window_flood.exe").exists():
        missing("7", name, "bench_window_flood.exe was not built")
        return
    note(f"figure 7: {WINDOW_FLOOD_LINES:,} lines, {RUNS} runs")
    try:
        runs = [window_flood_run() for _ in range(RUNS)]
        paced = [window_flood_run(WINDOW_FLOOD_RATE) for _ in range(RUNS)]
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        missing("7", name, str(error)[:200])
        return
    for r in runs + paced:
        note(f"  worker {r['worker_ms']:.0f} ms, pane {r['pane_ms']:.0f} ms, busy worst {r['busy_click_worst']:.1f} ms "
             f"(click) {r['busy_null_worst']:.1f} ms (WM_NULL), {r['busy_click_count']:.0f} probes")
    worst = max(max(r["busy_click_worst"], r["busy_null_worst"]) for r in runs)
    idle_worst = max(max(r["idle_click_worst"], r["idle_null_worst"]) for r in runs)
    figure("7", "UI latency under a flood (ms)",
           f"worst {worst:.1f}, median click {median([r['busy_click_median'] for r in runs]):.1f} "
           f"WM_NULL {median([r['busy_null_median'] for r in runs]):.1f}",
           f"idle: worst {idle_worst:.1f}, median click {median([r['idle_click_median'] for r in runs]):.1f} "
           f"WM_NULL {median([r['idle_null_median'] for r in runs]):.1f}",
           worst / 100.0, 1.0, "lower", "[ratio: the worst against 100 ms]")
    for label, sample in (("7p", paced), ("7q", runs)):
        worker = median([r["worker_ms"] for r in sample])
        pane = median([r["pane_ms"] for r in sample])
        pace = f"a build of {WINDOW_FLOOD_RATE:,} lines/s" if sample is paced else "a build as fast as it can"
        figure(label, "lines/s into the pane", count(WINDOW_FLOOD_LINES * 1000 / pane),
               count(WINDOW_FLOOD_LINES * 1000 / worker) + " (the build into setup.log)", worker / pane, 1.0,
               "higher", f"[{pace}; the pane had every line {pane - worker:.0f} ms after setup.log]")
    worst = max(max(r["busy_click_worst"], r["busy_null_worst"]) for r in paced)
    figure("7r", "UI latency, paced build (ms)", f"worst {worst:.1f}",
           f"idle: worst {max(max(r['idle_click_worst'], r['idle_null_worst']) for r in paced):.1f}",
           worst / 100.0, 1.0, "lower", f"[{WINDOW_FLOOD_RATE:,} lines/s]")


# 9: the whole tools stage of the real exe on a bare machine, against the release stand-ins serving
# archives of the real sizes at a per-connection rate (and through a link all connections share),
# set against what the slowest archive alone needs: download, hash and unpack.
TOOLS_RATE = os.environ.get("BENCH_TOOLS_RATE", "20m")
TOOLS_LINK = os.environ.get("BENCH_TOOLS_LINK", "12.5m")
RELEASE_SERVER = ROOT / "tests" / "world" / "release_server.py"
TOOL_NAMES = {"git": "Git", "cmake": "CMake", "ninja": "Ninja", "clang": "Clang", "python": "Python"}


def bytes_per_s(word):
    units = {"k": 1e3, "m": 1e6, "g": 1e9}
    return float(word[:-1]) * units[word[-1]] if word[-1:] in units else float(word)


def tool_world_env(base, scenario):
    """The settings of a setup on a bare machine whose GitHub and NuGet are the stand-ins, whose
    tar.exe is the world's bridge, and whose project repository is nowhere: the source stage that
    follows the tools fails at once."""
    env = {key: value for key, value in ENV.items() if key != "WINEPATH"}
    env.update(WINEDLLPATH=str(BUILD / "world-dll"), GRAVELORN_SETUP_GITHUB_API=f"{base}/w/{scenario}",
               GRAVELORN_SETUP_NUGET=f"{base}/w/{scenario}", GRAVELORN_SETUP_LLVM_MINGW="mstorsjo/llvm-mingw",
               GRAVELORN_SETUP_GITHUB=f"file://{DATA}/no-repository")
    return env


def tools_stage_run(base, scenario, have=()):
    """Seconds from the tools stage's first line to the source stage's first one, of a console
    install read by a Linux parent. `have`: the tools on the PATH."""
    folder = DATA / "tools-stage"
    shutil.rmtree(folder, ignore_errors=True)
    (folder / "bin").mkdir(parents=True)
    env = tool_world_env(base, scenario)
    for tool in have:
        executable = {"Clang": "clang++.exe"}.get(tool, tool.lower() + ".exe")
        shutil.copy(BUILD / "world-bin" / executable, folder / "bin" / executable)
    if have:
        env["WINEPATH"] = win(folder / "bin")
    install = folder / "install"
    command = ["wine", str(SETUP_EXE), "--prepare", "--out", win(install), "--game", win(BUILD / "world" / "disc.iso")]
    seen = []
    with subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL) as setup:
        timer = threading.Timer(600, setup.kill)
        timer.start()
        try:
            for raw in setup.stdout:
                seen.append((time.perf_counter(), raw.decode("utf-8", "replace").rstrip("\r\n")))
        finally:
            timer.cancel()
    text = [line for _, line in seen]
    try:
        begin = next(t for t, line in seen if line == "== Checking the tools")
        end = next(t for t, line in seen if t >= begin and line.startswith("== ") and "source code" in line)
    except StopIteration:
        raise RuntimeError("the tools stage did not finish: " + " | ".join(text[-3:]))
    tools = win(install / "tools")
    for tool in TOOL_NAMES.values():
        wanted_line = f"{tool}: using " if tool in have else f"{tool}: {tools}\\{tool}\\"
        if not any(line.startswith(wanted_line) for line in text):
            raise RuntimeError(f"no line for {tool}: " + " | ".join(text[-3:]))
    shutil.rmtree(folder, ignore_errors=True)
    return end - begin


def last_sent(state, scenario):
    """The tool whose archive the stand-ins finished sending last in a scenario."""
    last = None
    with open(state / "requests.jsonl") as log:
        for line in log:
            entry = json.loads(line)
            if entry.get("kind") == "sent" and entry.get("scenario") == scenario:
                if last is None or entry["time"] >= last["time"]:
                    last = entry
    return last["tool"] if last else None


def archive_alone(base, scenario, tool, archive):
    """Download (hashed as it streams) and unpack of one archive by the minimal program, seconds."""
    sys.path.insert(0, str(RELEASE_SERVER.parent))
    import release_server
    asset = release_server.ARCHIVE_FILES[tool][0]
    if tool == "python":
        path = f"v3-flatcontainer/python/{release_server.PYTHON}/{asset}"
        algorithm, digest = "SHA512", hashlib.sha512(archive.read_bytes()).hexdigest()
    else:
        path = f"download/{tool}/{asset}"
        algorithm, digest = "SHA256", hashlib.sha256(archive.read_bytes()).hexdigest()
    folder = DATA / "tool-alone"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    done = subprocess.run(["wine", str(BIN / "bench_fetch_unpack.exe"), f"{base}/w/{scenario}/{path}",
                           win(folder / (TOOL_NAMES[tool] + ".zip")), algorithm, digest],
                          env=tool_world_env(base, scenario), capture_output=True, text=True, timeout=600)
    shutil.rmtree(folder, ignore_errors=True)
    figures = dict(f.split("=") for f in done.stdout.split())
    if done.returncode != 0 or "unpack_ms" not in figures:
        raise RuntimeError(f"{tool} alone: " + (done.stderr.strip() or done.stdout.strip())[-200:])
    return float(figures["download_ms"]) / 1000, float(figures["unpack_ms"]) / 1000


def figure_tools_stage():
    name = "tools stage, bare machine (s)"
    needed = [BUILD / "world-dll" / "tar.exe.so", BUILD / "world-bin" / "git.exe", BUILD / "world" / "disc.iso",
              BIN / "bench_fetch_unpack.exe"]
    if not all(path.exists() for path in needed):
        missing("9", name, "the test world is not built in " + str(BUILD) + " (bench/run.sh builds it)")
        return
    sys.path.insert(0, str(ROOT / "bench"))
    import tool_archives
    archives = tool_archives.ensure(DATA / "tool-archives", BUILD / "world-bin", note)
    total = sum(path.stat().st_size for path in archives.values())
    state = DATA / "release-world"
    started = subprocess.run(["/usr/bin/python3", str(RELEASE_SERVER), "start", str(state), str(BUILD / "world-bin"),
                              "--archives", str(DATA / "tool-archives")], capture_output=True, text=True)
    ports = dict(line.split() for line in started.stdout.splitlines() if line.strip())
    if started.returncode != 0 or "api" not in ports:
        missing("9", name, "the release stand-ins did not start: " + started.stderr.strip()[-200:])
        return
    base = f"http://127.0.0.1:{ports['api']}"
    rate, link = bytes_per_s(TOOLS_RATE), bytes_per_s(TOOLS_LINK)
    note(f"figure 9: {total / 1e6:.0f} MB of archives at {rate / 1e6:g} MB/s a connection, then through a "
         f"{link / 1e6:g} MB/s link; {RUNS} runs")
    stage, shared, alone, slowest, limit, shared_limit = [], [], [], [], [], []
    try:
        for run in range(RUNS):
            scenario = f"rate={TOOLS_RATE},id-tools{run}-{int(time.time())}"
            stage.append(tools_stage_run(base, scenario))
            own = {tool: archive_alone(base, scenario, tool, archive) for tool, archive in archives.items()}
            tool = max(own, key=lambda t: sum(own[t]))
            slowest.append((tool, *own[tool]))
            limit.append(sum(own[tool]))
            alone.append(tools_stage_run(base, scenario, [n for t, n in TOOL_NAMES.items() if t != tool]))
            link_scenario = f"rate={TOOLS_RATE},link={TOOLS_LINK},id-link{run}-{int(time.time())}"
            shared.append(tools_stage_run(base, link_scenario))
            # Once the link has carried every byte, what is left is the unpack of the archive that
            # came last.
            last = last_sent(state, link_scenario) or max(archives, key=lambda t: archives[t].stat().st_size)
            shared_limit.append(total / link + own[last][1])
            note(f"  run {run + 1}: tools stage {stage[-1]:.1f} s, {TOOL_NAMES[tool]} alone {limit[-1]:.1f} s "
                 f"(download {own[tool][0]:.1f} s, unpack {own[tool][1]:.1f} s) and through the setup {alone[-1]:.1f} "
                 f"s; shared link: tools stage {shared[-1]:.1f} s against {shared_limit[-1]:.1f} s ({TOOL_NAMES[last]} "
                 f"came last, unpack {own[last][1]:.1f} s)")
    except (RuntimeError, subprocess.TimeoutExpired) as error:
        missing("9", name, str(error)[:300])
        return
    finally:
        subprocess.run(["/usr/bin/python3", str(RELEASE_SERVER), "stop", str(state)])
    key = collections.Counter(s[0] for s in slowest).most_common(1)[0][0]
    tool = TOOL_NAMES[key]
    download = median([s[1] for s in slowest])
    served = archives[key].stat().st_size / download / 1e6
    figure("9", name, f"{median(stage):.1f} s", f"{median(limit):.1f} s ({tool} alone: download and hash "
           f"{download:.1f} s, unpack {median([s[2] for s in slowest]):.1f} s)", median(stage) / median(limit), 1.15,
           "lower", f"[rate={TOOLS_RATE} a connection ({tool} came at {served:.1f} MB/s); runs "
           f"{spread(stage, digits=1)} s against {spread(limit, digits=1)} s; {total / 1e6:.0f} MB in five archives]")
    figure("9s", "tools stage, shared link (s)", f"{median(shared):.1f} s", f"{median(shared_limit):.1f} s ("
           f"{total / 1e6:.0f} MB at {link / 1e6:g} MB/s + the last unpack)", median(shared) / median(shared_limit),
           1.1, "lower", f"[link={TOOLS_LINK}, rate={TOOLS_RATE}; runs {spread(shared, digits=1)} s against "
           f"{spread(shared_limit, digits=1)} s]")
    figure("9c", "one archive via the setup (s)", f"{median(alone):.1f} s", f"{median(limit):.1f} s "
           f"({tool} alone, the minimal program)", median(alone) / median(limit), None,
           note_text=f"[the setup's tools stage with only {tool} missing; runs {spread(alone, digits=1)} s]")


def main():
    DATA.mkdir(parents=True, exist_ok=True)
    steps = [("1", figures_build_output), ("2", figure_already_built), ("3", figure_leftover_scan),
             ("4", figure_size), ("5", figure_window), ("6", figure_download), ("6", figure_resume),
             ("7", figure_window_flood), ("8", figure_long_line), ("9", figure_tools_stage)]
    for number, step in steps:
        if wanted(number):
            step()
    print(f"\nGravelornSetup benchmarks, {RUNS} runs each (median), {time.strftime('%Y-%m-%d %H:%M')}, "
          f"{os.cpu_count()} cores, {subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()}")
    for line in RESULTS:
        print(line)
    (BUILD / "bench-results.txt").write_text("\n".join(RESULTS) + "\n")


if __name__ == "__main__":
    main()
