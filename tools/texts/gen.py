#!/usr/bin/env python3
"""Builds issues/01/<name>.txt from tools/texts/src/<name>.src.

A source line "@@include <path>" is replaced by the lines of that file
(relative to tools/texts/samples/), each shown in green and indented by two
blanks, so the code printed in a tutorial is the code that was tested.
A line starting with "~" is a paragraph: it is wrapped to the columns its
text's window shows (colour codes take none; the windows are read from
issue.toml as check.py reads them), and a colour that is still on at a
break is repeated at the start of the next line, since every row of the
reader starts in the text's own colour. A paragraph that starts with
blanks is a list item: its lines after the first hang under the text that
follows the blanks and the item's mark ("*", "-", "o", "1." or "1)").
Everything else is copied as it stands. Sources are ASCII or CP437 bytes;
the build stops when a line is wider than its window."""
import re
import sys
from pathlib import Path

from check import CODE, ITEM, windows


def visible(line):
    return len(CODE.sub(b"", line))


def split_head(text):
    """The raw start of a paragraph up to its first word (its colour codes,
    and an item's blanks and mark), and the columns that start takes."""
    shown = CODE.sub(b"", text)
    m = ITEM.match(shown) or re.match(rb" *", shown)
    hang = len(m.group(0))
    i = columns = 0
    while i < len(text):
        code = CODE.match(text, i)
        if code:
            i = code.end()
        elif columns < hang:
            i += 1
            columns += 1
        else:
            break
    return text[:i], hang


def wrap(text, width):
    head, hang = split_head(text)
    colour = b"07"
    for m in CODE.finditer(head):
        colour = m.group(1)
    lines, cur, used, empty = [], head, hang, True
    for word in text[len(head):].split():
        w = visible(word)
        if not empty and used + 1 + w > width:
            lines.append(cur)
            cur = b" " * hang + (b"" if colour == b"07" else b"|" + colour) + word
            used = hang + w
        else:
            cur += word if empty else b" " + word
            used += w if empty else 1 + w
        empty = False
        for m in CODE.finditer(word):
            colour = m.group(1)
    lines.append(cur)
    return lines


here = Path(__file__).resolve().parent
res = here.parents[1] / "issues" / "01"
shown = windows(res)


def build(name):
    width = shown[name]
    out = []
    for line in (here / "src" / f"{name}.src").read_bytes().split(b"\n"):
        if line.startswith(b"~"):
            out.extend(wrap(line[1:], width))
        elif line.startswith(b"@@include "):
            path = here / "samples" / line[10:].decode().strip()
            for code in path.read_bytes().rstrip(b"\n").split(b"\n"):
                out.append((b"|10  " + code).rstrip() if code else b"")
        else:
            out.append(line.rstrip())
    while out and out[-1] == b"":
        out.pop()
    wide = [n for n, line in enumerate(out, 1) if visible(line) > width]
    if wide:
        sys.exit(f"{name}: lines wider than the {width} columns of the window: "
                 + ", ".join(map(str, wide)))
    (res / f"{name}.txt").write_bytes(b"\n".join(out) + b"\n")


for n in sys.argv[1:] or [p.stem for p in (here / "src").glob("*.src")]:
    build(n)
