#!/usr/bin/env python3
"""What a WebAssembly module holds, from the map wasm-ld writes with
-Wl,--Map=FILE: the size of each section, of each library or object file,
and the largest functions and data.

    scripts/wasm-size-listing.py MAP [--top N]

The map lists every function and data segment that went into the module
with its size before any later optimisation (wasm-opt); it shows where the
bytes come from, not the final file's exact split.
"""
import argparse
import collections
import re
import sys

# "Addr Off Size Out In Symbol": hexadecimal numbers, then the name, indented
# by how deep it lies (an output section, an input piece, its symbol).
LINE = re.compile(r"^\s*([-0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)( +)(\S.*)$")
PIECE = re.compile(r"^(.*?):\((.*)\)$")


def origin(path):
    """The library (archive) or object file a piece comes from, shortened."""
    archive = re.match(r"^(.*\.a)\((.*)\)$", path)
    name = archive.group(1) if archive else path
    return name.split("/")[-1] if "/usr/" in name else name


def read_map(lines):
    sections = []  # (name, size)
    pieces = []  # (section, origin, object, symbol, size)
    section = None
    last = None
    for line in lines:
        match = LINE.match(line)
        if not match:
            continue
        size = int(match.group(3), 16)
        indent = len(match.group(4))
        text = match.group(5)
        piece = PIECE.match(text)
        if piece and indent < 12:
            path = piece.group(1)
            obj = re.sub(r"^.*\((.*)\)$", r"\1", path)
            last = [section, origin(path), obj, piece.group(2), size]
            pieces.append(last)
        elif indent >= 12 and last is not None and not piece:
            last[3] = text  # the demangled name follows its piece
        elif indent <= 2 and not text.startswith("<") and not text.startswith("."):
            section = text
            sections.append((text, size))
            last = None
    return sections, pieces


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("map")
    parser.add_argument("--top", type=int, default=40)
    args = parser.parse_args()
    with open(args.map, encoding="utf-8", errors="replace") as f:
        sections, pieces = read_map(f)

    print("Sections")
    for name, size in sections:
        print(f"{size:>10,}  {name}")

    for kind in ("CODE", "DATA"):
        chosen = [p for p in pieces if p[0] == kind]
        by_origin = collections.Counter()
        for p in chosen:
            by_origin[p[1]] += p[4]
        print(f"\n{kind} by library or object file")
        for name, size in by_origin.most_common():
            print(f"{size:>10,}  {name}")
        by_object = collections.Counter()
        for p in chosen:
            by_object[f"{p[1]}: {p[2]}"] += p[4]
        print(f"\n{kind} by object file, largest {args.top}")
        for name, size in by_object.most_common(args.top):
            print(f"{size:>10,}  {name}")
        print(f"\n{kind}: largest {args.top} pieces")
        for p in sorted(chosen, key=lambda p: -p[4])[: args.top]:
            print(f"{p[4]:>10,}  {p[3][:110]}  [{p[2]}]")


if __name__ == "__main__":
    sys.exit(main())
