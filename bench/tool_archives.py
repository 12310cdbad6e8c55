#!/usr/bin/env python3
"""Tool archives of the sizes and shapes of the real releases, for the tools-stage figure.

Each is a real deflated zip (the Python one a NuGet package) that holds the test world's stub of the
tool's executable where the real archive has it, among bulk files of about the real archive's file
count and mix of sizes and compressibility: tar's unpack then costs about what it costs on the real
archive (inflating, creating folders and files, writing their bytes). The bulk is deterministic.

  tool_archives.py DIR WORLD_BIN

makes DIR/git.zip, cmake.zip, ninja.zip, clang.zip and python.nupkg (the names
tests/world/release_server.py --archives serves them under), or keeps them when DIR/stamp shows
they were made by this script from the same stubs.
"""
import hashlib
import os
import random
import sys
import zipfile
import zlib
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

DATE = (2024, 12, 17, 12, 0, 0)
MB = 1_000_000

# tool: (file, compressed size, file count, unpacked / compressed, share of the bytes in the few
# largest files, their number, the stubs and where they lie, the folders the bulk lies in, the
# bulk's name endings). Counts and sizes are of the releases the stand-in names (MinGit 2.47.1,
# CMake 3.31.2, Ninja 1.12.1, llvm-mingw 20241217 ucrt x86_64, the python 3.12.10 package).
TOOLS = {
    "git": ("git.zip", 38 * MB, 1500, 2.6, 0.35, 6,
            [("cmd/git.exe", "git.exe"), ("mingw64/bin/git.exe", "git.exe")],
            ["mingw64/bin", "mingw64/libexec/git-core", "mingw64/share/git", "mingw64/lib/engines-3",
             "mingw64/share/ca-certificates", "usr/bin", "usr/share/perl5", "etc", "mingw64/share/gitweb"],
            [".dll", ".exe", ".pm", ".sh", ".txt", ".crt", ".pl"]),
    "cmake": ("cmake.zip", 47 * MB, 6000, 2.5, 0.45, 8,
              [("cmake-3.31.2-windows-x86_64/bin/cmake.exe", "cmake.exe")],
              ["cmake-3.31.2-windows-x86_64/bin", "cmake-3.31.2-windows-x86_64/share/cmake-3.31/Modules",
               "cmake-3.31.2-windows-x86_64/share/cmake-3.31/Help",
               "cmake-3.31.2-windows-x86_64/share/cmake-3.31/Templates",
               "cmake-3.31.2-windows-x86_64/doc/cmake-3.31/html", "cmake-3.31.2-windows-x86_64/share/vim",
               "cmake-3.31.2-windows-x86_64/man"],
              [".cmake", ".rst", ".html", ".txt", ".in", ".dll", ".js"]),
    "ninja": ("ninja.zip", 300_000, 1, 2.3, 0.0, 0, [("ninja.exe", "ninja.exe")], [], []),
    "clang": ("clang.zip", 175 * MB, 12000, 3.2, 0.55, 10,
              [("llvm-mingw-20241217-ucrt-x86_64/bin/clang++.exe", "clang++.exe"),
               ("llvm-mingw-20241217-ucrt-x86_64/bin/clang.exe", "clang++.exe")],
              ["llvm-mingw-20241217-ucrt-x86_64/bin", "llvm-mingw-20241217-ucrt-x86_64/include",
               "llvm-mingw-20241217-ucrt-x86_64/include/c++/v1", "llvm-mingw-20241217-ucrt-x86_64/lib/clang/19/include",
               "llvm-mingw-20241217-ucrt-x86_64/x86_64-w64-mingw32/lib",
               "llvm-mingw-20241217-ucrt-x86_64/i686-w64-mingw32/lib",
               "llvm-mingw-20241217-ucrt-x86_64/aarch64-w64-mingw32/lib",
               "llvm-mingw-20241217-ucrt-x86_64/armv7-w64-mingw32/lib",
               "llvm-mingw-20241217-ucrt-x86_64/python/lib"],
              [".h", ".a", ".exe", ".dll", ".py", ".inc", ".def"]),
    "python": ("python.nupkg", 17 * MB, 3300, 3.4, 0.3, 4,
               [("tools/python.exe", "python.exe")],
               ["tools/Lib", "tools/Lib/encodings", "tools/Lib/asyncio", "tools/Lib/test", "tools/DLLs",
                "tools/Lib/site-packages/pip/_internal", "tools/include", "tools/libs"],
               [".py", ".pyd", ".dll", ".h", ".txt", ".lib"]),
}
# The package's own records, as in the real one.
NUGET_RECORDS = [
    ("_rels/.rels", b"<?xml version=\"1.0\"?><Relationships/>"),
    ("python.nuspec", b"<package><metadata><id>python</id><version>3.12.10</version></metadata></package>"),
    ("[Content_Types].xml", b"<?xml version=\"1.0\"?><Types/>"),
]
VERSION = b"tool archives 1"

WORDS = ("the of and to in is for that with this are on be from as by not return if else int const "
         "struct static void include define endif value size count file path name error result buffer "
         "begin end list type class public private template typename inline unsigned char long").split()


def text_block(rng, size):
    """Source-like lines, many of them repeated as in headers and documents: compresses several
    times over, so that noise mixed in sets each archive's own ratio."""
    pool = []
    for _ in range(400):
        words = [rng.choice(WORDS) for _ in range(rng.randint(3, 12))]
        pool.append("    " * rng.randint(0, 3) + " ".join(words) + ("(%d);" % rng.randint(0, 9999)) + "\n")
    lines, length = [], 0
    while length < size:
        line = rng.choice(pool)
        lines.append(line)
        length += len(line)
    return "".join(lines).encode()[:size]


def sizes_of(rng, total, count, big_share, big_count):
    """File sizes adding up to about total: a few large ones holding big_share, the rest spread."""
    big = [total * big_share / big_count * rng.uniform(0.5, 1.5) for _ in range(big_count)]
    small_total = max(total - sum(big), 0)
    weights = [rng.expovariate(1.0) ** 2 + 0.01 for _ in range(count - big_count)]
    scale = small_total / sum(weights) if weights else 0
    sizes = [int(w * scale) + 1 for w in weights] + [int(b) for b in big]
    rng.shuffle(sizes)
    return sizes


def folders_of(rng, roots, count):
    """About 25 files a folder, in nested folders below the roots."""
    folders = list(roots)
    while len(folders) * 25 < count:
        parent = rng.choice(folders)
        if parent.count("/") < 6:
            folders.append("%s/%s%d" % (parent, rng.choice(WORDS), len(folders)))
    return folders


def overhead(entry):
    """The bytes an entry costs besides its data: its local header and its central record."""
    return 30 + 46 + 2 * len(entry.encode())


def make(tool, folder, world_bin):
    """Writes one archive; returns (file name, size, file count)."""
    name, target, count, ratio, big_share, big_count, stubs, roots, endings = TOOLS[tool]
    rng = random.Random("gravelorn-" + tool)
    noise = hashlib.shake_256(("noise-" + tool).encode()).digest(32 << 20)
    text = text_block(rng, 4 << 20)
    # What a byte of text costs compressed, to mix text and noise towards the archive's size.
    text_cost = len(zlib.compress(text[: 1 << 20], 6)) / (1 << 20)
    entries = list(NUGET_RECORDS) if tool == "python" else []
    for path, stub in stubs:
        entries.append((path, (Path(world_bin) / stub).read_bytes()))
    bulk = count - len(entries)
    unpacked = target * ratio
    sizes = sizes_of(rng, unpacked, bulk, big_share, big_count) if bulk > 0 else []
    folders = folders_of(rng, roots, bulk) if bulk > 0 else []
    if bulk <= 0:
        # The executable alone, as in the real archive, grown to the real size (bytes past its last
        # section change nothing for the loader).
        path, stub = entries[0]
        noisy = int(target * 0.75)
        entries[0] = (path, stub + noise[:noisy] + text[: max(int(target * ratio) - noisy, 0)])
    part = Path(folder) / (name + ".making")
    left = sum(sizes)
    with zipfile.ZipFile(part, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as archive:
        for entry, content in entries:
            info = zipfile.ZipInfo(entry, date_time=DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, content)
        compressed = sum(i.compress_size + overhead(i.filename) for i in archive.infolist())
        for index, size in enumerate(sizes):
            # The noise share that keeps the archive on course for its size.
            need = (target - compressed) / max(left, 1)
            share = min(max((need - text_cost) / (1 - text_cost), 0.0), 1.0)
            entry = "%s/%s_%05d%s" % (rng.choice(folders), rng.choice(WORDS), index, rng.choice(endings))
            info = zipfile.ZipInfo(entry, date_time=DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            with archive.open(info, "w") as out:
                at = 0
                while at < size:
                    piece = min(size - at, 1 << 20)
                    noisy = int(piece * share)
                    start = rng.randrange(0, len(noise) - noisy) if noisy else 0
                    offset = rng.randrange(0, len(text) - (piece - noisy)) if piece > noisy else 0
                    out.write(noise[start:start + noisy] + text[offset:offset + piece - noisy])
                    at += piece
            compressed += info.compress_size + overhead(entry)
            left -= size
    final = Path(folder) / name
    os.replace(part, final)
    with zipfile.ZipFile(final) as check:
        files = len(check.infolist())
    return name, final.stat().st_size, files


def stamp_of(world_bin):
    digest = hashlib.sha256(VERSION)
    digest.update(Path(__file__).read_bytes())
    for stub in sorted({s for tool in TOOLS.values() for _, s in tool[6]}):
        digest.update((Path(world_bin) / stub).read_bytes())
    return digest.hexdigest()


def ensure(folder, world_bin, note=lambda text: None):
    """Makes the archives in folder unless they are there already; {tool: path}."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    stamp = stamp_of(world_bin)
    paths = {tool: folder / spec[0] for tool, spec in TOOLS.items()}
    stamp_file = folder / "stamp"
    if stamp_file.exists() and stamp_file.read_text() == stamp and all(p.exists() for p in paths.values()):
        return paths
    stamp_file.unlink(missing_ok=True)
    note("making the tool archives (%d MB) in %s" % (sum(t[1] for t in TOOLS.values()) // MB, folder))
    with ProcessPoolExecutor(max_workers=min(len(TOOLS), 4)) as pool:
        made = list(pool.map(make, TOOLS, [str(folder)] * len(TOOLS), [str(world_bin)] * len(TOOLS)))
    for name, size, files in made:
        note("  %s: %.1f MB, %d files" % (name, size / MB, files))
    stamp_file.write_text(stamp)
    return paths


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    ensure(argv[1], argv[2], lambda text: print(text, file=sys.stderr))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
