#!/usr/bin/env python3
"""Generates the magazine's art screens into resources/.

Run from anywhere:  python3 tools/screens/gen.py [--png DIR]
The output is committed; the build never runs this script.  With --png the
screens are also rendered with ansilove (when installed) for a look."""

import math
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artlib import (Canvas, COLS, FULL, LOWER, UPPER, LEFT, RIGHT, LIGHT,
                    MEDIUM, DARK, ramp, shade, solid, layout, draw_pixels,
                    encode_ans, encode_asc, cell_colour,
                    two_colour_cell)
from fonts import BIG, SMALL, MINI, ASC6, ASC4, ASC_MARK

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
RES = os.path.join(ROOT, 'resources')
DATE = '20261222'
AUTHOR = 'nyxa'

# Palettes: bright, middle, dark.
GREY = (15, 7, 8)
RED = (12, 4, 8)
GREEN = (10, 2, 8)

SCREENS = {}

# Screens drawn over the previous screen without a clear (a transition may
# leave column 80 of the screen before them standing): they write every cell.
PAINTED = {'menu', 'menu_asc', 'tutors', 'tutors_asc', 'articles',
           'articles_asc'}

# The "in this issue" panel of both main menu screens: label, then text.
MENU_CONTENTS = [
    ('articles', "scene news, roms, a sysop's lot,"),
    ('', "an interview, the scene's story"),
    ('tutorials', 'endianness, assembly, gcc for'),
    ('', 'dos, a bbs on a pi, snes tunes'),
    ('tunes', 'five tracked modules to pick'),
]

def screen(name):
    def reg(fn):
        SCREENS[name] = fn
        return fn
    return reg


# ----------------------------------------------------------------- pieces --

def strip(cv, y, pal, x1=1, x2=COLS, pattern=None):
    """A horizontal bar that fades out from the middle to both ends."""
    b, m, d = pal
    cells = ramp([b, m, d, 0])
    mid = (x1 + x2) / 2.0
    half = (x2 - x1) / 2.0
    for x in range(x1, x2 + 1):
        t = abs(x - mid) / half
        i = min(len(cells) - 1, int(t * len(cells)))
        cv.put(x, y, *cells[i])


def fade_line(cv, y, x1, x2, pal, ch=LOWER):
    """A half-block line, bright in the middle, dark at its ends."""
    b, m, d = pal
    n = x2 - x1
    for x in range(x1, x2 + 1):
        t = abs((x - x1) - n / 2.0) / (n / 2.0)
        c = b if t < 0.25 else m if t < 0.6 else d
        cv.put(x, y, ch, c, 0)


def frame(cv, x1, y1, x2, y2, pal, title=None, gap=None, shadow=True):
    """A frame of half blocks around the cells x1..x2, y1..y2 (exclusive
    of the frame itself, which is drawn one cell outside them)."""
    b, m, d = pal
    top, bot = y1 - 1, y2 + 1
    left, right = x1 - 1, x2 + 1
    w = right - left
    for x in range(left, right + 1):
        t = (x - left) / w
        c = b if t < 0.2 else m if t < 0.7 else d
        cv.put(x, top, LOWER, c, 0)
        c = m if t < 0.3 else d
        cv.put(x, bot, UPPER, c, 0)
    h = bot - top
    for y in range(top + 1, bot):
        t = (y - top) / h
        cv.put(left, y, RIGHT, b if t < 0.3 else m if t < 0.7 else d, 0)
        cv.put(right, y, LEFT, m if t < 0.5 else d, 0)
    if shadow:
        for y in range(top + 1, bot + 2):
            if cv.is_blank(right + 1, y):
                cv.put(right + 1, y, LIGHT, 8, 0)
        for x in range(left + 1, right + 1):
            if cv.is_blank(x, bot + 1):
                cv.put(x, bot + 1, LIGHT, 8, 0)
    if title:
        tx = left + 3
        cv.put(tx - 1, top, LOWER, d, 0)
        cv.text(tx, top, ' ' + title + ' ', b, 0)
    if gap:
        for x in gap:
            cv.blank(x, bot)


def heading(cv, x, y, word, pal, shadow=None):
    """A word in the heading font with a vertical gradient."""
    bm = layout(word, SMALL, gap=1)
    b, m, d = pal
    levels = [solid(b), shade(b, m, 1) or solid(b), shade(b, m, 3) or solid(m),
              solid(m), shade(m, 0, 1)]

    def fill(cr, col):
        return levels[cr]

    def edge(py):
        return [b, b, b, b, m, m, m, m, m, m][py]
    draw_pixels(cv, x, y, bm, fill, edge, shadow=shadow or None)
    return len(bm[0])


def name_logo(cv, x, y, pal=GREY, shadow=True):
    """The magazine's name in the big font, chrome shaded."""
    bm = layout('vesk', BIG, gap=2)
    b, m, d = pal
    levels = [solid(b), shade(b, m, 1), shade(b, m, 2), solid(m), solid(m),
              shade(m, d, 1), shade(m, d, 2), shade(m, d, 3)]

    def fill(cr, col):
        return levels[cr]

    def edge(py):
        return b if py < 4 else m if py < 12 else d
    draw_pixels(cv, x, y, bm, fill, edge, shadow=1 if shadow else None)
    return len(bm[0]), bm


def reflection(cv, x, y, bm, colours):
    """The bitmap upside down at half height, in fading colours."""
    rows = list(reversed(bm))[::2]
    for cr in range(len(rows) // 2):
        for col in range(len(rows[0])):
            top = rows[2 * cr][col] == '#'
            bot = rows[2 * cr + 1][col] == '#'
            c = colours[min(cr, len(colours) - 1)]
            if top and bot:
                cv.put(x + col, y + cr, *c)
            elif top or bot:
                cv.put(x + col, y + cr, UPPER if top else LOWER,
                       cell_colour(c), 0)


# ---------------------------------------------------------------- screens --

def pixel_field(cv, x1, y1, x2, y2, colour):
    """Paint cells x1..x2, y1..y2 at half-block resolution; colour(px, py)
    gives the colour of a pixel (py counts pixel rows from y1), or None."""
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            t = colour(x, 2 * (y - y1))
            b = colour(x, 2 * (y - y1) + 1)
            if t is None and b is None:
                continue
            cell = two_colour_cell(t or 0, b or 0)
            if cell is None:
                cell = (UPPER, t, 0)
            cv.put(x, y, *cell)


def hills(cv, y1, y2, layers):
    """Rolling hills: layers of (base height in pixels, wave list, colour,
    fade colour), far ones first; heights count up from the bottom pixel
    row.  Each layer fades from its ridge down into its fade colour."""
    rows = 2 * (y2 - y1 + 1)

    def height(layer, px):
        base, waves = layer[0], layer[1]
        return base + sum(a * math.sin(px / p + ph) for a, p, ph in waves)

    def which(px, py):
        up = rows - 1 - py
        k = None
        for i, layer in enumerate(layers):
            if up < height(layer, px):
                k = i
        return k

    def colour(px, py):
        k = which(px, py)
        return None if k is None else layers[k][2]
    pixel_field(cv, 1, y1, COLS, y2, colour)
    for y in range(y1, y2 + 1):
        for x in range(1, COLS + 1):
            kt, kb = which(x, 2 * (y - y1)), which(x, 2 * (y - y1) + 1)
            if kt is None or kt != kb:
                continue
            _, _, c, fade = layers[kt]
            if fade is None:
                continue
            below = rows - 2 * (y - y1) - height(layers[kt], x)
            depth = -below / 2.0
            steps = ramp([c, fade])
            i = max(0, min(len(steps) - 1, int(depth * 2)))
            cv.put(x, y, *steps[i])


def stars(cv, seed, count, area, colours=(8, 8, 1, 7)):
    rnd = random.Random(seed)
    x1, y1, x2, y2 = area
    for _ in range(count):
        x, y = rnd.randint(x1, x2), rnd.randint(y1, y2)
        if cv.is_blank(x, y) and cv.is_blank(x - 1, y) and \
                cv.is_blank(x + 1, y) and cv.is_blank(x, y + 1):
            cv.put(x, y, rnd.choice((250, 250, 249, 248)), rnd.choice(colours))


def planet(cv, cx, cy, r, colours):
    """A sphere lit from the upper left.  (cx, cy) is its centre in cell
    units (a cell spans [x, x+1) by [y, y+1)), r its radius in cell heights;
    a cell is half as wide as it is tall, so pixels of half a cell are
    square.  colours run from the lit side to the dark side."""
    steps = ramp(colours)
    n = len(steps)
    lx, ly, lz = -0.55, -0.6, 0.58
    ln = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / ln, ly / ln, lz / ln

    def light(fx, fy):
        """Light at a point, or None outside the disc (4 x 4 samples
        decide the silhouette of each pixel)."""
        dx = (fx - cx) * 0.5 / r
        dy = (fy - cy) / r
        d2 = dx * dx + dy * dy
        if d2 > 1.0:
            return None
        dz = math.sqrt(1.0 - d2)
        diffuse = max(0.0, dx * lx + dy * ly + dz * lz)
        # a soft highlight and a faint rim on the dark side
        spec = max(0.0, diffuse) ** 12
        return min(1.0, 0.04 + 0.74 * diffuse + 0.3 * spec)

    def pixel(x, y, half):
        inside = 0
        for i in range(4):
            for j in range(4):
                if light(x + (i + 0.5) / 4,
                         y + half * 0.5 + (j + 0.5) / 8) is not None:
                    inside += 1
        if inside < 8:
            return None
        d = (x + 0.5 - cx) * 0.5 / r, (y + half * 0.5 + 0.25 - cy) / r
        fx, fy = x + 0.5, y + half * 0.5 + 0.25
        lt = light(fx, fy)
        if lt is None:  # a pixel mostly inside whose centre is not
            k = math.hypot(*d)
            lt = light(cx + (fx - cx) / k * 0.999, cy + (fy - cy) / k * 0.999)
        return lt

    def level(lt):
        return int((1 - lt) * (n - 1) + 0.5)

    def edge_colour(lt):
        # the solid colour nearest to the light, for half blocks
        k = (1 - lt) * (len(colours) - 1)
        return colours[int(k + 0.5)]

    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - 2 * r) - 1, int(cx + 2 * r) + 2):
            t = pixel(x, y, 0)
            b = pixel(x, y, 1)
            if t is None and b is None:
                continue
            if t is not None and b is not None:
                cv.put(x, y, *steps[level((t + b) / 2)])
            elif t is not None:
                cv.put(x, y, UPPER, edge_colour(t), 0)
            else:
                cv.put(x, y, LOWER, edge_colour(b), 0)


@screen('logo')
def logo():
    cv = Canvas()
    strip(cv, 1, GREY)
    cv.text(54, 2, 'issue 01', 7)
    cv.text(63, 2, 'dec 2026', 8)
    w, bm = name_logo(cv, 17, 3)
    cv.ctext(13, 'e l e c t r o n i c   m a g a z i n e', 7)
    cv.ctext(14, 'art  .  texts  .  tunes  .  code', 8)
    hills(cv, 16, 25, [
        (12, [(3, 7.0, 0.3), (2, 3.1, 1.0)], 1, None),
        (8, [(3, 9.0, 2.0), (1.5, 4.3, 0.2)], 8, None),
        (3.5, [(1.2, 5.0, 1.1), (0.8, 2.2, 0.4)], 7, 8)])
    stars(cv, 7, 40, (1, 2, 80, 18))
    return cv


@screen('menu')
def menu():
    cv = Canvas()
    strip(cv, 1, GREY)
    name_logo(cv, 2, 3)
    cv.text(2, 12, 'e l e c t r o n i c   m a g a z i n e', 7)
    cv.text(42, 12, 'issue 01', 15)
    fade_line(cv, 13, 2, 49, GREY, ch=UPPER)
    # what is inside, left panel
    lines = MENU_CONTENTS
    y = 15
    for label, text in lines:
        if label:
            cv.text(4, y, label, 15)
            cv.put(2, y, 254, 8)
        cv.text(15, y, text, 7 if label else 8)
        y += 1
    planet(cv, 66, 5.0, 3.0, [15, 7, 8, 1])
    stars(cv, 3, 12, (52, 2, 79, 7))
    # the frame that holds the menu list (53-69, 10-16)
    frame(cv, 52, 9, 70, 17, GREY, title='main')
    cv.text(52, 21, 'arrows', 7)
    cv.text(59, 21, 'move', 8)
    cv.text(52, 22, 'enter', 7)
    cv.text(59, 22, 'opens', 8)
    cv.text(66, 21, 'h', 15)
    cv.text(68, 21, 'help', 8)
    cv.text(66, 22, 'x', 15)
    cv.text(68, 22, 'exit', 8)
    fade_line(cv, 23, 1, 80, GREY, ch=LOWER)
    cv.ctext(24, 't tracks   p music   a art   - + speed', 8)
    strip(cv, 25, GREY)
    return cv


def drips(cv, x1, x2, y1, y2, pal, seed):
    """Streaks of shade running down from y1 and fading out."""
    b, m, d = pal
    steps = ramp([m, d, 0])
    rnd = random.Random(seed)
    for x in range(x1, x2 + 1):
        if rnd.random() < 0.25:
            continue
        n = rnd.randint(3, y2 - y1 + 1)
        for i in range(n):
            k = int(i * (len(steps) - 1) / max(1, n - 1))
            if k < len(steps) - 1:
                cv.put(x, y1 + i, *steps[k])


def list_screen(word, pal, tag, title, legend, reserve_arrows):
    cv = Canvas()
    b, m, d = pal
    strip(cv, 1, pal)
    w = heading(cv, 3, 3, word, pal)
    cv.text(4, 9, tag, m)
    cv.text(65, 9, 'vesk', 15)
    cv.text(70, 9, 'issue 01', 7)
    fade_line(cv, 10, 1, 80, pal, ch=LOWER)
    # frame around the list (18-61, 14-20) with a row of air
    frame(cv, 17, 13, 62, 21, pal, title=title)
    if reserve_arrows:
        for x in (45, 46):
            cv.blank(x, 21)
    drips(cv, 2, 13, 11, 23, pal, seed=len(word))
    drips(cv, 67, 79, 11, 23, pal, seed=len(word) + 1)
    cv.ctext(24, legend, 8)
    strip(cv, 25, pal)
    return cv


@screen('tutors')
def tutors():
    return list_screen('tutorials', RED, 'learn . code . hack',
                       'pick a tutorial',
                       '[bgn] beginner   [avg] average   [adv] advanced',
                       False)


@screen('articles')
def articles():
    return list_screen('articles', GREEN, 'news . views . history',
                       'pick an article',
                       'up down to move   enter to read   back returns',
                       True)


def page_screen(word, pal, tag):
    cv = Canvas()
    b, m, d = pal
    bm = layout(word, MINI, gap=1)
    levels = [solid(b), shade(b, m, 2) or solid(b), solid(m),
              shade(m, 0, 1)]
    draw_pixels(cv, 3, 1, bm, lambda cr, col: levels[cr],
                lambda py: b if py < 3 else m)
    x = 3 + len(bm[0]) + 3
    cv.text(x, 2, 'vesk', 15)
    cv.text(x + 5, 2, 'issue 01', 7)
    cv.text(x, 3, tag, m)
    for xx in range(x, 80):
        t = (xx - x) / (80 - x)
        cv.put(xx, 4, LOWER, b if t < 0.15 else m if t < 0.5 else d, 0)
    fade_line(cv, 23, 1, 80, pal, ch=UPPER)
    cv.ctext(24, 'arrows scroll   ctrl+f find   ctrl+s save   '
                 'f1 help   esc back', 8)
    strip(cv, 25, pal)
    return cv


@screen('about')
def about():
    return page_screen('about', (11, 3, 8), 'who we are and how this was made')


@screen('edit')
def edit():
    return page_screen('editorial', (14, 6, 8), 'a word before you start')


@screen('help')
def help_screen():
    cv = Canvas()
    strip(cv, 1, GREY)
    w = heading(cv, 4, 3, 'help', GREY)
    cv.text(4 + w + 4, 4, 'vesk', 15)
    cv.text(4 + w + 9, 4, 'menu hotkeys', 7)
    cv.text(4 + w + 4, 6, 'they work in every menu list', 8)
    fade_line(cv, 10, 2, 79, GREY, ch=LOWER)
    keys = [
        ('x', 'exit', 'leave the magazine at once'),
        ('t  m', 'tracks', 'open the track menu'),
        ('p', 'music', 'switch the music on or off'),
        ('h', 'help', 'this screen'),
        ('a', 'art', 'switch between ansi and ascii art'),
        ('-  +', 'speed', 'slower or faster art display'),
    ]
    frame(cv, 12, 12, 68, 19, GREY, title='keys')
    y = 12
    for k, name, what in keys:
        kx = 14
        for i, c in enumerate(k):
            if c != ' ':
                cv.put(kx + i, y, c.upper(), 15, 0)
        cv.text(20, y, name, 7)
        cv.put(28, y, 250, 8)
        cv.text(30, y, what, 8)
        y += 1
    cv.text(14, 19, 'upper or lower case, both will do', 8)
    fade_line(cv, 22, 10, 71, GREY, ch=UPPER)
    cv.ctext(23, 'press any key to return', 15)
    strip(cv, 25, GREY)
    return cv


TINY = {
    'v': ['#.#', '#.#', '#.#', '#.#', '#.#', '.#.'],
    'e': ['###', '#..', '##.', '#..', '#..', '###'],
    's': ['###', '#..', '###', '..#', '..#', '###'],
    'k': ['#.#', '#.#', '##.', '#.#', '#.#', '#.#'],
}


@screen('article_hdr')
def article_hdr():
    cv = Canvas()
    strip(cv, 1, GREY)
    # the name in a tiny chrome face, top left
    bm = layout('vesk', TINY, gap=1)
    levels = [solid(15), shade(15, 7, 2), shade(7, 8, 1)]
    draw_pixels(cv, 2, 2, bm, lambda cr, col: levels[cr],
                lambda py: [15, 15, 7, 7, 7, 8][py])
    cv.text(2, 5, 'emag  01', 8)
    # labels left of the three fields
    for y, label, fg in ((2, 'title', 7), (3, 'author', 8),
                         (4, 'category', 8)):
        cv.text(27 - len(label), y, label, fg)
        cv.put(28, y, 175, 8 if y > 2 else 7)
    cv.put(30, 2, '!', 15)
    cv.put(30, 3, '!', 7)
    cv.put(30, 4, '!', 8)
    # a rule under the header and a rail right of the text window
    fade_line(cv, 6, 1, 80, GREY, ch=LOWER)
    for y in range(7, 23):
        t = (y - 7) / 15.0
        cv.put(80, y, LEFT, 7 if t < 0.3 else 8, 0)
    # the right of the header: a shaded plate under the field rows, with
    # the reader's name in it, and a ramp that brightens to the edge
    steps = ramp([0, 8, 7, 15])
    for x in range(31, 81):
        t = (x - 31) / 49.0
        cv.put(x, 5, *steps[min(len(steps) - 1, int(t * len(steps)))])
    cv.text(33, 5, ' vesk ', 15)
    cv.text(39, 5, 'article reader ', 7)
    cv.text(54, 5, 'issue 01 ', 8)
    for x in range(2, 30):
        if cv.is_blank(x, 5):
            cv.put(x, 5, LIGHT, 8, 0)
    cv.put(1, 7, '!', 7)
    cv.put(79, 22, '!', 7)
    fade_line(cv, 23, 1, 80, GREY, ch=UPPER)
    cv.ctext(24, 'arrows scroll   ctrl+f find   ctrl+s save   '
                 'f1 help   esc back', 8)
    strip(cv, 25, GREY)
    return cv


# ------------------------------------------------------------ ascii art --

class Sheet:
    """A plain-text screen: rows of 80 characters."""

    def __init__(self, rows=25):
        self.rows = [[' '] * COLS for _ in range(rows)]

    def text(self, x, y, s):
        assert 1 <= y <= len(self.rows), (y, s)
        for i, c in enumerate(s):
            if 1 <= x + i <= COLS:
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


def asc_pixels(sheet, x, y, bitmap, full='#', top='"', bottom='_'):
    """A pixel bitmap set in ASCII, two pixel rows to a character."""
    for cr in range(len(bitmap) // 2):
        for col in range(len(bitmap[0])):
            t = bitmap[2 * cr][col] == '#'
            b = bitmap[2 * cr + 1][col] == '#'
            if t or b:
                f = full[min(cr, len(full) - 1)]
                sheet.text(x + col, y + cr, f if t and b else top if t
                           else bottom)


def asc_box(sheet, x1, y1, x2, y2, title=None):
    """A frame drawn just outside the cells x1..x2, y1..y2."""
    left, right, top, bot = x1 - 1, x2 + 1, y1 - 1, y2 + 1
    sheet.text(left, top, '.' + '-' * (right - left - 1) + '.')
    sheet.text(left, bot, "`" + '-' * (right - left - 1) + "'")
    for y in range(top + 1, bot):
        sheet.text(left, y, '|')
        sheet.text(right, y, '|')
    if title:
        sheet.text(left + 2, top, '[ ' + title + ' ]')


def asc_rule(sheet, y, x1, x2, ends='.', body='-'):
    sheet.text(x1, y, ends + body * (x2 - x1 - 1) + ends)


# Box letters for ASCII headings: cell masks whose outline is drawn with
# '_' and '|' and whose inside is shaded by row.
BOX = {k: v.split() for k, v in {
    'a': "####### ###.### ####### ###.### ###.###",
    'b': "######. ###.### ######. ###.### ######.",
    'c': "####### ###.... ###.... ###.... #######",
    'd': "######. ###.### ###.### ###.### ######.",
    'e': "####### ###.... #####.. ###.... #######",
    'i': "### ### ### ### ###",
    'l': "###... ###... ###... ###... ######",
    'o': "####### ###.### ###.### ###.### #######",
    'r': "######. ###.### ######. ###.### ###.###",
    's': "####### ###.... ####### ....### #######",
    't': "####### ..###.. ..###.. ..###.. ..###..",
    'u': "###.### ###.### ###.### ###.### #######",
}.items()}


def asc_box_word(sheet, x, y, word, fills, gap=1, rows=None):
    """Box letters: one outline row above the mask, then its rows."""
    mask = set()
    cx = 0
    for c in word:
        g = BOX[c]
        if rows is not None:
            g = [g[i] for i in rows]
        for j, line in enumerate(g):
            for i, ch in enumerate(line):
                if ch == '#':
                    mask.add((cx + i, j))
        cx += len(g[0]) + gap
    height = max(j for _, j in mask) + 1
    for j in range(-1, height):
        for i in range(cx):
            inside = (i, j) in mask
            below = (i, j + 1) in mask
            if inside:
                if (i - 1, j) not in mask or (i + 1, j) not in mask:
                    ch = '|'
                elif not below:
                    ch = '_'
                else:
                    ch = fills[min(j, len(fills) - 1)]
            elif below and j + 1 < height:
                ch = '_'
            else:
                continue
            sheet.text(x + i, y + 1 + j, ch)
    return cx - gap


@screen('logo_asc')
def logo_asc():
    s = Sheet(20)
    asc_rule(s, 1, 2, 79, '.', '_')
    s.text(58, 2, 'issue 01 . dec 2026')
    asc_word(s, 8, 4, 'vesk', ASC_BIG, [' ', ' ', '.', '.', ':', ':', ':'])
    s.ctext(13, 'e l e c t r o n i c   m a g a z i n e')
    s.ctext(14, 'art  .  texts  .  tunes  .  code')
    s.block(1, 16, [
        "      .           _.-'''-._             .          _.-'''''-._       .",
        "          _.-'''-'         '-._   .          _.-''             '-._",
        "   _.-'''-'                    '-.__.-''''''-'                     '-._",
        "-''                                                                    '''-"],
        transparent=' ')
    asc_rule(s, 20, 1, 79, '_', '_')
    return s.lines()


@screen('menu_asc')
def menu_asc():
    s = Sheet()
    asc_band(s, 1, 1, 79)
    asc_word(s, 3, 3, 'vesk', ASC_SMALL, [' ', '.', ':', ':', ':'], gap=2)
    s.text(3, 10, 'e l e c t r o n i c   m a g a z i n e')
    s.text(43, 10, 'issue 01')
    asc_rule(s, 11, 2, 50, "'", '-')
    lines = MENU_CONTENTS
    y = 14
    for label, text in lines:
        if label:
            s.text(2, y, 'o ' + label)
        s.text(15, y, text)
        y += 1
    asc_frame(s, 52, 9, 70, 17, 'main')
    s.text(52, 21, 'arrows move    h help')
    s.text(52, 22, 'enter opens    x exit')
    asc_rule(s, 23, 1, 79, '-', '-')
    s.ctext(24, 't tracks   p music   a art   - + speed')
    asc_band(s, 25, 1, 79)
    return s.lines()


def asc_band(sheet, y, x1=1, x2=COLS, title=None):
    """A row of shade characters, dense in the middle and thinning out to
    both ends, like the shaded strips of the ANSI screens."""
    ramp_chars = ':::.:. . .  '
    mid = (x1 + x2) / 2.0
    half = (x2 - x1) / 2.0
    for x in range(x1, x2 + 1):
        t = abs(x - mid) / half
        c = ramp_chars[min(len(ramp_chars) - 1, int(t * len(ramp_chars)))]
        if c != ' ':
            sheet.text(x, y, c)
    if title:
        sheet.ctext(y, ' ' + title + ' ')


def asc_drips(sheet, x1, x2, y1, y2, seed):
    """Streaks of ':' and '.' running down from y1 and fading out."""
    rnd = random.Random(seed)
    for x in range(x1, x2 + 1):
        if rnd.random() < 0.3:
            continue
        n = rnd.randint(2, y2 - y1 + 1)
        for i in range(n):
            t = i / float(n)
            sheet.text(x, y1 + i, ':' if t < 0.45 else '.' if t < 0.8 else "'"
                       if i == n - 1 else '.')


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


def list_asc(word, tag, title, legend, seed):
    s = Sheet()
    asc_band(s, 1, 1, 79)
    w = asc_font_width(word, ASC6)
    x = 1 + (COLS - w) // 2
    asc_font_word(s, x, 2, word, ASC6, [':', ':', ':', ':', '.', '.'])
    s.text(4, 9, '.: ' + tag + ' :.')
    s.text(61, 9, '.: vesk issue 01 :.')
    asc_rule(s, 10, 1, 79, '=', '=')
    s.text(2, 10, '[')
    s.text(78, 10, ']')
    asc_drips(s, 2, 13, 11, 23, seed)
    asc_drips(s, 67, 78, 11, 23, seed + 1)
    asc_frame(s, 17, 13, 62, 21, title)
    s.ctext(24, legend)
    asc_band(s, 25, 1, 79)
    return s.lines()


@screen('tutors_asc')
def tutors_asc():
    return list_asc('tutorials', 'learn . code . hack', 'pick a tutorial',
                    '[bgn] beginner   [avg] average   [adv] advanced', 9)


@screen('articles_asc')
def articles_asc():
    return list_asc('articles', 'news . views . history', 'pick an article',
                    'up down to move   enter to read   back returns', 8)


def page_asc(word, tag):
    s = Sheet()
    w = asc_font_word(s, 2, 1, word, ASC4, [':', ':', ':', '.'])
    x = w + 3
    if x + len(tag) <= 79:
        s.text(x, 2, 'vesk issue 01')
        s.text(x, 3, tag)
    else:
        s.text(x, 2, 'vesk')
        s.text(x, 3, 'issue 01')
    # the rule that closes the heading: shade dots towards the right end
    for xx in range(x, 80):
        t = (xx - x) / float(80 - x)
        s.text(xx, 4, '_' if t < 0.55 else ':' if t < 0.8 else '.')
    asc_rule(s, 23, 1, 79, '-', '-')
    if x + len(tag) > 79:
        s.text(4, 23, '[ ' + tag + ' ]')
    s.ctext(24, 'arrows scroll   ctrl+f find   ctrl+s save   '
                'f1 help   esc back')
    asc_band(s, 25, 1, 79)
    return s.lines()


@screen('about_asc')
def about_asc():
    return page_asc('about', 'who we are and how this was made')


@screen('edit_asc')
def edit_asc():
    return page_asc('editorial', 'a word before you start')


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
    s.ctext(24, 'arrows scroll   ctrl+f find   ctrl+s save   '
                'f1 help   esc back')
    asc_band(s, 25, 1, 79)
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
            data = encode_ans(result, 'vesk ' + name, AUTHOR, DATE,
                              paint=name in PAINTED)
            path = os.path.join(RES, name + '.ans')
        else:
            data = encode_asc(result, paint=name in PAINTED)
            path = os.path.join(RES, name + '.asc')
        with open(path, 'wb') as f:
            f.write(data)
        if png:
            out = os.path.join(png, os.path.basename(path) + '.png')
            subprocess.run(['ansilove', '-q', '-o', out, path],
                           stdout=subprocess.DEVNULL, check=False)


if __name__ == '__main__':
    main(sys.argv[1:])
