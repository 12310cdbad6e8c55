#!/usr/bin/python3
"""Watches the command lines of every process of this user while a test runs.

  watch-cmdlines.py STOP_FILE

The text to look for comes in the environment, so that this watcher's own command line doesn't
hold it: WATCH_SECRET (must never appear) and WATCH_SEEN (shows that the watch covered the moment
it was meant for). Wine shows a Windows process's command line as its Linux one, so this sees
the Windows programs and the Linux tools behind the bridges alike.

Prints "watching" once the first look is done, then looks until STOP_FILE exists (ten minutes at
most), and ends with one line "secret <pid> <command line>" for each process whose command line
held WATCH_SECRET and a last line "seen <n>": how many processes held WATCH_SEEN.
"""
import os
import sys
import time


def look(secret, seen, held, saw):
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
        except OSError:
            continue
        if secret and secret in line:
            held[pid] = line
        if seen and seen in line:
            saw.add(pid)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    secret, seen = os.environ.get("WATCH_SECRET", ""), os.environ.get("WATCH_SEEN", "")
    held, saw = {}, set()
    look(secret, seen, held, saw)
    print("watching", flush=True)
    deadline = time.monotonic() + 600
    while not os.path.exists(argv[1]) and time.monotonic() < deadline:
        look(secret, seen, held, saw)
        time.sleep(0.002)
    for pid, line in sorted(held.items()):
        print("secret %s %s" % (pid, line))
    print("seen %d" % len(saw), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
