#!/usr/bin/env python3
"""Reports what GravelornSetup.exe is made of, from the link map the build writes beside it.

    python3 bench/size_report.py build/GravelornSetup.map [--top 25] [--exe build/GravelornSetup.exe]
    python3 bench/size_report.py build/GravelornSetup.map --why fstream-inst.o

Prints the file's sections, then the bytes each library and each object file brings into the
loaded image, largest first, with libstdc++ split into its parts (locale, iostreams,
filesystem, ...). Reads GNU ld's and lld's map formats. --why follows, in a GNU ld map, the chain
of references that brought an archive member into the link. Sizes are of the input sections the
linker kept, before the file alignment of their output section.
"""
import argparse
import collections
import os
import re
import struct
import sys

# libstdc++ objects by what they implement, for the summary of its share (first match wins).
STDCXX_PARTS = [
    ("filesystem", r"^(cow-)?(fs_|ops|dir|path)"),
    ("regex", r"regex"),
    ("iostreams", r"(ios|stream|streambuf|iostream|globals_io|stdio_|basic_file|fstream)"),
    ("locale", r"(locale|facet|codecvt|ctype|numpunct|moneypunct|monetary|time_|messages|collate|c\+\+locale|wlocale)"),
    ("strings", r"(string|snprintf_lite)"),
    ("exceptions and RTTI", r"(eh_|class_type|si_class|vmi_class|tinfo|pbase|pointer_type|fundamental|cxx11-shim|functexcept|stdexcept|system_error|cow-stdexcept|bad_|new_op|del_op|new_handler|vterminate|cp-demangle|guard|atexit|pure)"),
    ("threads", r"(thread|mutex|condition|future|shared_ptr|atomic|chrono)"),
]


def parse_gnu(lines):
    """(output section, object, size) for every kept input section of a GNU ld map."""
    try:
        start = next(i for i, line in enumerate(lines) if line.startswith("Linker script and memory map"))
    except StopIteration:
        return []
    entries = []
    output = None
    pending = None
    for line in lines[start + 1:]:
        if line.startswith("/DISCARD/"):
            break
        match = re.match(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+", line)
        if match and not line.startswith(" "):
            output = match.group(1)
            continue
        match = re.match(r"^(\.\S+)$", line)
        if match:
            output = match.group(1)
            continue
        if output is None:
            continue
        match = re.match(r"^ (\S+)\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if match and not match.group(1).startswith("*"):
            entries.append((output, match.group(4).strip(), int(match.group(3), 16)))
            pending = None
            continue
        match = re.match(r"^ (\S+)$", line)
        if match and not match.group(1).startswith("*"):
            pending = match.group(1)
            continue
        match = re.match(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+(\S.*)$", line)
        if match and pending:
            entries.append((output, match.group(3).strip(), int(match.group(2), 16)))
            pending = None
            continue
        pending = None
    return entries


def parse_lld(lines):
    """The same for lld's map ("Address Size Align Out In Symbol" columns)."""
    entries = []
    output = None
    for line in lines[1:]:
        fields = line.split(None, 3)
        if len(fields) < 4 or not re.match(r"^[0-9a-fA-F]+$", fields[0]):
            continue
        rest = fields[3]
        size = int(fields[1], 16)
        indent = len(line) - len(line.lstrip())
        column = line.find(rest)
        if rest.startswith(".") and " " not in rest.strip() and column < 40:
            output = rest.strip()
        elif output and ":(" in rest:
            obj = rest.rsplit(":(", 1)[0].strip()
            entries.append((output, obj, size))
        del indent
    return entries


ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = ("services", "install", "ui", "app")
# lld's map names an archive member without its archive; these tell the archive from the name.
MEMBER_ARCHIVES = [
    (r"^lib64_libmingwex_a-", "libmingwex.a"),
    (r"^lib64_libmingw32_a-", "libmingw32.a"),
    (r"^lib64_libmsvcrt", "libmsvcrt.a"),
    (r"^libwinpthread_la-", "libpthread.a"),
    (r"^lib[a-z0-9_]+?[sht]\d*\.o$", "import libraries"),
    (r"^(_chkstk_ms|_ctors|emutls|unwind-seh|_[a-z0-9_]+)\.o$", "libgcc.a"),
]


def library_and_member(obj):
    """The archive an input file came from (None for a plain object file) and its own name."""
    match = re.match(r"^(.*?)\((.*)\)$", obj)
    if match:
        return os.path.basename(match.group(1)), match.group(2)
    if "/" in obj or obj.endswith(".res"):
        return None, obj
    if obj.endswith(".cpp.obj"):
        source = obj[: -len(".obj")]
        layer = next((l for l in LAYERS if os.path.exists(os.path.join(ROOT, l, source))), None)
        return (f"libgravelorn_{layer}.a" if layer else None), obj
    for pattern, archive in MEMBER_ARCHIVES:
        if re.search(pattern, obj):
            return archive, obj
    return "libstdc++.a", obj


def pe_sections(exe):
    """(name, raw size, virtual size) of each section header, and the file size."""
    with open(exe, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional
    sections = []
    strings = None
    for i in range(count):
        raw_name, vsize, _, rsize = struct.unpack_from("<8sIII", data, table + 40 * i)
        name = raw_name.rstrip(b"\0").decode(errors="replace")
        sections.append((name, rsize, vsize))
    del strings
    return sections, len(data)


def kb(n):
    return f"{n / 1024:9.1f} KB"


def extraction_chain(lines, member):
    """GNU ld: [(member, taken by, for symbol), ...] back to the object that started the chain."""
    why = {}
    current = None
    for line in lines:
        if line.startswith(("Discarded input sections", "Memory Configuration", "Linker script")):
            break
        if line and not line.startswith(" "):
            current = line.strip()
            continue
        match = re.match(r"^\s+(\S+)\s+\((.*)\)$", line)
        if match and current:
            why.setdefault(current, (match.group(1), match.group(2)))
            current = None
    start = next((m for m in why if m.endswith(f"({member})") or m == member), None)
    chain = []
    while start in why and len(chain) < 50:
        by, symbol = why[start]
        chain.append((start, by, symbol))
        start = by
    return chain


def read_map(path):
    """(output section, object, size) of every kept input section of either linker's map."""
    with open(path, errors="replace") as f:
        lines = f.read().splitlines()
    return parse_lld(lines) if lines and "Address" in lines[0] and "Symbol" in lines[0] else parse_gnu(lines)


def by_library(entries):
    libraries = collections.Counter()
    for _, obj, size in entries:
        library, _ = library_and_member(obj)
        libraries[library or "own objects"] += size
    return libraries


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("map")
    parser.add_argument("--top", type=int, default=25)
    parser.add_argument("--exe", help="the executable (default: the map's name with .exe)")
    parser.add_argument("--why", metavar="MEMBER", help="why an archive member is linked (GNU ld maps)")
    args = parser.parse_args()
    if args.why:
        with open(args.map, errors="replace") as f:
            chain = extraction_chain(f.read().splitlines(), args.why)
        if not chain:
            sys.exit(f"{args.why}: not an archive member this map says was taken")
        for member, by, symbol in chain:
            print(f"{os.path.basename(member)}\n    taken for {symbol}\n    needed by {os.path.basename(by)}")
        return
    entries = read_map(args.map)
    if not entries:
        sys.exit(f"{args.map}: no input sections found")
    exe = args.exe or os.path.splitext(args.map)[0] + ".exe"

    if os.path.exists(exe):
        sections, total = pe_sections(exe)
        print(f"{exe}: {total:,} bytes")
        for name, raw, virtual in sections:
            print(f"  {name:<10} {raw:>10,} bytes in the file   {virtual:>10,} bytes loaded")
        print()

    kept = sum(size for _, _, size in entries)
    by_section = collections.Counter()
    by_object = collections.Counter()
    stdcxx = collections.Counter()
    for output, obj, size in entries:
        by_section[output] += size
        library, member = library_and_member(obj)
        by_object[obj if library is None else f"{library}({member})"] += size
        if library == "libstdc++.a":
            part = next((name for name, pattern in STDCXX_PARTS if re.search(pattern, member)), "other")
            stdcxx[part] += size
    print(f"Input sections kept by the linker: {kept:,} bytes")
    for name, size in by_section.most_common():
        print(f"  {name:<12} {kb(size)}")
    print("\nBy library:")
    for name, size in by_library(entries).most_common(args.top):
        print(f"  {kb(size)}  {100 * size / kept:5.1f}%  {name}")
    if stdcxx:
        print("\nlibstdc++ by part:")
        for name, size in stdcxx.most_common():
            print(f"  {kb(size)}  {name}")
    print(f"\nLargest {args.top} objects:")
    for name, size in by_object.most_common(args.top):
        print(f"  {kb(size)}  {name}")


if __name__ == "__main__":
    main()
