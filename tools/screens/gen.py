#!/usr/bin/env python3
"""Generates the magazine's art screens into issues/01/.

Run from anywhere:  python3 tools/screens/gen.py [--png DIR]
The output is committed; the build never runs this script.  The ANSI
screens are drawn in ansi_screens.py, the plain-ASCII ones here.  For each
ANSI screen it prints the colours and colour pairs it shows and the figures
of figures.py (BELOW marks a screen that misses one).  With --png every
screen is also rendered with ansilove (when installed) to DIR/<name>.png,
a quick look at the bare art; the pictures in docs/ are screenshots of the
program itself, made by shots.sh."""

import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artlib import (Canvas, COLS, SCREENS, screen, in_box, encode_ans,
                    encode_asc, measure)
from fonts import ASC6, ASC4, ASC_MARK
from ansi_screens import MENU_CONTENTS, rain_drops, ARTIST
from figures import figures, grid_of, TILES_MIN, RUNS_MAX

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
RES = os.path.join(ROOT, 'issues', '01')
DATE = '20261222'
AUTHOR = ARTIST

# SAUCE titles of the ANSI screens.
TITLES = {
    'logo': 'vesk logo: dusk over the grid',
    'menu': 'vesk main menu: planet in a nebula',
    'tutors': 'vesk tutorials: circuit board',
    'articles': 'vesk articles: rain of light',
    'about': 'vesk about: by the sea',
    'edit': 'vesk editorial: pencil',
    'article_hdr': 'vesk article header: steel plate',
    'help': 'vesk help: keycaps',
}

# The header's field markers, which the program looks for and blanks.
MARKERS = {'article_hdr': {(30, 2), (30, 3), (30, 4), (1, 7), (79, 22)}}

# Screens drawn over the previous screen without a clear (a transition may
# leave column 80 of the screen before them standing): they write every cell.
PAINTED = {'menu', 'menu_asc', 'tutors', 'tutors_asc', 'articles',
           'articles_asc'}

# ------------------------------------------------------------ ascii art --

class Sheet:
    """A plain-text screen: rows of 80 characters."""

    def __init__(self, rows=25):
        self.rows = [[' '] * COLS for _ in range(rows)]

    def text(self, x, y, s):
        assert 1 <= y <= len(self.rows), (y, s)
        assert 1 <= x and x + len(s) - 1 <= COLS, (x, y, s)
        for i, c in enumerate(s):
            self.rows[y - 1][x + i - 1] = c

    def block(self, x, y, lines, transparent=None):
        for j, line in enumerate(lines):
            for i, c in enumerate(line):
                if c != transparent:
                    self.text(x + i, y + j, c)

    def ctext(self, y, s):
        self.text(1 + (COLS - len(s)) // 2, y, s)

    def lines(self):
        return [''.join(r) for r in self.rows]


# The name, hand drawn: '~' is the fill, shaded by row.
ASC_BIG = {
    'v': [".____.      .____.",
          "|~~~~|      |~~~~|",
          "|~~~~|      |~~~~|",
          "|~~~~|      |~~~~|",
          " \\~~~~\\    /~~~~/",
          "  \\~~~~\\__/~~~~/",
          "   \\~~~~~~~~~~/",
          "    \\________/"],
    'e': [".____________.",
          "|~~~~~~~~~~~~|",
          "|~~~~.-------'",
          "|~~~~|___",
          "|~~~~.___|",
          "|~~~~|",
          "|~~~~'-------.",
          "|____________|"],
    's': [".____________.",
          "|~~~~~~~~~~~~|",
          "|~~~~.-------'",
          "|~~~~'-------.",
          "'-------.~~~~|",
          ".-------'~~~~|",
          "|~~~~~~~~~~~~|",
          "|____________|"],
    'k': [".____.   .____.",
          "|~~~~|  /~~~~/",
          "|~~~~| /~~~~/",
          "|~~~~|/~~~~/",
          "|~~~~~~~~~<",
          "|~~~~|\\~~~~\\",
          "|~~~~| \\~~~~\\",
          "|____|  \\____\\"],
}

ASC_SMALL = {
    'v': [".__.    .__.",
          "|~~|    |~~|",
          "|~~|    |~~|",
          " \\~~\\  /~~/",
          "  \\~~\\/~~/",
          "   \\____/"],
    'e': ["._______.",
          "|~~.____|",
          "|~~|__",
          "|~~.__|",
          "|~~|____.",
          "|_______|"],
    's': ["._______.",
          "|~~.____|",
          "|~~'____.",
          "|____.~~|",
          ".____|~~|",
          "|_______|"],
    'k': [".__.  .__.",
          "|~~| /~~/",
          "|~~|/~~/",
          "|~~~~~<",
          "|~~|\\~~\\",
          "|__| \\__\\"],
}


def asc_word(sheet, x, y, word, font, fills, gap=2):
    for c in word:
        g = font[c]
        for j, line in enumerate(g):
            f = fills[min(j, len(fills) - 1)]
            sheet.block(x, y + j, [line.replace('~', f)], transparent=' ')
        x += max(len(l) for l in g) + gap
    return x - gap


def asc_rule(sheet, y, x1, x2, ends='.', body='-'):
    sheet.text(x1, y, ends + body * (x2 - x1 - 1) + ends)


def asc_grid(sheet, y1, y2, vx, spread, rows):
    """A floor of lines running to a vanishing point at (vx, y1 - 1): fan
    lines of '/', '|' and the backslash, cross rows of '_' on the given
    rows; column 80 stays clear, so the last row never wraps."""
    for y in rows:
        sheet.text(1, y, '_' * (COLS - 1))
    for y in range(y1, y2 + 1):
        d = y - y1 + 1
        for k in range(-4, 5):
            x = int(round(vx + k * spread * d / float(y2 - y1 + 1)))
            if 1 <= x < COLS:
                sheet.text(x, y, '/' if k < 0 else '\\' if k > 0 else '|')


@screen('logo_asc')
def logo_asc():
    s = Sheet(20)
    asc_rule(s, 1, 2, 79, '.', '_')
    s.text(58, 2, 'issue 01 . dec 2026')
    asc_word(s, 8, 3, 'vesk', ASC_BIG, [' ', ' ', '.', '.', ':', ':', ':'])
    # the sun going down behind the hills, cut by bands of haze
    asc_rule(s, 15, 1, 79, '_', '_')
    for y, row in ((12, "_.-'''''''''-._"),
                   (13, ".' ::::::::::::: '."),
                   (14, "/ =================== \\"),
                   (15, "|:.......................:|")):
        s.ctext(y, row)
    s.block(1, 12, [
        "         /\\                                                      /\\",
        "    /\\  /  \\                                                /\\/\\/  \\",
        "   /  \\/    \\                                              /        \\/\\",
        "__/          \\                                            /            \\_"],
        transparent=' ')
    asc_grid(s, 16, 20, 40, 18, [17, 20])
    for y, text in ((18, 'e l e c t r o n i c   m a g a z i n e'),
                    (19, 'art  .  texts  .  tunes  .  code')):
        s.ctext(y, '  ' + text + '  ')
    return s.lines()


def asc_stars(sheet, seed, count, area, away=()):
    # Stars, '.' for most, '*' and '+' for a few, on blank places with
    # blanks all round them and outside the boxes (x1, y1, x2, y2) of away.
    rnd = random.Random(seed)
    x1, y1, x2, y2 = area
    for _ in range(count):
        x, y = rnd.randint(x1, x2), rnd.randint(y1, y2)
        if any(a <= x <= c and b <= y <= d for a, b, c, d in away):
            continue
        if all(sheet.rows[yy - 1][xx - 1] == ' '
               for yy in range(max(1, y - 1), min(len(sheet.rows), y + 1) + 1)
               for xx in range(max(1, x - 1), min(COLS, x + 1) + 1)):
            sheet.text(x, y, rnd.choice('.....*+'))


@screen('menu_asc')
def menu_asc():
    s = Sheet()
    asc_word(s, 3, 2, 'vesk', ASC_SMALL, [' ', '.', ':', ':', ':'], gap=2)
    # a ringed planet over the menu
    s.block(55, 1, [
        "          .-'''-.",
        "     __.-' .::. '-.__",
        "   ('__/  ::::::  \\__')",
        "       \\   '::'   /",
        "        '-._____.-'"], transparent=' ')
    s.text(3, 10, 'e l e c t r o n i c   m a g a z i n e')
    s.text(42, 10, 'issue 01')
    asc_rule(s, 11, 2, 49, "'", '-')
    y = 14
    for label, text in MENU_CONTENTS:
        if label:
            s.text(2, y, 'o ' + label)
        s.text(15, y, text)
        y += 1
    asc_frame(s, 52, 9, 70, 17, 'main menu')
    s.text(52, 21, 'arrows move    h help')
    s.text(52, 22, 'enter opens    x exit')
    x = 16
    for k, what in (('t', 'tracks'), ('p', 'music'), ('a', 'art'),
                    ('- +', 'speed')):
        s.text(x, 24, '[' + k + '] ' + what)
        x += len(k) + len(what) + 6
    asc_stars(s, 9, 60, (1, 1, 79, 25), away=[(50, 8, 72, 19)])
    return s.lines()


def asc_frame(sheet, x1, y1, x2, y2, title=None, shadow=True):
    """A frame drawn just outside the cells x1..x2, y1..y2, with a title
    tab on its top edge and a ':' shadow to the lower right."""
    left, right, top, bot = x1 - 1, x2 + 1, y1 - 1, y2 + 1
    sheet.text(left, top, '.' + '-' * (right - left - 1) + '.')
    sheet.text(left, bot, '`' + '-' * (right - left - 1) + "'")
    for y in range(top + 1, bot):
        sheet.text(left, y, '|')
        sheet.text(right, y, '|')
    if title:
        sheet.text(left + 2, top, ':[ ' + title + ' ]:')
    if shadow:
        for y in range(top + 1, bot + 1):
            sheet.text(right + 1, y, ':')
        sheet.text(left + 1, bot + 1, ':' * (right - left + 1))


def asc_font_word(sheet, x, y, word, font, fills, gap=1):
    """A word in one of the hand-drawn ASCII fonts; '~' takes the fill of
    its row."""
    for c in word:
        g = font[c]
        for j, line in enumerate(g):
            f = fills[min(j, len(fills) - 1)]
            sheet.block(x, y + j, [line.replace('~', f)], transparent=' ')
        x += max(len(l) for l in g) + gap
    return x - gap


def asc_font_width(word, font, gap=1):
    return sum(max(len(l) for l in font[c]) for c in word) + gap * (len(word) - 1)


def list_heading(s, word, tag):
    # The list screens' heading on rows 2-7, its tag on row 9.
    asc_font_word(s, 3, 2, word, ASC6, [':', ':', ':', ':', '.', '.'])
    s.text(3, 9, '.: ' + tag + ' :.')


def asc_metal_frame(sheet, x1, y1, x2, y2, rivets=(), gap=None):
    """The ANSI screens' metal frame in plain characters round the cells
    x1..x2, y1..y2: its top rail (row y1 - 2) and left rails, turned to the
    light, in '=' and a double '|', the bottom rail (row y2 + 1) and the
    right rail in '-' and a single '|' with ':' for the shade beyond it;
    rivets are 'o' on the rails, gap (x1, x2) a stretch of the bottom rail
    left open for a text."""
    left, right, top, bot = x1 - 2, x2 + 2, y1 - 2, y2 + 1
    sheet.text(left, top, '.' + '=' * (right - left - 1) + '.')
    sheet.text(left, bot, "'" + '-' * (right - left - 1) + "'")
    for y in range(top + 1, bot):
        sheet.text(left, y, '||')
        sheet.text(right - 1, y, '|:')
    if gap:
        sheet.text(gap[0], bot, ' ' * (gap[1] - gap[0] + 1))
    for x, y in rivets:
        sheet.text(x, y, 'o')


def asc_wire(sheet, points):
    """A trace along the corners given (x, y): '-' and '|' on the runs,
    '+' at the bends, 'o' for the pad at its end."""
    cells = [points[0]]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = (bx > ax) - (bx < ax), (by > ay) - (by < ay)
        x, y = ax, ay
        while (x, y) != (bx, by):
            x, y = x + dx, y + dy
            cells.append((x, y))
    for i, (x, y) in enumerate(cells):
        if i == len(cells) - 1:
            g = 'o'
        elif 0 < i and cells[i - 1][0] != cells[i + 1][0] and \
                cells[i - 1][1] != cells[i + 1][1]:
            g = '+'
        else:
            nx, ny = cells[i + 1]
            g = '-' if ny == y else '|'
        sheet.text(x, y, g)


@screen('tutors_asc')
def tutors_asc():
    # the board of the ANSI screen in plain characters: the same parts in
    # the same places, wired to the frame round the list
    s = Sheet()
    list_heading(s, 'tutorials', 'learn . code . hack')
    s.block(66, 8, [".-v-v-v-v-v-.",
                    "|o          |",
                    "|  vesk     |",
                    "|  issue 01 |",
                    "'-^-^-^-^-^-'"])
    s.text(78, 1, '()')
    s.text(63, 9, 'u1')
    asc_metal_frame(s, 17, 13, 62, 21,
                    rivets=[(16, 11), (27, 11), (40, 11), (53, 11),
                            (63, 11), (16, 22), (40, 22), (63, 22)])
    s.text(18, 12, '[ pick a tutorial ]')
    s.text(58, 12, 'ooo')
    # c1: a can capacitor; r1, r2: resistors; d1: a light; y1: a crystal
    s.block(3, 11, [".-.", "|+|", "| |", "'-'"])
    s.text(9, 12, 'c1')
    s.text(3, 16, 'r1')
    s.text(2, 17, '--[|||]--')
    s.block(4, 19, [" _ ", "(o)", "/ \\"])
    s.text(10, 21, 'd1')
    s.text(67, 16, '(======)')
    s.text(76, 16, 'y1')
    s.block(75, 18, [".-.", "|-|", "| |", "'-'"])
    s.text(71, 19, 'c2')
    s.text(70, 22, 'r2')
    s.text(66, 23, '--[|||]--')
    s.text(2, 24, '()')
    for pts in ([(6, 15), (6, 16), (10, 16), (10, 14), (14, 14)],
                [(13, 17), (14, 17)],
                [(1, 17), (1, 20)],
                [(7, 22), (7, 23), (14, 23)],
                [(68, 13), (68, 14), (65, 14)],
                [(74, 13), (74, 14), (79, 14), (79, 19)],
                [(66, 16), (65, 16)],
                [(70, 17), (70, 18), (65, 18)],
                [(76, 22), (76, 23), (75, 23)]):
        asc_wire(s, pts)
    s.ctext(24, '[bgn] beginner   [avg] average   [adv] advanced')
    s.text(COLS - len(ASC_TAG) - 1, 25, ASC_TAG)
    return s.lines()


def asc_rain(sheet, area, keep):
    """The ANSI screen's rain in plain characters: in every second or third
    column a drop with a '|' head and a trail fading through ':' to '.',
    the heads in the same golden-section rhythm."""
    for x, y, i, n, _ in rain_drops(area, keep):
        sheet.text(x, y, '|' if i < 2 else ':' if i < n * 0.6 else '.')


@screen('articles_asc')
def articles_asc():
    s = Sheet()
    case = in_box(14, 11, 65, 23)
    keep = lambda x, y: (case(x, y) or (x <= 58 and y <= 9) or
                         (60 <= x <= 73 and 2 <= y <= 5) or y == 24)
    asc_rain(s, (1, 1, 79, 25), keep)
    list_heading(s, 'articles', 'news . views . history')
    s.text(62, 3, ' vesk ')
    s.text(62, 4, ' issue 01 ')
    # the terminal: its case, the glass round the list, a power light
    s.text(14, 11, '.' + '-' * 50 + '.')
    s.text(14, 23, "'" + '-' * 50 + "'")
    for y in range(12, 23):
        s.text(14, y, '|')
        s.text(65, y, '|')
    s.text(16, 12, '.' + '-' * 46 + '.')
    s.text(16, 22, "'" + '-' * 46 + "'")
    for y in range(13, 22):
        s.text(16, y, '|' + ' ' * 46 + '|')
    s.text(18, 11, '[ pick an article ]')
    s.text(18, 23, '[ vt-25 ]')
    s.text(58, 23, '[ o ]')
    s.ctext(24, 'up down to move   enter to read   back returns')
    return s.lines()


@screen('help_asc')
def help_asc():
    # the help in plain characters: the same keys in the same order, each
    # on a cap of its own, in the metal frame, and the long key that returns
    s = Sheet()
    w = asc_font_word(s, 3, 1, 'help', ASC6, [':', ':', ':', ':', '.', '.'])
    s.text(w + 3, 2, 'vesk . menu hotkeys')
    s.text(w + 3, 4, 'in every menu; the track menu not t m h')
    asc_metal_frame(s, 5, 9, 76, 20,
                    rivets=[(4, 7), (16, 7), (27, 7), (38, 7), (49, 7),
                            (61, 7), (72, 7), (12, 21), (68, 21)],
                    gap=(27, 61))
    s.text(6, 8, '[ keys . they work in every menu list ]')
    s.text(72, 8, 'ooo')
    y = 9
    for keys, name, what in ASC_HELP_KEYS:
        x = 6
        for k in keys:
            s.text(x, y, '[ ' + k.upper() + ' ]')
            s.text(x, y + 1, "`---'")
            x += 6
        s.text(18, y, name)
        s.text(25, y, '.')
        s.text(27, y, what)
        y += 2
    s.text(27, 21, ' upper or lower case, both will do ')
    s.text(20, 22, '.' + '-' * 40 + '.')
    s.text(20, 23, '|' + ' ' * 40 + '|')
    s.ctext(23, ' press any key to return ')
    s.text(20, 24, '`' + '-' * 40 + "'")
    s.text(COLS - len(ASC_TAG) - 1, 25, ASC_TAG)
    return s.lines()


ASC_TAG = ARTIST + '/vesk'
ASC_HELP_KEYS = [
    (['x'], 'exit', 'leave the magazine at once'),
    (['t', 'm'], 'tracks', 'open the track menu'),
    (['p'], 'music', 'switch the music on or off'),
    (['h'], 'help', 'this screen . ? tells who drew the one below'),
    (['a'], 'art', 'switch between ansi and ascii art'),
    (['-', '+'], 'speed', '- fewer + more bytes a pause; at 0 all at once'),
]


PAGE_LEGEND = 'arrows scroll   ctrl+f find   ctrl+s save   f1 help   esc back'


def page_asc(word, lines):
    # A page's heading on rows 1-4 with its lines beside it, the rule under
    # them thinning out to the right, and the key legend on row 24.
    s = Sheet()
    w = asc_font_word(s, 2, 1, word, ASC4, [':', ':', ':', '.'])
    x = w + 3
    for i, line in enumerate(lines):
        s.text(x, 2 + i, line)
    for xx in range(x, 80):
        t = (xx - x) / float(80 - x)
        s.text(xx, 4, '_' if t < 0.55 else ':' if t < 0.8 else '.')
    s.ctext(24, PAGE_LEGEND)
    return s


@screen('about_asc')
def about_asc():
    s = page_asc('about', ['vesk issue 01', 'who we are and how this was made'])
    # the sea under the text, as on the ANSI screen
    swell = "_.~'~-._.-~'~._"
    s.text(1, 23, (swell * 6)[:COLS])
    rnd = random.Random(3)
    s.text(1, 25, ''.join(rnd.choice('~~  -  ') for _ in range(COLS)))
    return s.lines()


@screen('edit_asc')
def edit_asc():
    s = page_asc('editorial', ['vesk', 'issue 01'])
    # a pencil lying under the text, the tag beside it
    s.text(3, 23, '<:=hb' + '=' * 34 + '[|]##)')
    tag = 'a word before you start'
    s.text(COLS - len(tag) - 1, 23, tag)
    asc_rule(s, 25, 1, 79, '_', '_')
    return s.lines()


@screen('article_hdr_asc')
def article_hdr_asc():
    s = Sheet()
    for j, line in enumerate(ASC_MARK):
        f = [':', ':', ':', '.'][j]
        s.block(1, 1 + j, [line.replace('~', f)], transparent=' ')
    s.text(2, 5, '.:: emag 01 ::.')
    for y, label in ((2, 'title'), (3, 'author'), (4, 'category')):
        s.text(32 - len(label), y, label + ':')
    s.text(34, 2, '!')
    s.text(34, 3, '!')
    s.text(34, 4, '!')
    # a rule along the top, closing over the fields, and a shaded plate
    # under them that names the reader
    s.text(23, 1, '.' + '_' * 56 + '.')
    s.text(19, 5, '.')
    for xx in range(20, 80):
        t = (xx - 20) / 59.0
        s.text(xx, 5, '_' if t < 0.5 else ':' if t < 0.8 else '.')
    s.text(56, 5, ' vesk . article reader ')
    asc_rule(s, 6, 1, 79, '=', '=')
    for y in range(7, 23):
        s.text(80, y, ':' if y % 2 else '.')
    s.text(1, 7, '!')
    s.text(79, 22, '!')
    asc_rule(s, 23, 1, 79, '=', '=')
    s.ctext(24, PAGE_LEGEND)
    asc_rule(s, 25, 1, 79, '=', '=')
    return s.lines()


# ---------------------------------------------------------------- driver --

def main(argv):
    png = None
    if '--png' in argv:
        png = argv[argv.index('--png') + 1]
        os.makedirs(png, exist_ok=True)
    os.makedirs(RES, exist_ok=True)
    for name, fn in SCREENS.items():
        result = fn()
        if isinstance(result, Canvas):
            data = encode_ans(result, TITLES[name], AUTHOR, DATE,
                              paint=name in PAINTED)
            path = os.path.join(RES, name + '.ans')
            colours, pairs, drawn = measure(result)
            tiles, runs, strays = figures(grid_of(result), MARKERS.get(name, ()))
            ok = tiles >= TILES_MIN and runs <= RUNS_MAX and not strays
            print('%-12s %2d colours  %2d pairs  %3d%% drawn  tiles %.2f  '
                  'runs %.2f  strays %d%s'
                  % (name, len(colours), len(pairs), round(100 * drawn),
                     tiles, runs, len(strays), '' if ok else '  BELOW'))
        else:
            data = encode_asc(result, paint=name in PAINTED)
            path = os.path.join(RES, name + '.asc')
        with open(path, 'wb') as f:
            f.write(data)
        if png:
            out = os.path.join(png, name + '.png')
            subprocess.run(['ansilove', '-q', '-o', out, path],
                           stdout=subprocess.DEVNULL, check=False)


if __name__ == '__main__':
    main(sys.argv[1:])
