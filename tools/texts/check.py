#!/usr/bin/env python3
"""Quick check of issues/01/*.txt while writing: the same format rules as
tests/content_texts (LF only, no tab, colour codes |00-|15 only, lines of at
most 78 bytes with the colour codes counted, because the reader cuts a line
before it interprets the codes; no UTF-8), and prose lines that end more
than 8 columns short of the 78 of a window where the next line's first
word would have fitted. Prints problems and each file's size."""
import re
import sys
from pathlib import Path

CODE = re.compile(rb"\|(0[0-9]|1[0-5])")
root = Path(__file__).resolve().parents[2] / "issues" / "01"
files = [Path(a) for a in sys.argv[1:]] or sorted(
    p for p in root.glob("*.txt") if p.name != "CMakeLists.txt")
bad = 0
for f in files:
    data = f.read_bytes()
    probs = []
    try:
        data.decode("ascii")
    except UnicodeDecodeError:
        try:
            data.decode("utf-8")
            probs.append("decodes as UTF-8 with multi-byte sequences")
        except UnicodeDecodeError:
            pass
    if not data.endswith(b"\n"):
        probs.append("no final LF")
    for n, line in enumerate(data.split(b"\n")[:-1], 1):
        plain = CODE.sub(b"", line)
        if b"|" in plain:
            probs.append(f"{n}: stray '|'")
        if len(line) > 78:
            probs.append(f"{n}: length {len(line)} with colour codes")
        if any(c < 32 or c == 127 for c in line):
            probs.append(f"{n}: control byte")
    lines = data.split(b"\n")[:-1]
    for n, (line, nxt) in enumerate(zip(lines, lines[1:]), 1):
        words = CODE.sub(b"", nxt).split()
        shown = len(CODE.sub(b"", line).rstrip())
        prose = lambda l: CODE.sub(b"", l)[:1].isalpha()
        if prose(line) and prose(nxt) and 40 <= shown < 70 and shown + 1 + len(words[0]) <= 78:
            probs.append(f"{n}: ends {78 - shown} columns short, '{words[0].decode('latin-1')}' fits")
    bad += len(probs)
    print(f"{f.name:16} {len(data):6} bytes  {'ok' if not probs else ''}")
    for p in probs:
        print("    " + p)
sys.exit(1 if bad else 0)
