#!/usr/bin/env python3
"""Draws the screens of issues/sample (run from anywhere).

A small canvas of 80 x 24 cells, written out as code page 437 with the
colour escapes the display takes (ESC [ ... m) and CR LF line ends. Rows
never reach column 80, so no line end follows a wrapped row.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "issues", "sample")

FULL, UPPER, LOWER, SHADE1, SHADE2 = 0xDB, 0xDF, 0xDC, 0xB0, 0xB1
H, V, TL, TR, BL, BR = 0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9
# PC colour number to the escape's colour digit.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


class Canvas:
    def __init__(self, rows=24, cols=79):
        self.rows, self.cols = rows, cols
        self.cells = [[(32, 7, 0) for _ in range(cols)] for _ in range(rows)]

    def put(self, x, y, ch, fg=7, bg=0):
        if 1 <= x <= self.cols and 1 <= y <= self.rows:
            self.cells[y - 1][x - 1] = (ch if isinstance(ch, int) else ord(ch), fg, bg)

    def text(self, x, y, s, fg=7, bg=0):
        for i, c in enumerate(s):
            self.put(x + i, y, c, fg, bg)

    def fill(self, x0, y0, x1, y1, ch=32, fg=7, bg=0):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, ch, fg, bg)

    def frame(self, x0, y0, x1, y1, fg=7, bg=0):
        for x in range(x0 + 1, x1):
            self.put(x, y0, H, fg, bg)
            self.put(x, y1, H, fg, bg)
        for y in range(y0 + 1, y1):
            self.put(x0, y, V, fg, bg)
            self.put(x1, y, V, fg, bg)
        self.put(x0, y0, TL, fg, bg)
        self.put(x1, y0, TR, fg, bg)
        self.put(x0, y1, BL, fg, bg)
        self.put(x1, y1, BR, fg, bg)

    def ansi(self):
        out = bytearray()
        cur = None
        for row in self.cells:
            end = len(row)
            while end > 0 and row[end - 1][0] == 32 and row[end - 1][2] == 0:
                end -= 1
            for ch, fg, bg in row[:end]:
                if (fg, bg) != cur:
                    codes = ["0"] + (["1"] if fg > 7 else []) + ["3%d" % PC_TO_ANSI[fg & 7]]
                    if bg:
                        codes.append("4%d" % PC_TO_ANSI[bg & 7])
                    out += b"\x1b[" + ";".join(codes).encode() + b"m"
                    cur = (fg, bg)
                out.append(ch)
            out += b"\r\n"
        return bytes(out)


FONT = {
    "S": [" ####", "#    ", " ### ", "    #", "#### "],
    "A": [" ### ", "#   #", "#####", "#   #", "#   #"],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #"],
    "P": ["#### ", "#   #", "#### ", "#    ", "#    "],
    "L": ["#    ", "#    ", "#    ", "#    ", "#####"],
    "E": ["#####", "#    ", "#### ", "#    ", "#####"],
}


def big(c, x, y, word, colours):
    for i, letter in enumerate(word):
        for r, line in enumerate(FONT[letter]):
            for k, p in enumerate(line):
                if p != "#":
                    continue
                c.put(x + i * 7 + k, y + r, FULL, colours[r], 0)
                # A shade below and to the right, where the letter leaves room.
                if line[k + 1:k + 2] != "#":
                    c.put(x + i * 7 + k + 1, y + r + 1, SHADE1, 8, 0)


def title_bar(c, text):
    c.fill(1, 1, 79, 1, 32, 0, 3)
    c.text(3, 1, "vesk", 15, 3)
    c.text(8, 1, "::", 0, 3)
    c.text(11, 1, text, 15, 3)
    c.text(62, 1, "sample issue", 0, 3)
    for x in range(1, 80):
        c.put(x, 2, UPPER, 3, 0)


def logo():
    c = Canvas()
    big(c, 20, 6, "SAMPLE", [11, 11, 3, 3, 1])
    for x in range(16, 66):
        c.put(x, 13, LOWER, 1, 0)
    c.text(25, 15, "a small issue to copy and change", 7)
    c.text(29, 17, "screens ", 8)
    c.text(37, 17, "texts ", 8)
    c.text(43, 17, "a track", 8)
    c.text(27, 22, "press a key, or wait a moment", 8)
    return c.ansi()


def logo_ascii():
    lines = ["", "", "", "", "",
             "                    ####  ###  #   # ####  #     #####",
             "                   #     #   # ## ## #   # #     #",
             "                    ###  ##### # # # ####  #     ####",
             "                       # #   # #   # #     #     #",
             "                   ####  #   # #   # #     ##### #####",
             "",
             "               --------------------------------------------------",
             "",
             "                        a small issue to copy and change",
             ""]
    return "\n".join(lines).encode() + b"\n"


def menu():
    c = Canvas()
    title_bar(c, "main menu")
    c.text(4, 5, "This is the sample issue.", 15)
    c.text(4, 7, "Everything you see comes from one", 7)
    c.text(4, 8, "folder: issues/sample. Its file", 7)
    c.text(4, 9, "issue.toml names each screen, text", 7)
    c.text(4, 10, "and track, and where the menus go.", 7)
    c.text(4, 12, "Copy the folder, change what is in", 7)
    c.text(4, 13, "it, and you have the next issue.", 7)
    c.text(4, 16, "t", 11)
    c.text(6, 16, "tracks", 8)
    c.text(14, 16, "p", 11)
    c.text(16, 16, "music on/off", 8)
    c.text(4, 17, "h", 11)
    c.text(6, 17, "help", 8)
    c.text(14, 17, "x", 11)
    c.text(16, 17, "leave", 8)
    c.frame(50, 8, 72, 14, 3)
    c.text(52, 8, " menu ", 11)
    c.fill(51, 9, 71, 13, SHADE1, 1, 0)
    c.fill(52, 10, 70, 12, 32, 7, 0)
    for x in range(51, 74):
        c.put(x, 15, UPPER, 8, 0)
    c.put(73, 9, LOWER, 8, 0)
    c.fill(73, 10, 73, 14, FULL, 8, 0)
    c.text(3, 23, "arrows move, enter opens, esc leaves", 8)
    return c.ansi()


def shelf(name, blurb):
    c = Canvas()
    title_bar(c, name)
    for i, line in enumerate(blurb):
        c.text(6, 5 + i, line, 7 if i else 15)
    c.frame(16, 12, 63, 19, 2)
    c.text(18, 12, " " + name + " ", 10)
    c.fill(17, 13, 62, 18, SHADE1, 2, 0)
    c.fill(17, 14, 62, 17, 32, 7, 0)
    for x in range(17, 65):
        c.put(x, 20, UPPER, 8, 0)
    c.fill(64, 13, 64, 19, FULL, 8, 0)
    c.text(3, 23, "enter opens, esc on the last entry goes back", 8)
    return c.ansi()


def header():
    c = Canvas()
    title_bar(c, "reading")
    c.text(3, 3, "title", 3)
    c.text(12, 3, "!", 15)
    c.text(3, 4, "by", 3)
    c.text(12, 4, "!", 7)
    c.text(3, 5, "filed", 3)
    c.text(12, 5, "!", 8)
    for x in range(1, 80):
        c.put(x, 6, H, 8, 0)
    c.put(1, 7, "!", 7)
    c.put(79, 22, "!", 7)
    for x in range(1, 80):
        c.put(x, 23, H, 8, 0)
    c.text(3, 24, "arrows and page keys scroll, tab or esc goes back, F1 help", 8)
    return c.ansi()


def help_screen():
    c = Canvas()
    title_bar(c, "help")
    keys = [("in every menu", None),
            ("t or m", "the track menu"), ("p", "music off, and on again"),
            ("a", "plain ASCII art, and back"), ("- and +", "draw the art slower or faster"),
            ("h", "this screen"), ("x", "leave the issue"),
            ("", None),
            ("while reading", None),
            ("arrows, page keys", "scroll"), ("ctrl+f", "find a word"),
            ("ctrl+s", "save the text to a file"), ("F1", "the viewer's own help"),
            ("tab, enter, esc", "back to the menu")]
    for i, (k, what) in enumerate(keys):
        if what is None:
            c.text(6, 5 + i, k, 11)
        else:
            c.text(8, 5 + i, k, 15)
            c.text(28, 5 + i, what, 7)
    c.text(6, 22, "press a key", 8)
    return c.ansi()


def track_box():
    """Nine rows, drawn over the current screen from its top-left cell."""
    c = Canvas(rows=9, cols=56)
    c.fill(1, 1, 55, 8, 32, 7, 1)
    c.frame(1, 1, 55, 8, 11, 1)
    c.text(4, 1, " tracks ", 15, 1)
    for x in range(2, 57):
        c.put(x, 9, UPPER, 8, 0)
    c.fill(56, 2, 56, 8, FULL, 8, 0)
    return c.ansi()


def main():
    out = os.path.normpath(OUT)
    screens = {
        "logo.ans": logo(), "logo_asc.asc": logo_ascii(), "menu.ans": menu(),
        "articles.ans": shelf("articles", ["Two articles.", "Each opens under the reading header,",
                                           "which marks where its title and text go."]),
        "tutorials.ans": shelf("tutorials", ["One tutorial.", "A content menu can hold as many",
                                             "entries as you like; the list scrolls."]),
        "header.ans": header(), "help.ans": help_screen(), "box.ans": track_box(),
    }
    for name, data in screens.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (os.path.join(out, name), len(data)))


if __name__ == "__main__":
    main()
