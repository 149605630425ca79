"""The ANSI screens of the issue, each drawn as a picture of its own.

Every screen is built in layers: a background of half-block pixels and
shade ramps, then the lettering, then the text.  The areas the program
draws into (menu lists, text windows, header fields) are left black and
empty.

What the screens share, so that the issue reads as one piece of work:
- one logo: the name in the letterforms of fonts.BIG, in chrome (sky above a
  horizon line, silver below, every stroke bevelled), vesk_name(); the
  article header carries the same letterforms three columns wide;
- one heading style: heading(), white-hot at the top of the strokes, the
  screen's bright colour, its dark colour at the foot, bevelled, outlined
  in black;
- one frame: bezel(), a raised grey frame with a title bar in the screen's
  colour and a shade shadow, round every menu list and the help's keys;
- one palette family: every screen ramps between black, one dark colour,
  its bright partner and white, with grey for metal; the accents are the
  list colours the program uses on that screen;
- the artist's tag on the bottom row of every screen, artist_tag().
Texture is made only of blocks, half blocks, shades and lines (figures.py
counts anything else)."""

import math
import random

from artlib import (Canvas, COLS, FULL, LOWER, UPPER, LEFT, RIGHT, LIGHT,
                    MEDIUM, DARK, Pix, ramp, layout, lettering, screen,
                    in_box)
from fonts import BIG, SMALL, BLOCK

# ------------------------------------------------------------- backdrops --

def glow(cv, area, colours, value, keep=None):
    """Shade an area with a colour ramp: value(x, y) in 0..1 picks the step
    (0 the first colour, 1 the last); cells for which keep(x, y) holds
    stay as they are."""
    steps = ramp(colours)
    x1, y1, x2, y2 = area
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            if keep and keep(x, y):
                continue
            v = min(1.0, max(0.0, value(x, y)))
            cv.put(x, y, *steps[int(v * (len(steps) - 1) + 0.5)])


def starfield(cv, seed, count, area, colours=(8, 7, 15, 9)):
    """Stars as single half-block pixels (a few bright ones as a small
    square) on the blank cells of an area, never two in touching cells."""
    rnd = random.Random(seed)
    x1, y1, x2, y2 = area
    for _ in range(count):
        x, y = rnd.randint(x1, x2), rnd.randint(y1, y2)
        if not all(cv.inside(xx, yy) and cv.get(xx, yy)[0] == 32
                   for xx in (x - 1, x, x + 1) for yy in (y - 1, y, y + 1)):
            continue
        fg = rnd.choice(colours)
        bg = cv.get(x, y)[2]
        if fg == 15 and rnd.random() < 0.3:
            cv.put(x, y, 254, fg, bg)
        else:
            cv.put(x, y, rnd.choice((UPPER, LOWER)), fg, bg)


def sun(pix, cx, horizon, r, bands, cuts):
    """A disc standing on the horizon (pixel row), coloured in bands from
    the top; cuts are (pixel row from the top of the disc, thickness) of the
    gaps that let the sky through."""
    top = horizon - r
    for py in range(top, horizon):
        k = py - top
        if any(a <= k < a + t for a, t in cuts):
            continue
        dy = (horizon - r * 0.15 - py) / float(r)
        if abs(dy) > 1:
            continue
        half = r * math.sqrt(max(0.0, 1 - dy * dy))
        c = bands[min(len(bands) - 1, k * len(bands) // r)]
        for px in range(int(cx - half + 0.5), int(cx + half + 0.5)):
            pix.set(px, py, c)


def line(pix, x0, y0, x1, y1, colour):
    """A straight line of pixels between two points."""
    n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
    for i in range(n + 1):
        t = i / float(n)
        pix.set(int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)),
                colour)


def ridge(pix, y_base, waves, colour, rim=None, x1=0, x2=COLS - 1):
    """A mountain ridge: its height above the pixel row y_base is a sum of
    (amplitude, period, phase) waves; rim colours its top pixel."""
    for px in range(x1, x2 + 1):
        h = sum(a * math.sin(px / p + ph) for a, p, ph in waves)
        top = int(round(y_base - max(0.0, h)))
        for py in range(top, y_base + 1):
            pix.set(px, py, colour)
        if rim is not None and top < y_base:
            pix.set(px, top, rim)


# ---------------------------------------------------------------- logo --

# The one design of the name across the issue: the letterforms of fonts.BIG
# in chrome, sky above a horizon line through the middle, silver below it,
# each stroke bevelled (lit on its left, in shade on its right).
SKY = ramp([15, 11, 3, 1])
SILVER = ramp([8, 7, 15])


def chrome_cell(cr, rows, lit, shaded):
    """The cell of a stroke on cell row cr of a name rows cells tall; lit
    and shaded say whether it is a stroke's left or right column."""
    half = rows // 2
    if cr < half:
        k = 1 + cr * 4 // half
        k += -1 if lit else 2 if shaded else 0
        return SKY[max(0, min(len(SKY) - 1, k))]
    if cr == half:
        return (UPPER, 1, 7)
    k = 3 + (cr - half - 1) * 4 // max(1, rows - half - 1)
    k += 2 if lit else -2 if shaded else 0
    return SILVER[max(0, min(len(SILVER) - 1, k))]


def chrome_edge(rows):
    """Colour of a half-cell pixel row of the chrome name."""
    def edge(py):
        cr = py // 2
        if cr < rows // 2:
            return (15, 11, 3, 3, 1, 1, 1, 1)[min(7, py * 8 // rows)]
        if cr == rows // 2:
            return 1 if py % 2 == 0 else 7
        return 7 if py < rows + rows // 2 + 2 else 15
    return edge


def bevelled(bm, cell):
    """fill() for lettering that tells cell(cr, lit, shaded) whether the
    cell is the left (lit) or right (shaded) column of its stroke."""
    def on(px, py):
        return 0 <= px < len(bm[0]) and bm[py][px] == '#'

    def fill(cr, col):
        lit = not on(col - 1, 2 * cr) and not on(col - 1, 2 * cr + 1)
        shaded = not on(col + 1, 2 * cr) and not on(col + 1, 2 * cr + 1)
        return cell(cr, lit and not shaded, shaded and not lit)
    return fill


def vesk_name(cv, x, y, font, gap=2, outline=0):
    """The name in chrome at cell (x, y); returns its width in cells."""
    bm = layout('vesk', font, gap=gap)
    rows = len(bm) // 2
    fill = bevelled(bm, lambda cr, lit, sh: chrome_cell(cr, rows, lit, sh))
    return lettering(cv, x, y, bm, fill, chrome_edge(rows), outline=outline)


def heading(cv, x, y, word, font, bright, dark, top_gap=False, shadow=8):
    """A screen's heading, in the one style of the issue: white-hot at the
    top of the strokes, the screen's bright colour, then its dark colour
    at the foot, bevelled like the name, outlined in black with a shadow
    to the lower right.  Returns its width in cells."""
    bm = ([''] if top_gap else []) + layout(word, font, gap=1)
    bm = [r.ljust(len(bm[-1]), '.') for r in bm]
    steps = ramp([15, bright, dark])
    rows = len(bm) // 2

    def cell(cr, lit, shaded):
        k = (cr - (1 if top_gap else 0)) * (len(steps) - 1) // max(1, rows - 1)
        k += -1 if lit else 1 if shaded else 0
        return steps[max(0, min(len(steps) - 1, k))]
    n = len(bm)
    edge = lambda py: (15, bright, bright, dark)[min(3, py * 4 // max(1, n))]
    return lettering(cv, x, y, bm, bevelled(bm, cell), edge, outline=0,
                     shadow=shadow, offset=(1, 1))


def artist_tag(cv, x, y, accent, bg=0):
    """The artist's tag: a small square in the screen's accent, the handle
    and the group."""
    cv.put(x, y, 254, accent, bg)
    cv.text(x + 2, y, ARTIST, 7, bg)
    cv.text(x + 2 + len(ARTIST), y, '/vesk', 8, bg)


ARTIST = 'nyxa'
TAG_WIDTH = 2 + len(ARTIST) + 5


@screen('logo')
def logo():
    cv = Canvas()
    cx, cy = 40.5, 15.5
    # dusk: the sky glows red round the sun and deepens to black overhead

    def dusk(x, y):
        h = (16 - y) / 15.0
        return 1.05 * h + 0.32 * abs(x - cx) / 40.0 * (1 - 0.5 * h)
    glow(cv, (1, 1, COLS, 16), [12, 4, 5, 1, 0], dusk)
    starfield(cv, 5, 140, (1, 1, 80, 9), colours=(8, 7, 15, 9, 13))
    pix = Pix()
    horizon = 31
    sun(pix, 40, horizon, 19, [14, 14, 14, 6, 12, 12, 4, 5],
        [(9, 1), (12, 1), (14, 2), (17, 2)])
    ridge(pix, horizon, [(4, 6.0, 0.5), (3, 2.7, 1.9), (2, 1.3, 0.2)], 0,
          rim=5, x1=0, x2=22)
    ridge(pix, horizon, [(5, 7.0, 2.5), (2, 3.1, 0.7), (1.5, 1.4, 1.1)], 0,
          rim=5, x1=57, x2=79)
    floor(pix, horizon + 1, 39.5, [0, 2, 5, 9, 14])
    pix.paint(cv)
    sun_shading(cv, 40, horizon, 19)
    vesk_name(cv, 16, 4, BIG)
    cv.text(60, 2, 'issue 01', 15)
    cv.text(69, 2, 'dec 2026', 7)
    for x, c in ((58, 4), (59, 12)):
        cv.put(x, 2, 254, c)
    plate(cv, 19, 'e l e c t r o n i c   m a g a z i n e', 15, 0, 5)
    plate(cv, 21, 'art . texts . tunes . code', 11, 0, 1)
    artist_tag(cv, COLS - TAG_WIDTH, 25, 13)
    return cv


def sun_shading(cv, cx, horizon, r):
    """Shade the inside of the sun's disc: white-hot yellow at the top
    centre, through orange to red at its rim and its foot."""
    steps = ramp([14, 6, 12, 4])
    top = horizon - r
    for y in range(top // 2 + 1, horizon // 2 + 1):
        for x in range(1, COLS + 1):
            ch, fg, bg = cv.get(x, y)
            if ch != FULL or fg not in (14, 6, 12, 4, 5):
                continue
            dx = (x - 0.5 - cx) / float(r)
            dy = (2 * y - 1 - top) / float(r)
            v = 0.3 * dx * dx + 0.5 * dy * dy
            cv.put(x, y, *steps[min(len(steps) - 1, int(v * len(steps)))])


def floor(pix, horizon, vx, rows):
    """A floor of lines running to a vanishing point: cross lines glowing
    at the middle and dimming to the sides, fan lines in violet."""
    bottom = pix.h - 1
    fade = [(3, 15), (9, 13), (21, 13), (99, 5)]
    for py in rows:
        reach = 14 + 8 * py
        for px in range(pix.w):
            d = abs(px - vx)
            if d < reach:
                pix.set(px, horizon + py, next(c for lim, c in fade if d < lim))
    for i in range(-5, 6):
        xb = vx + i * 11 + 5
        line(pix, vx + i * 0.8, horizon, xb, bottom, 5 if abs(i) > 1 else 13)


def plate(cv, y, s, fg, bg, edge):
    """Text on a band of its own colour that fades out at both ends."""
    x = cv.ctext(y, ' ' + s + ' ', fg, bg)
    n = len(s) + 2
    cv.put(x - 1, y, LEFT, edge, bg)
    cv.put(x + n, y, RIGHT, edge, bg)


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


def ring(cv, cx, cy, rx, ry, colours, r_planet):
    """A flat ring round a planet at (cx, cy) in cell units: the half in
    front of the planet is drawn over it, the half behind only beside it."""
    pix = Pix()
    for i in range(720):
        a = i * math.pi / 360
        for scale, colour in zip((1.0, 0.88, 0.76), colours):
            fx = cx + rx * scale * math.cos(a)
            fy = cy + ry * scale * math.sin(a)
            px, py = int(fx), int(fy * 2)
            behind = math.sin(a) < 0
            dx, dy = (fx - cx) * 0.5 / r_planet, (fy - cy) / r_planet
            if behind and dx * dx + dy * dy < 1.0:
                continue
            pix.set(px, py, colour)
    pix.paint(cv)


# The "in this issue" panel of both main menu screens: label, then text.
MENU_CONTENTS = [
    ('articles', "scene news, roms, a sysop's lot,"),
    ('', "an interview, the scene's story"),
    ('tutorials', 'endianness, assembly, gcc for'),
    ('', 'dos, a bbs on a pi, snes tunes'),
    ('tunes', 'five tracked modules to pick'),
]
# Each label in the colour of its menu's list.
LABEL_COLOURS = {'articles': 10, 'tutorials': 12, 'tunes': 13}


@screen('menu')
def menu():
    cv = Canvas()
    panel = in_box(50, 7, 73, 19)
    # deep space: one arm of a nebula sweeping from the lower left up
    # behind the planet, brightest along its spine, with darker lanes
    # of dust running along it
    def nebula(x, y):
        spine = 24.5 - 0.16 * x - 2.2 * math.sin(x / 11.0)
        d = (y - spine) / 4.2
        lanes = 0.78 + 0.22 * math.cos(1.9 * (y - spine) + x / 9.0)
        return math.exp(-d * d) * lanes * (0.55 + 0.45 * x / COLS)
    glow(cv, (1, 1, COLS, 25), [0, 1, 5, 13],
         lambda x, y: nebula(x, y) * 1.05, keep=panel)
    starfield(cv, 9, 160, (1, 1, 80, 25), colours=(8, 7, 15, 11, 9))
    planet(cv, 63, 4.4, 3.1, [15, 11, 3, 1])
    ring(cv, 63, 4.6, 9.5, 1.2, [13, 5], 3.1)
    # the name, the logo's chrome
    vesk_name(cv, 3, 2, BIG, gap=1)
    tag = 'e l e c t r o n i c   m a g a z i n e'
    cv.text(3, 11, tag, 15, 0)
    cv.text(3 + len(tag) + 2, 11, 'issue 01', 14, 0)
    for x in range(2, 52):
        cv.put(x, 12, UPPER, 4 if x < 12 else 12 if x < 34 else 4, 0)
    # what is inside, on a dark pane
    for y in range(13, 21):
        for x in range(2, 48):
            cv.put(x, y, 32, 7, 0)
    y = 14
    for label, text in MENU_CONTENTS:
        if label:
            cv.put(3, y, 254, LABEL_COLOURS[label], 0)
            cv.text(5, y, label, LABEL_COLOURS[label], 0)
        cv.text(16, y, text, 7 if label else 8, 0)
        y += 1
    bezel(cv, 52, 9, 70, 17, 'main menu')
    keys = [(52, 21, 'arrows', 'move'), (52, 22, 'enter', 'opens'),
            (66, 21, 'h', 'help'), (66, 22, 'x', 'exit')]
    for x, y, k, what in keys:
        cv.text(x, y, k, 14, 0)
        cv.text(x + len(k) + 1, y, what, 7, 0)
    legend = [('t', 'tracks'), ('p', 'music'), ('a', 'art'), ('- +', 'speed')]
    artist_tag(cv, COLS - TAG_WIDTH, 25, 13)
    x = 18
    for k, what in legend:
        cv.text(x, 24, ' ' + k + ' ', 15, 4)
        x += len(k) + 3
        cv.text(x, 24, ' ' + what + ' ', 7, 0)
        x += len(what) + 4
    return cv


def bezel(cv, x1, y1, x2, y2, title, bar=1):
    """A raised metal frame round the black cells x1..x2, y1..y2: lit from
    the upper left, a title bar on top and a shadow to the lower right."""
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            cv.put(x, y, 32, 7, 0)
    left, right, top, bot = x1 - 2, x2 + 1, y1 - 2, y2 + 1
    for x in range(left, right + 1):
        # the top edge's upper half keeps the background behind it
        cv.put(x, top, LOWER, 7, cv.get(x, top)[2])
        cv.put(x, top + 1, 32, 7, bar)
        cv.put(x, bot, UPPER, 8, 0)
    for y in range(top + 1, bot):
        cv.put(left, y, FULL, 7, 0)
    for y in range(top + 2, bot):
        cv.put(left + 1, y, RIGHT, 15, 0)
        cv.put(right, y, LEFT, 8, 0)
    cv.text(x1, top + 1, ' ' + title + ' ', 15, bar)
    for i, c in enumerate((8 + bar, 7, 15)):
        cv.put(right - 4 + i, top + 1, 254, c, bar)
    for y in range(top + 1, bot + 2):
        cv.put(right + 1, y, LIGHT, 8, 0)
    for x in range(left + 1, right + 2):
        cv.put(x, bot + 1, LIGHT, 8, 0)


# ------------------------------------------------------------- tutorials --

H_LINE, V_LINE = 196, 179
CORNERS = {(1, 0, 0, 1): 191, (1, 0, 0, -1): 217, (-1, 0, 0, 1): 218,
           (-1, 0, 0, -1): 192, (0, 1, 1, 0): 192, (0, 1, -1, 0): 217,
           (0, -1, 1, 0): 218, (0, -1, -1, 0): 191}


def trace_paths(seed, starts, free):
    """Routes of copper traces: each starts at (x, y, dx) and runs sideways,
    turns up or down, runs on; free(x, y) says where a trace may go, and
    traces never cross.  A route is a list of (x, y, dx, dy), the step that
    reached each cell."""
    rnd = random.Random(seed)
    used = set()
    routes = []
    for x, y, dx in starts:
        path = [(x, y, dx, 0)]
        legs = [(dx, 0, rnd.randint(2, 7)), (0, rnd.choice((-1, 1)),
                                             rnd.randint(1, 4)),
                (dx, 0, rnd.randint(2, 9))]
        cx, cy = x, y
        for ldx, ldy, n in legs:
            for _ in range(n):
                q = (cx + ldx, cy + ldy)
                if not free(*q) or q in used:
                    break
                cx, cy = q
                path.append((cx, cy, ldx, ldy))
        if len(path) < 3 or any((px, py) in used for px, py, _, _ in path):
            continue
        used.update((px, py) for px, py, _, _ in path)
        routes.append(path)
    return routes


def trace_glyphs(path, straight, corner, pad):
    """(x, y, glyph) along a route: straight[horizontal] on the runs,
    corner(step in, step out) at the turns, pad at the end."""
    out = []
    for i, (px, py, dx, dy) in enumerate(path):
        if i == len(path) - 1:
            out.append((px, py, pad))
            continue
        nxt = path[i + 1][2:]
        out.append((px, py, straight[dx != 0] if (dx, dy) == nxt
                    else corner((dx, dy), nxt)))
    return out


def traces(cv, seed, starts, colour, pad, free):
    """Copper traces on the board in box-drawing lines, ending in pads."""
    used = set()
    for path in trace_paths(seed, starts,
                            lambda x, y: cv.inside(x, y) and free(x, y)):
        for x, y, g in trace_glyphs(path, (V_LINE, H_LINE),
                                    lambda a, b: CORNERS[a + b], 254):
            cv.put(x, y, g, pad if g == 254 else colour, cv.get(x, y)[2])
            used.add((x, y))
    return used


def chip(cv, x1, y1, x2, y2, lines):
    """A chip on the board: a black body with a notch, legs of light grey
    above and below, its label printed on it."""
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            cv.put(x, y, 32, 7, 0)
    for x in range(x1 + 1, x2, 2):
        cv.put(x, y1 - 1, LOWER, 7, 4)
        cv.put(x, y2 + 1, UPPER, 8, 4)
    cv.put(x1, y1, UPPER, 8, 0)
    for i, (s, fg) in enumerate(lines):
        cv.text(x1 + 2, y1 + 1 + i, s, fg, 0)
    for y in range(y1, y2 + 1):
        cv.put(x2 + 1, y, LEFT, 8, 4)


@screen('tutors')
def tutors():
    cv = Canvas()
    # the board: red laminate lit from below the list, falling off into
    # the dark round the heading
    glow(cv, (1, 1, COLS, 25), [6, 4, 0],
         lambda x, y: 0.05 + 1.1 * math.hypot((x - 40) / 70.0, (y - 20) / 22.0))
    heading(cv, 3, 2, 'tutorials', SMALL, 12, 4)
    cv.text(3, 9, ' learn . code . hack ', 14, 0)
    chip(cv, 67, 3, 78, 7, [('vesk', 15), ('issue', 7), ('  01', 14)])
    bezel(cv, 17, 13, 62, 21, 'pick a tutorial', 4)
    frame_area = in_box(15, 11, 65, 23)
    top_area = in_box(2, 1, 64, 9)
    chip_area = in_box(66, 2, 79, 8)
    legend_area = in_box(14, 24, 67, 24)
    tag_area = in_box(COLS - TAG_WIDTH - 1, 25, COLS, 25)

    def free(x, y):
        return not (frame_area(x, y) or top_area(x, y) or chip_area(x, y)
                    or legend_area(x, y) or tag_area(x, y))

    starts = ([(14, y, -1) for y in range(12, 24)] +
              [(66, y, 1) for y in range(11, 24)])
    used = traces(cv, 17, starts, 6, 14, free)
    # legs of the chip run down into the board
    for x in range(68, 78, 2):
        n = random.Random(x).randint(2, 6)
        for i in range(n):
            if (x, 9 + i) in used or frame_area(x, 9 + i):
                break
            cv.put(x, 9 + i, V_LINE, 6, cv.get(x, 9 + i)[2])
            used.add((x, 9 + i))
        else:
            cv.put(x, 9 + n, 254, 14, 0)
            used.add((x, 9 + n))
    # a resistor and a capacitor where the board is bare
    resistor = [(H_LINE, 7, 0), (RIGHT, 6, 0), (186, 4, 6), (186, 2, 6),
                (186, 14, 6), (LEFT, 6, 0), (H_LINE, 7, 0)]
    capacitor = [[(LOWER, 9, 0), (LOWER, 1, 0)], [(FULL, 15, 0), (FULL, 1, 0)],
                 [(UPPER, 8, 0), (UPPER, 8, 0)]]
    for (x, y), part in (((4, 11), [resistor]), ((72, 21), capacitor),
                         ((41, 23), [resistor])):
        if all(free(x + i, y + j) and (x + i, y + j) not in used
               for j, row in enumerate(part) for i in range(len(row))):
            for j, row in enumerate(part):
                for i, cell in enumerate(row):
                    cv.put(x + i, y + j, *cell)
    legend = [('bgn', 'beginner'), ('avg', 'average'), ('adv', 'advanced')]
    x = 15
    for k, what in legend:
        cv.text(x, 24, ' ' + k + ' ', 15, 4)
        cv.text(x + 5, 24, ' ' + what + ' ', 7, 0)
        x += 5 + len(what) + 2 + 3
    artist_tag(cv, COLS - TAG_WIDTH, 25, 12)
    return cv


# -------------------------------------------------------------- articles --

def rain_drops(area, keep):
    """The cells of the rain, as (x, y, i, n, drop): in every second or third
    column two drops of n cells, i counting up from the head (0), drop
    numbering them. The heads keep a rhythm: each column's drop falls a
    golden section of the screen further than its neighbour's, so no two
    rows line up. Cells outside area or kept by keep are left out."""
    x1, y1, x2, y2 = area
    h = y2 - y1 + 1
    x, k = x1, 0
    while x <= x2:
        for lap in (0, 1):
            head = y1 + int(((k * 0.618034 + lap * 0.5) % 1.0) * (h + 10))
            n = 6 + (k * 5 + lap * 3) % 9
            for i in range(n):
                y = head - i
                if y1 <= y <= y2 and not keep(x, y):
                    yield x, y, i, n, k + lap
        x += 2 + (k % 3 == 1)
        k += 1


def rain(cv, area, keep):
    """Rain in streaks of light: a white head and a trail that fades
    through green (one drop in three through cyan and blue) into the
    dark."""
    trails = [ramp([15, 10, 2, 0]), ramp([15, 11, 3, 1, 0])]
    for x, y, i, n, drop in rain_drops(area, keep):
        trail = trails[drop % 3 == 0]
        step = trail[min(len(trail) - 1, int(i * (len(trail) - 1) / float(n)))]
        cv.put(x, y, *(step if i else (LOWER, 15, trail[5][1])))


@screen('articles')
def articles():
    cv = Canvas()
    frame = in_box(14, 11, 65, 23)
    heading_box = in_box(1, 1, 58, 9)
    label = in_box(61, 2, 72, 5)
    rain(cv, (1, 1, 79, 25),
         lambda x, y: (frame(x, y) or heading_box(x, y) or label(x, y) or
                       y == 24 or (y == 25 and x >= COLS - TAG_WIDTH - 1)))
    heading(cv, 4, 2, 'articles', SMALL, 10, 2)
    cv.text(4, 9, ' news . views . history ', 10, 0)
    cv.text(62, 3, ' vesk ', 15, 0)
    cv.text(62, 4, ' issue 01 ', 10, 0)
    bezel(cv, 17, 13, 62, 21, 'pick an article', 2)
    legend = [('up down', 'to move'), ('enter', 'to read'),
              ('back', 'returns')]
    x = 13
    for k, what in legend:
        cv.text(x, 24, ' ' + k + ' ', 0, 2)
        cv.text(x + len(k) + 2, 24, ' ' + what + ' ', 10, 0)
        x += len(k) + len(what) + 4 + 3
    artist_tag(cv, COLS - TAG_WIDTH, 25, 10)
    return cv


# ----------------------------------------------------------------- pages --

PAGE_KEYS = [('arrows', 'scroll'), ('ctrl+f', 'find'), ('ctrl+s', 'save'),
             ('f1', 'help'), ('esc', 'back')]


def key_legend(cv, y, keys, key_colour, word_colour, bg=0):
    """Keys and what they do, centred on one row."""
    width = sum(len(k) + 1 + len(w) for k, w in keys) + 3 * (len(keys) - 1)
    x = (COLS - width) // 2 + 1
    for k, w in keys:
        cv.text(x, y, k, key_colour, bg)
        cv.text(x + len(k) + 1, y, w, word_colour, bg)
        if bg:
            cv.put(x + len(k), y, 32, 7, bg)
        x += len(k) + len(w) + 4


def banner(cv, x1, lines, bg, edge, rule):
    """A panel from column x1 to the right edge over rows 1-3 holding the
    given (text, colour) lines, its left end rounded off with half blocks,
    and on row 4 a rule of the rule colours that thins out to the right."""
    for y in range(1, 4):
        for x in range(x1, COLS + 1):
            cv.put(x, y, 32, 7, bg)
    cv.put(x1, 1, LOWER, edge, 0)
    cv.put(x1, 3, UPPER, edge, 0)
    cv.put(x1, 2, FULL, edge, 0)
    for i, (s, fg) in enumerate(lines):
        cv.text(x1 + 2, 1 + i, s, fg, bg)
    n = COLS - x1 + 1
    for x in range(x1, COLS + 1):
        k = (x - x1) * len(rule) // n
        cv.put(x, 4, UPPER, rule[k], 0)


def waves(cv, y1, y2, seed):
    """The sea: a swell in cyan over deep blue, foam only on the highest
    crests, shade in the deep water."""
    rnd = random.Random(seed)
    phase = [rnd.uniform(0, 6.3) for _ in range(3)]
    for y in range(y1, y2 + 1):
        for x in range(1, COLS + 1):
            cv.put(x, y, 32, 7, 1)
    pix = Pix()
    top = 2 * (y1 - 1)
    for px in range(COLS):
        s = math.sin(px / 5.0 + phase[0]) + 0.5 * math.sin(px / 2.3 + phase[1])
        crest = top + 1.2 - 1.0 * s
        for py in range(top, top + 4):
            if py < crest - 0.5:
                pix.set(px, py, 0)
            elif py < crest + 0.5:
                pix.set(px, py, 15 if s > 1.2 else 11)
            elif py < crest + 1.5:
                pix.set(px, py, 3)
    pix.paint(cv)
    for x in range(1, COLS + 1):
        k = math.sin(x / 3.0 + phase[2])
        if k > 0.2:
            cv.put(x, y2, MEDIUM if k > 0.7 else LIGHT, 9, 1)
        elif rnd.random() < 0.3:
            cv.put(x, y2, rnd.choice((UPPER, LOWER)), rnd.choice((11, 15)), 1)


@screen('about')
def about():
    cv = Canvas()
    x = 2 + heading(cv, 2, 1, 'about', BLOCK, 11, 3, top_gap=True,
                     shadow=None)
    banner(cv, x + 2, [('vesk  issue 01', 15),
                       ('who we are and how this was made', 11)], 1, 9,
           [11, 3, 3, 1, 1, 8])
    waves(cv, 23, 25, 3)
    key_legend(cv, 24, PAGE_KEYS, 14, 7, bg=1)
    # a lighthouse on its rock at the right, its beam over the water
    for x, c in ((72, (LIGHT, 14, 0)), (73, (MEDIUM, 14, 0)),
                 (74, (DARK, 14, 0)), (75, (254, 14, 0)),
                 (76, (LIGHT, 14, 0))):
        cv.put(x, 23, *c)
    cv.put(75, 24, UPPER, 15, 4)
    cv.put(74, 25, LOWER, 6, 1)
    cv.put(75, 25, FULL, 12, 0)
    cv.put(76, 25, LOWER, 6, 1)
    artist_tag(cv, 3, 25, 11, bg=1)
    cv.clear_rect(1, 5, COLS, 22)
    return cv


def pencil(cv, x1, x2, y):
    """A pencil lying on row y: graphite point, sharpened wood, a yellow
    body with its facets, a metal ferrule and a pink eraser."""
    cv.put(x1, y, RIGHT, 8, 0)
    cv.put(x1 + 1, y, MEDIUM, 8, 6)
    cv.put(x1 + 2, y, DARK, 14, 6)
    for x in range(x1 + 3, x2 - 5):
        cv.put(x, y, UPPER, 14, 6)
    cv.text(x1 + 10, y, 'hb', 0, 6)
    for x, c in ((x2 - 5, (FULL, 7, 0)), (x2 - 4, (MEDIUM, 15, 7)),
                 (x2 - 3, (FULL, 7, 0)), (x2 - 2, (FULL, 13, 0)),
                 (x2 - 1, (FULL, 13, 0)), (x2, (LEFT, 5, 0))):
        cv.put(x, y, *c)


@screen('edit')
def edit():
    cv = Canvas()
    x = 2 + heading(cv, 2, 1, 'editorial', BLOCK, 14, 6,
                     top_gap=True, shadow=None)
    banner(cv, x + 2, [('vesk', 15), ('issue 01', 14)], 6, 4,
           [14, 6, 6, 4, 4, 4])
    pencil(cv, 3, 44, 23)
    tag = 'a word before you start'
    cv.text(COLS - len(tag) - 1, 23, tag, 14, 0)
    key_legend(cv, 24, PAGE_KEYS, 12, 7)
    for x in range(1, COLS + 1):
        t = abs(x - 40.5) / 40.0
        cv.put(x, 25, UPPER, 6 if t < 0.6 else 4, 0)
    artist_tag(cv, COLS - TAG_WIDTH, 25, 14)
    cv.clear_rect(1, 5, COLS, 22)
    return cv


# --------------------------------------------------------- article header --

# The name in a face three columns wide, six pixel rows tall.
TINY = {
    'v': ['#.#', '#.#', '#.#', '#.#', '#.#', '.#.'],
    'e': ['###', '#..', '##.', '#..', '#..', '###'],
    's': ['###', '#..', '###', '..#', '..#', '###'],
    'k': ['#.#', '#.#', '##.', '#.#', '#.#', '#.#'],
}


@screen('article_hdr')
def article_hdr():
    cv = Canvas()
    # a steel plate over rows 1-5, columns 1-29, lit from the upper left
    for y in range(1, 6):
        for x in range(1, 30):
            cv.put(x, y, 32, 7, 7)
    for x in range(1, 30):
        cv.put(x, 1, UPPER, 15, 7)
        cv.put(x, 5, LOWER, 8, 7)
    for y in range(1, 6):
        cv.put(29, y, RIGHT, 8, 7)
    cv.put(29, 1, UPPER, 8, 7)
    # brushed metal: streaks of light along the plate
    rnd = random.Random(6)
    for y in range(2, 5):
        x = rnd.randint(19, 22)
        while x < 28 - len(('title', 'author', 'category')[y - 2]):
            n = rnd.randint(1, 3)
            for i in range(n):
                cv.put(x + i, y, LIGHT, 15, 7)
            x += n + rnd.randint(2, 7)
    # a ribbon down the left edge, a bookmark in the plate
    for y in range(1, 7):
        cv.put(2, y, FULL, 13, 0)
        cv.put(3, y, LEFT, 5, 7)
    cv.put(2, 6, UPPER, 13, 0)
    cv.put(3, 6, 32, 7, 0)
    # the name: the logo's letterforms, three columns a letter, in chrome
    bm = [''] + layout('vesk', TINY, gap=1)
    bm = [r.ljust(len(bm[-1]), '.') for r in bm]
    rows = len(bm) // 2
    for y in range(1, 5):
        for x in range(4, 20):
            cv.put(x, y, 32, 7, 0)
    for x in range(4, 20):
        cv.put(x, 5, UPPER, 0, 7)
    lettering(cv, 5, 1, bm,
              bevelled(bm, lambda cr, lit, sh: chrome_cell(cr, rows, lit, sh)),
              chrome_edge(rows))
    cv.text(22, 1, 'emag 01', 1, 7)
    for y, label in ((2, 'title'), (3, 'author'), (4, 'category')):
        cv.text(28 - len(label), y, label, 0 if y == 2 else 1, 7)
    for y in (2, 3, 4):
        cv.put(28, y, RIGHT, 15 if y == 2 else 8, 7)
    cv.put(30, 2, '!', 15)
    cv.put(30, 3, '!', 7)
    cv.put(30, 4, '!', 8)
    # a band naming the reader, its end fading into the dark
    for x in range(30, COLS + 1):
        t = (x - 30) / 50.0
        cv.put(x, 5, *((32, 7, 1) if t < 0.6 else (MEDIUM, 1, 0) if t < 0.8
                       else (LIGHT, 1, 0)))
    cv.text(31, 5, 'vesk', 15, 1)
    cv.text(36, 5, '. article reader . issue 01', 11, 1)
    for x in range(1, COLS + 1):
        t = x / 80.0
        cv.put(x, 6, UPPER, 8 if t < 0.03 else 9 if t < 0.5 else 1, 0)
    # a rail right of the text window
    for y in range(7, 23):
        t = (y - 7) / 15.0
        cv.put(80, y, LEFT, 9 if t < 0.25 else 1 if t < 0.75 else 8, 0)
    cv.put(1, 7, '!', 7)
    cv.put(79, 22, '!', 7)
    for x in range(1, COLS + 1):
        cv.put(x, 23, LOWER, 1, 0)
        cv.put(x, 25, UPPER, 1 if 8 < x < 73 else 8, 0)
        cv.put(x, 24, 32, 7, 1)
    key_legend(cv, 24, PAGE_KEYS, 14, 7, bg=1)
    artist_tag(cv, COLS - TAG_WIDTH, 25, 9)
    return cv


# ------------------------------------------------------------------ help --

HELP_KEYS = [
    (['x'], 'exit', 'leave the magazine at once', (4, 12)),
    (['t', 'm'], 'tracks', 'open the track menu', (5, 13)),
    (['p'], 'music', 'switch the music on or off', (2, 10)),
    (['h'], 'help', 'this screen . ? tells who drew the one below', (3, 11)),
    (['a'], 'art', 'switch between ansi and ascii art', (6, 14)),
    (['-', '+'], 'speed', '- fewer + more bytes a pause; at 0 all at once',
     (1, 9)),
]


# Keys whose faces are drawn with line glyphs rather than text.
KEY_FACES = {'-': chr(H_LINE), '+': chr(197)}


def keycap(cv, x, y, label, body, light):
    """A key of five cells on row y, lit on its left, its front face on the
    row below."""
    cv.put(x, y, RIGHT, light, 0)
    cv.text(x + 1, y, ' ' + KEY_FACES.get(label, label.upper()) + ' ', 15, body)
    cv.put(x + 4, y, LEFT, body, 0)
    cv.put(x, y + 1, UPPER, 8, 0)
    for i in range(1, 4):
        cv.put(x + i, y + 1, UPPER, body, 0)
    cv.put(x + 4, y + 1, UPPER, 8, 0)


@screen('help')
def help_screen():
    cv = Canvas()
    w = heading(cv, 4, 1, 'help', SMALL, 13, 5)
    cv.text(4 + w + 4, 2, 'vesk', 15)
    cv.text(4 + w + 9, 2, 'menu hotkeys', 13)
    cv.text(4 + w + 4, 4, 'in every menu; the track menu not t m h', 7)
    bezel(cv, 5, 9, 76, 20, 'keys . they work in every menu list', 5)
    y = 9
    for keys, name, what, (body, light) in HELP_KEYS:
        x = 5
        for k in keys:
            keycap(cv, x, y, k, body, light)
            x += 6
        cv.text(18, y, name, light, 0)
        cv.put(25, y, 254, 8, 0)
        cv.text(27, y, what, 7, 0)
        y += 2
    cv.text(27, 21, ' upper or lower case, both will do ', 7, 0)
    cv.ctext(24, ' press any key to return ', 15, 5)
    for x in range(1, COLS + 1):
        t = abs(x - 40.5) / 40.0
        if cv.is_blank(x, 24):
            cv.put(x, 24, *((LIGHT, 13, 5) if t < 0.45 else (MEDIUM, 5, 0)
                            if t < 0.75 else (LIGHT, 5, 0)))
    artist_tag(cv, COLS - TAG_WIDTH, 25, 13)
    return cv
