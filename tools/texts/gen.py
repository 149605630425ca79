#!/usr/bin/env python3
"""Builds issues/01/<name>.txt from tools/texts/src/<name>.src.

A source line "@@include <path>" is replaced by the lines of that file
(relative to tools/texts/samples/), each shown in green and indented by two
blanks, so the code printed in a tutorial is the code that was tested.
A line starting with "~" is a paragraph: it is wrapped by the columns it
shows (colour codes take none) to at most 78, and a colour that is still
on at a break is repeated at the start of the next line. Everything else is
copied as it stands. Sources are ASCII or CP437 bytes.

The reader cuts every line to the width of its text window (78 columns in
an article, whose last column is the scroll bar) before it interprets the
colour codes, so a line's limit is on its raw length: the build stops when
any line of a text is longer than 78 bytes, codes counted, and a paragraph
line also breaks early where its codes would take it past that."""
import re
import sys
from pathlib import Path

CODE = re.compile(rb"\|(0[0-9]|1[0-5])")
WIDTH = 78  # wrap width of paragraphs, visible columns
LIMIT = 78  # longest line the reader shows whole, raw bytes


def visible(line):
    return len(CODE.sub(b"", line))


def wrap(text):
    lines, cur, colour = [], b"", b"07"
    start = colour
    for word in text.split():
        cand = cur + b" " + word if cur else word
        lead = b"" if start == b"07" else b"|" + start
        if cur and (visible(cand) > WIDTH or len(lead + cand) > LIMIT):
            lines.append(lead + cur)
            start = colour
            cur = word
        else:
            cur = cand
        for m in CODE.finditer(word):
            colour = m.group(1)
    if cur:
        lines.append((b"" if start == b"07" else b"|" + start) + cur)
    return lines

here = Path(__file__).resolve().parent
res = here.parents[1] / "issues" / "01"


def build(name):
    out = []
    for line in (here / "src" / f"{name}.src").read_bytes().split(b"\n"):
        if line.startswith(b"~"):
            out.extend(wrap(line[1:]))
        elif line.startswith(b"@@include "):
            path = here / "samples" / line[10:].decode().strip()
            for code in path.read_bytes().rstrip(b"\n").split(b"\n"):
                out.append((b"|10  " + code).rstrip() if code else b"")
        else:
            out.append(line.rstrip())
    while out and out[-1] == b"":
        out.pop()
    long = [n for n, line in enumerate(out, 1) if len(line) > LIMIT]
    if long:
        sys.exit(f"{name}: lines longer than {LIMIT} bytes: "
                 + ", ".join(map(str, long)))
    (res / f"{name}.txt").write_bytes(b"\n".join(out) + b"\n")


for n in sys.argv[1:] or [p.stem for p in (here / "src").glob("*.src")]:
    build(n)
