"""Kills a running GravelornSetup.exe the way kill -9 does: SIGKILL to its Wine process.

    python kill-setup.py FOLDER     (through the python.exe bridge, or Linux python3)

Every process whose command line names GravelornSetup.exe and holds FOLDER as one of its
arguments (its install folder, say) gets SIGKILL; the script returns once they are gone (zombies
count as gone) and prints their ids. Exit code 1 when there was none. The bridge hands FOLDER over
as a Unix path, so the Windows paths of the command lines are compared in that form, each drive
read through the Wine prefix's dosdevices (Z: is /, the tests' drive a folder of the build tree).
"""
import os
import signal
import sys
import time


def drive_root(letter):
    drive = os.path.join(os.environ.get("WINEPREFIX", ""), "dosdevices", letter.lower() + ":")
    if os.path.isdir(drive):
        return os.path.realpath(drive)
    return "/" if letter in "Zz" else None


def unix(word):
    if len(word) > 2 and word[1] == ":" and word[0].isalpha():
        root = drive_root(word[0])
        if root is not None:
            rest = word[2:].replace("\\", "/").strip("/")
            return os.path.join(root, rest).rstrip("/") or "/"
    return word.rstrip("/")


def matching(folder):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                words = f.read().decode("utf-8", "replace").split("\0")
        except OSError:
            continue
        if words and words[0].endswith("GravelornSetup.exe") and unix(folder) in (unix(w) for w in words):
            found.append(int(entry))
    return found


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def main(text):
    pids = matching(text)
    for pid in pids:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    deadline = time.time() + 30
    while any(alive(pid) for pid in pids) and time.time() < deadline:
        time.sleep(0.02)
    print(" ".join(str(pid) for pid in pids))
    return 0 if pids else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
