"""The ANSI screens of the issue, each drawn as a picture of its own.

Every screen is built in layers: a background of half-block pixels and
shade ramps, then the lettering (outlined, lit from above), then the text.
The areas the program draws into (menu lists, text windows, header fields)
are left black and empty."""

import math
import random

from artlib import (Canvas, COLS, FULL, LOWER, UPPER, LEFT, RIGHT, LIGHT,
                    MEDIUM, DARK, Pix, ramp, solid, layout, lettering,
                    half_cell, screen, in_box)
from fonts import BIG, SMALL, BLOCK

# ------------------------------------------------------------- backdrops --

def sky(cv, y1, y2, colours):
    """Rows y1..y2 fading through the colours, one shade step a row."""
    steps = ramp(colours)
    n = y2 - y1 + 1
    for y in range(y1, y2 + 1):
        step = steps[int((y - y1) * (len(steps) - 1) / max(1, n - 1) + 0.5)]
        for x in range(1, COLS + 1):
            cv.put(x, y, *step)


def starfield(cv, seed, count, area, colours=(8, 7, 15, 9)):
    """Stars of a few sizes and colours on the blank cells of an area."""
    rnd = random.Random(seed)
    x1, y1, x2, y2 = area
    for _ in range(count):
        x, y = rnd.randint(x1, x2), rnd.randint(y1, y2)
        if cv.is_blank(x, y):
            cv.put(x, y, rnd.choice((250, 250, 250, 249, 249, 43)),
                   rnd.choice(colours))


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


def grid_floor(pix, horizon, vx, near, far, rows, spread=12, fan=None):
    """A floor of lines running to a vanishing point on the horizon: rows
    further apart towards the viewer, columns fanning out; the far part in
    the far colour."""
    bottom = pix.h - 1
    for py in rows:
        for px in range(pix.w):
            pix.set(px, horizon + py, far if py < 4 else near)
    for i in range(-4, 5):
        xb = vx + i * spread
        # the part near the horizon in the far colour
        mid = horizon + 4
        t = (mid - horizon) / float(bottom - horizon)
        xm = vx + (xb - vx) * t
        line(pix, vx + (xb - vx) * 0.02, horizon, xm, mid, far)
        line(pix, xm, mid, xb, bottom, near if fan is None else fan)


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


# ------------------------------------------------------------ lettering --

def chrome(levels):
    """fill() for lettering: one cell per cell row of the letters."""
    return lambda cr, col: levels[min(cr, len(levels) - 1)]


def bands(colours):
    """edge() for lettering: the pixel rows split among the colours."""
    return lambda py: colours[min(py, len(colours) - 1)]


# ---------------------------------------------------------------- logo --

@screen('logo')
def logo():
    cv = Canvas()
    # night sky running into a red dusk at the horizon (row 16)
    sky(cv, 2, 16, [0, 1, 5, 4, 6])
    # the top stays black, for the stars
    for x in range(1, COLS + 1):
        for y in range(1, 5):
            if cv.get(x, y)[:2] == (DARK, 0):
                cv.blank(x, y)
    starfield(cv, 5, 70, (1, 1, 80, 6))
    pix = Pix()
    horizon = 31
    sun(pix, 40, horizon, 19, [14, 14, 14, 6, 12, 12, 4, 5],
        [(9, 1), (12, 1), (14, 2), (17, 2)])
    ridge(pix, horizon, [(4, 6.0, 0.5), (3, 2.7, 1.9), (2, 1.3, 0.2)], 0,
          rim=5, x1=0, x2=22)
    ridge(pix, horizon, [(5, 7.0, 2.5), (2, 3.1, 0.7), (1.5, 1.4, 1.1)], 0,
          rim=5, x1=57, x2=79)
    for px in range(COLS):
        pix.set(px, horizon + 1, 13)
    grid_floor(pix, horizon + 2, 39.5, 5, 1, [0, 2, 5, 9, 14], fan=13)
    pix.paint(cv)
    # the name in chrome: the sky above its horizon line, silver below
    # it, a black outline against the sun
    bm = layout('vesk', BIG, gap=2)
    fill = chrome([solid(15), (DARK, 15, 3), (MEDIUM, 11, 3),
                   (LIGHT, 11, 1), (UPPER, 1, 7), (LIGHT, 15, 7),
                   (MEDIUM, 15, 7), (DARK, 15, 7)])
    edge = bands([15, 15, 15, 11, 11, 11, 11, 1, 7, 7, 7, 15, 15, 15, 15, 15])
    lettering(cv, 16, 4, bm, fill, edge, outline=0)
    cv.text(60, 2, 'issue 01', 15)
    cv.text(69, 2, 'dec 2026', 7)
    for x, c in ((58, 4), (59, 12)):
        cv.put(x, 2, 254, c)
    plate(cv, 19, 'e l e c t r o n i c   m a g a z i n e', 15, 0, 5)
    plate(cv, 21, 'art . texts . tunes . code', 11, 0, 1)
    return cv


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


def clouds(cv, seed, colours, area, bias=0.0, keep=None):
    """Soft clouds of shade characters: a smooth field of a few random
    ripples across and down, cut into the steps of a colour ramp."""
    rnd = random.Random(seed)
    waves = [(rnd.uniform(0.08, 0.25), rnd.uniform(0.15, 0.45),
              rnd.uniform(0, 6.3), rnd.uniform(0.5, 1.0)) for _ in range(5)]
    steps = ramp(colours)
    x1, y1, x2, y2 = area
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            if keep and keep(x, y):
                continue
            v = sum(a * math.sin(fx * x + ph) * math.sin(fy * y * 2 + ph * 1.7)
                    for fx, fy, ph, a in waves) / 2.2 + 0.5 + bias
            k = int(v * len(steps))
            if k > 0:
                cv.put(x, y, *steps[min(len(steps) - 1, k)])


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
    # deep space: a blue and violet nebula drifting across, stars in it
    clouds(cv, 4, [0, 1, 5], (1, 1, 80, 25), bias=-0.36, keep=panel)
    starfield(cv, 9, 90, (1, 1, 80, 25), colours=(8, 7, 15, 11, 9))
    planet(cv, 63, 4.4, 3.1, [15, 11, 3, 1])
    ring(cv, 63, 4.6, 9.5, 1.2, [13, 5], 3.1)
    # the name, burning: red at the tips, white heat at the base
    bm = layout('vesk', BIG, gap=1)
    fill = chrome([(MEDIUM, 12, 4), (DARK, 12, 4), solid(12), (MEDIUM, 12, 6),
                   (LIGHT, 14, 6), (MEDIUM, 14, 6), (DARK, 14, 6), solid(14)])
    edge = bands([12, 12, 12, 12, 12, 12, 12, 6, 6, 14, 14, 14, 14, 14, 14, 14])
    lettering(cv, 3, 2, bm, fill, edge, outline=0, light=15)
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
    x = 18
    for k, what in legend:
        cv.text(x, 24, ' ' + k + ' ', 15, 4)
        x += len(k) + 3
        cv.text(x, 24, ' ' + what + ' ', 7, 0)
        x += len(what) + 4
    return cv


def bezel(cv, x1, y1, x2, y2, title):
    """A raised metal frame round the black cells x1..x2, y1..y2: lit from
    the upper left, a title bar on top and a shadow to the lower right."""
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            cv.put(x, y, 32, 7, 0)
    left, right, top, bot = x1 - 2, x2 + 1, y1 - 2, y2 + 1
    for x in range(left, right + 1):
        # the top edge's upper half keeps the background behind it
        cv.put(x, top, LOWER, 7, cv.get(x, top)[2])
        cv.put(x, top + 1, 32, 7, 1)
        cv.put(x, bot, UPPER, 8, 0)
    for y in range(top + 1, bot):
        cv.put(left, y, FULL, 7, 0)
    for y in range(top + 2, bot):
        cv.put(left + 1, y, RIGHT, 15, 0)
        cv.put(right, y, LEFT, 8, 0)
    cv.text(x1, top + 1, ' ' + title + ' ', 15, 1)
    for i, c in enumerate((9, 11, 15)):
        cv.put(right - 4 + i, top + 1, 254, c, 1)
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
            cv.put(x, y, g, pad if g == 254 else colour, 0)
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
    cv.put(x1, y1, 249, 8, 0)
    for i, (s, fg) in enumerate(lines):
        cv.text(x1 + 2, y1 + 1 + i, s, fg, 0)
    for y in range(y1, y2 + 1):
        cv.put(x2 + 1, y, LEFT, 8, 4)


def double_frame(cv, x1, y1, x2, y2, title, colours):
    """A double-line frame one cell outside x1..x2, y1..y2, its title in a
    gap of the top edge; colours: top and left, bottom and right, title."""
    lit, dark, tc = colours
    left, right, top, bot = x1 - 1, x2 + 1, y1 - 1, y2 + 1
    for x in range(left + 1, right):
        cv.put(x, top, 205, lit, 0)
        cv.put(x, bot, 205, dark, 0)
    for y in range(top + 1, bot):
        cv.put(left, y, 186, lit, 0)
        cv.put(right, y, 186, dark, 0)
    cv.put(left, top, 201, lit, 0)
    cv.put(right, top, 187, lit, 0)
    cv.put(left, bot, 200, lit, 0)
    cv.put(right, bot, 188, dark, 0)
    cv.put(left + 2, top, 181, lit, 0)
    cv.text(left + 3, top, ' ' + title + ' ', tc, 0)
    cv.put(left + 5 + len(title), top, 198, lit, 0)
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            cv.put(x, y, 32, 7, 0)


@screen('tutors')
def tutors():
    cv = Canvas()
    # the board: dark red laminate with a grid of vias
    for y in range(1, 26):
        for x in range(1, COLS + 1):
            cv.put(x, y, LIGHT, 4, 0)
    for y in range(2, 26, 3):
        for x in range(3 + (y % 2) * 2, COLS, 6):
            cv.put(x, y, 250, 6, 0)
    # the heading, white-hot metal cooling to red
    bm = layout('tutorials', SMALL, gap=1)
    fill = chrome([solid(15), (UPPER, 15, 7), (UPPER, 7, 4), (LOWER, 12, 4),
                   (DARK, 12, 4)])
    edge = bands([15, 15, 15, 7, 7, 4, 4, 12, 12, 12])
    lettering(cv, 3, 2, bm, fill, edge, outline=0, shadow=0, offset=(1, 2))
    cv.text(3, 9, ' learn . code . hack ', 14, 0)
    chip(cv, 67, 3, 78, 7, [('vesk', 15), ('issue', 7), ('  01', 14)])
    double_frame(cv, 17, 13, 62, 21, 'pick a tutorial', (12, 4, 15))
    frame_area = in_box(16, 12, 63, 22)
    top_area = in_box(2, 1, 64, 9)
    chip_area = in_box(66, 2, 79, 8)
    legend_area = in_box(14, 24, 67, 24)

    def free(x, y):
        return not (frame_area(x, y) or top_area(x, y) or chip_area(x, y)
                    or legend_area(x, y))

    starts = ([(15, y, -1) for y in range(13, 22, 2)] +
              [(64, y, 1) for y in range(13, 22, 2)])
    used = traces(cv, 17, starts, 6, 14, free)
    # legs of the chip run down into the board
    legs = [(x, 9, 0) for x in range(68, 78, 2)]
    for x, y, _ in legs:
        n = random.Random(x).randint(2, 6)
        for i in range(n):
            if (x, y + i) in used or frame_area(x, y + i):
                break
            cv.put(x, y + i, V_LINE, 6, 0)
        else:
            cv.put(x, y + n, 254, 14, 0)
    # two status lights, a resistor and a capacitor where the board is bare
    cv.put(65, 11, 254, 10, 0)
    cv.put(67, 11, 254, 12, 0)
    resistor = [(H_LINE, 7, 0), (RIGHT, 6, 0), (186, 4, 6), (186, 2, 6),
                (186, 14, 6), (LEFT, 6, 0), (H_LINE, 7, 0)]
    capacitor = [[(LOWER, 9, 0), (LOWER, 1, 0)], [(43, 15, 1), (FULL, 1, 0)],
                 [(UPPER, 8, 0), (UPPER, 8, 0)]]
    bare = lambda x, y: cv.get(x, y)[0] in (LIGHT, 250)
    for (x, y), part in (((4, 11), [resistor]), ((72, 22), capacitor),
                         ((44, 23), [resistor])):
        if all(bare(x + i, y + j) for j, row in enumerate(part)
               for i in range(len(row))):
            for j, row in enumerate(part):
                for i, cell in enumerate(row):
                    cv.put(x + i, y + j, *cell)
    legend = [('bgn', 'beginner'), ('avg', 'average'), ('adv', 'advanced')]
    x = 15
    for k, what in legend:
        cv.text(x, 24, ' ' + k + ' ', 15, 4)
        cv.text(x + 5, 24, ' ' + what + ' ', 7, 0)
        x += 5 + len(what) + 2 + 3
    return cv


# -------------------------------------------------------------- articles --

RAIN_GLYPHS = [ord(c) for c in '0123456789abcdefxyz$#%&'] + [
    157, 159, 224, 225, 227, 228, 229, 230, 232, 233, 234, 235, 236, 238]


def rain(cv, seed, area, keep, density=0.55):
    """Columns of falling letters: a white head, a green trail that fades
    into the dark."""
    rnd = random.Random(seed)
    x1, y1, x2, y2 = area
    for x in range(x1, x2 + 1):
        if rnd.random() > density:
            continue
        for _ in range(rnd.randint(1, 2)):
            head = rnd.randint(y1, y2 + 8)
            n = rnd.randint(6, 18)
            for i in range(n):
                y = head - i
                if y < y1 or y > y2 or keep(x, y):
                    continue
                k = i / float(n)
                fg, bg = ((15, 2) if i == 0 else (11, 0) if i == 1 else
                          (10, 0) if k < 0.4 else (2, 0) if k < 0.8 else
                          (8, 0))
                cv.put(x, y, rnd.choice(RAIN_GLYPHS), fg, bg)


def monitor(cv, x1, y1, x2, y2, led):
    """A terminal's case round the black screen x1..x2, y1..y2: a grey
    bezel lit from above, the glass edge, its lights and its name."""
    left, right, top, bot = x1 - 3, x2 + 3, y1 - 2, y2 + 2
    for y in range(top, bot + 1):
        for x in range(left, right + 1):
            cv.put(x, y, FULL, 7, 0)
    for x in range(left, right + 1):
        cv.put(x, top, LOWER, 7, 0)
        cv.put(x, top + 1, UPPER, 15, 7)
        cv.put(x, bot, UPPER, 8, 0)
        cv.put(x, bot - 1, LOWER, 8, 7)
    for y in range(top + 1, bot):
        cv.put(left, y, RIGHT, 15, 0)
        cv.put(right, y, LEFT, 8, 0)
    for y in range(y1 - 1, y2 + 2):
        for x in range(x1 - 1, x2 + 2):
            cv.put(x, y, 32, 7, 0)
    for x in range(x1 - 1, x2 + 2):
        cv.put(x, y1 - 1, UPPER, 8, 0)
        cv.put(x, y2 + 1, LOWER, 7, 0)
    for y in range(y1, y2 + 1):
        cv.put(x1 - 1, y, LEFT, 8, 0)
        cv.put(x2 + 1, y, RIGHT, 7, 0)
    cv.put(right - 3, bot - 1, 254, led, 7)
    cv.put(right - 5, bot - 1, 254, 6, 7)
    cv.text(left + 3, bot - 1, 'vt-25', 8, 7)


@screen('articles')
def articles():
    cv = Canvas()
    case = in_box(14, 11, 65, 23)
    heading_box = in_box(1, 1, 58, 9)
    label = in_box(61, 2, 72, 5)
    rain(cv, 23, (1, 1, 79, 25),
         lambda x, y: (case(x, y) or heading_box(x, y) or label(x, y) or
                       y == 24), 0.8)
    bm = layout('articles', SMALL, gap=1)
    fill = chrome([solid(15), (UPPER, 15, 3), (UPPER, 11, 2), (LOWER, 10, 2),
                   (DARK, 10, 2)])
    edge = bands([15, 15, 15, 11, 11, 2, 2, 10, 10, 10])
    lettering(cv, 4, 2, bm, fill, edge, outline=0, shadow=1, offset=(1, 1))
    cv.text(4, 9, ' news . views . history ', 10, 0)
    cv.text(62, 3, ' vesk ', 15, 0)
    cv.text(62, 4, ' issue 01 ', 10, 0)
    monitor(cv, 17, 13, 62, 21, 10)
    cv.text(17, 11, ' pick an article ', 0, 7)
    legend = [('up down', 'to move'), ('enter', 'to read'),
              ('back', 'returns')]
    x = 13
    for k, what in legend:
        cv.text(x, 24, ' ' + k + ' ', 0, 2)
        cv.text(x + len(k) + 2, 24, ' ' + what + ' ', 10, 0)
        x += len(k) + len(what) + 4 + 3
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


def page_heading(cv, word, colours, outline, texture=None):
    """A heading in the block capitals on rows 1-4, one colour for each of
    its six pixel rows, an outline round it; texture, when given, is the
    cell for the letters' middle row (cell row 2)."""
    bm = [''] + layout(word, BLOCK, gap=2)
    edge = bands([0] + list(colours))

    def fill(cr, col):
        if cr == 2 and texture:
            return texture
        return half_cell(edge(2 * cr), edge(2 * cr + 1))
    return 2 + lettering(cv, 2, 1, bm, fill, edge, outline=outline)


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
            cv.put(x, y2, rnd.choice((249, 250)), rnd.choice((11, 15)), 1)


@screen('about')
def about():
    cv = Canvas()
    x = page_heading(cv, 'about', [15, 15, 11, 3, 3, 9], outline=1,
                     texture=(DARK, 11, 3))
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
    x = page_heading(cv, 'editorial', [15, 14, 14, 6, 6, 12], outline=4,
                     texture=(MEDIUM, 14, 6))
    banner(cv, x + 2, [('vesk', 15), ('issue 01', 14)], 6, 4,
           [14, 6, 6, 4, 4, 4])
    pencil(cv, 3, 44, 23)
    tag = 'a word before you start'
    cv.text(COLS - len(tag) - 1, 23, tag, 14, 0)
    key_legend(cv, 24, PAGE_KEYS, 12, 7)
    for x in range(1, COLS + 1):
        t = abs(x - 40.5) / 40.0
        cv.put(x, 25, UPPER, 6 if t < 0.6 else 4, 0)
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
        while x < 27 - len(('title', 'author', 'category')[y - 2]):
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
    # the name, blue with a white edge on top
    bm = [''] + layout('vesk', TINY, gap=1)
    edge = bands([7, 15, 11, 9, 9, 1, 1])
    lettering(cv, 5, 1, bm,
              lambda cr, col: half_cell(edge(2 * cr), edge(2 * cr + 1)),
              edge)
    cv.text(5, 5, 'emag 01', 1, 7)
    for y, label in ((2, 'title'), (3, 'author'), (4, 'category')):
        cv.text(27 - len(label), y, label, 0 if y == 2 else 1, 7)
    for y in (2, 3, 4):
        cv.put(28, y, 175, 15 if y == 2 else 8, 7)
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
    return cv


# ------------------------------------------------------------------ help --

HELP_KEYS = [
    (['x'], 'exit', 'leave the magazine at once', (4, 12)),
    (['t', 'm'], 'tracks', 'open the track menu', (5, 13)),
    (['p'], 'music', 'switch the music on or off', (2, 10)),
    (['h'], 'help', 'this screen', (3, 11)),
    (['a'], 'art', 'switch between ansi and ascii art', (6, 14)),
    (['-', '+'], 'speed', 'fewer / more bytes between pauses; at 0 '
     'all at once', (1, 9)),
]


def keycap(cv, x, y, label, body, light):
    """A key of five cells on row y, lit on its left, its front face on the
    row below."""
    cv.put(x, y, RIGHT, light, 0)
    cv.text(x + 1, y, ' ' + label.upper() + ' ', 15, body)
    cv.put(x + 4, y, LEFT, body, 0)
    cv.put(x, y + 1, UPPER, 8, 0)
    for i in range(1, 4):
        cv.put(x + i, y + 1, UPPER, body, 0)
    cv.put(x + 4, y + 1, UPPER, 8, 0)


@screen('help')
def help_screen():
    cv = Canvas()
    # the keyboard's case: a dark plate with a grain of dots
    for y in range(8, 22):
        for x in range(3, 79):
            cv.put(x, y, LIGHT, 8, 0) if (x + y) % 2 else cv.put(x, y, 250,
                                                                 8, 0)
    for x in range(3, 79):
        cv.put(x, 7, LOWER, 7, 0)
        cv.put(x, 22, UPPER, 8, 0)
    bm = layout('help', SMALL, gap=1)
    fill = chrome([solid(15), (UPPER, 15, 5), (UPPER, 13, 5), (LOWER, 13, 5),
                   (DARK, 13, 5)])
    edge = bands([15, 15, 15, 13, 13, 5, 5, 13, 13, 13])
    w = lettering(cv, 4, 1, bm, fill, edge, outline=0, shadow=8,
                  offset=(1, 1))
    cv.text(4 + w + 4, 2, 'vesk', 15)
    cv.text(4 + w + 9, 2, 'menu hotkeys', 13)
    cv.text(4 + w + 4, 4, 'they work in every menu list', 7)
    y = 9
    for keys, name, what, (body, light) in HELP_KEYS:
        for x in range(4, 78):
            cv.put(x, y, 32, 7, 0)
        x = 5
        for k in keys:
            keycap(cv, x, y, k, body, light)
            x += 6
        cv.text(18, y, name, light, 0)
        cv.put(25, y, 250, 8, 0)
        cv.text(27, y, what, 7, 0)
        y += 2
    cv.text(27, 21, ' upper or lower case, both will do ', 8, 0)
    cv.ctext(24, ' press any key to return ', 15, 5)
    for x in range(1, COLS + 1):
        t = abs(x - 40.5) / 40.0
        if cv.is_blank(x, 24):
            cv.put(x, 24, *((LIGHT, 13, 5) if t < 0.45 else (MEDIUM, 5, 0)
                            if t < 0.75 else (LIGHT, 5, 0)))
    return cv
