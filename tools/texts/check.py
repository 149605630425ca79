#!/usr/bin/env python3
"""Quick check of an issue's texts while writing (issues/01 unless folders
or files are named): the format rules of tests/content_texts (LF only, no
tab, colour codes |00-|15 only, no UTF-8, each line no wider than its
window shows, colour codes taking no column) and the lines that end short:
a line of a paragraph that ends more than 8 columns short of its window
although the next line's first word would have fitted after it. Prints
problems, each file's size and its count of short lines.

The columns a text's window shows: a page's window as issue.toml gives it,
less the scroll bar; a text behind a menu opens in the window its header
marks (HEADER_COLUMNS, measured with vesk --check)."""
import re
import sys
import tomllib
from pathlib import Path

CODE = re.compile(rb"\|(0[0-9]|1[0-5])")
# Columns shown by the window each article header marks (the bar taken off).
HEADER_COLUMNS = {"article_hdr": 78, "header": 78}
SLACK = 8  # a line may end this many columns short of its window

ITEM = re.compile(rb"^( *)([*o-]|[0-9]+[.)])( +)")
RULE = re.compile(rb"^[-=\xc4\xcd]{3,}$")
LABEL = re.compile(rb"^\|(0[0-9]|1[0-5])[^ |]+:\|(0[0-9]|1[0-5])")  # "|14dravik:|07 ..."


def plain(line):
    return CODE.sub(b"", line).rstrip()


def windows(folder):
    """Columns shown, by text name, for every text the manifest opens."""
    manifest = tomllib.loads((folder / "issue.toml").read_text())
    shown = {}
    for page in manifest.get("pages", {}).values():
        shown[page["text"]] = page["window"]["width"] - 1
    for menu in manifest.get("menus", {}).values():
        for entry in menu.get("entries", []):
            shown[entry["file"]] = HEADER_COLUMNS[menu["header"]]
    return shown


def hang(line):
    """Where the text of a list item starts, for its continuation lines."""
    m = ITEM.match(line)
    return len(m.group(0)) if m else None


def short_lines(lines, room):
    """Line numbers (1-based) of the lines that end short: a prose line
    followed by one of the same paragraph, or a list item's line followed
    by its continuation, whose first word would have fitted after it."""
    found = []
    hanging = None  # the indent of the item the line belongs to
    # The title, the byline under it and the lines above rules are
    # headings (the viewer's contents list finds the same): lines of their
    # own, and so is an interview's speaker label.
    heading = [n == 0 or (n < 4 and plain(lines[n]).startswith(b"by "))
               or (n + 1 < len(lines) and RULE.match(plain(lines[n + 1])) is not None)
               for n in range(len(lines))]
    for n, (a, b) in enumerate(zip(lines, lines[1:]), 1):
        pa, pb = plain(a), plain(b)
        if not pa:
            hanging = None
            continue
        if heading[n - 1] or heading[n]:
            continue
        if hang(pa) is not None:
            hanging = hang(pa)
        elif not pa.startswith(b" "):
            hanging = None
        if not pb or RULE.match(pb) or RULE.match(pa) or LABEL.match(b):
            continue
        if hanging is not None:
            same = pb.startswith(b" " * hanging) and not pb[hanging:].startswith(b" ")
        else:
            same = not pa.startswith(b" ") and not pb.startswith(b" ") and hang(pb) is None
        if not same:
            continue
        word = pb.split()[0]
        if room - len(pa) > SLACK and len(pa) + 1 + len(word) <= room:
            found.append((n, room - len(pa), word))
    return found


def check(path, room):
    data = path.read_bytes()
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
    lines = data.split(b"\n")[:-1]
    for n, line in enumerate(lines, 1):
        if b"|" in CODE.sub(b"", line):
            probs.append(f"{n}: stray '|'")
        if len(CODE.sub(b"", line)) > room:
            probs.append(f"{n}: {len(CODE.sub(b'', line))} columns, the window shows {room}")
        if any(c < 32 or c == 127 for c in line):
            probs.append(f"{n}: control byte")
    short = short_lines(lines, room)
    for n, gap, word in short:
        probs.append(f"{n}: ends {gap} columns short, '{word.decode('latin-1')}' fits")
    print(f"{path.name:16} {len(data):6} bytes  {room} columns  {len(short):3} short"
          f"  {'ok' if not probs else ''}")
    for p in probs:
        print("    " + p)
    return len(probs)


def main(args):
    root = Path(__file__).resolve().parents[2] / "issues"
    targets = [Path(a) for a in args] or [root / "01"]
    bad = 0
    for t in targets:
        folder = t if t.is_dir() else t.parent
        shown = windows(folder)
        files = sorted(folder / f"{name}.txt" for name in shown) if t.is_dir() else [t]
        for f in files:
            bad += check(f, shown[f.stem])
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
