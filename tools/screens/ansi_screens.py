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
- two frames of one metal: bezel(), a raised grey frame with a title bar in
  the screen's colour and a shade shadow, round the main menu's and the
  articles' lists; metal_frame(), rails lit on the sides turned to the
  light and dimming away from it, held by rivets, with a title tab, round
  the tutorials' list and the help's keys;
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
    pix = Pix()
    horizon, r, vx = 35, 17, 39.5
    # dusk: rings of glow round the setting sun, red close to it, through
    # violet and blue into the night; wider than tall, and rippled further
    # out like thin cloud
    halo = [(r + 4, 5), (r + 11, 1)]

    def sky(px, py):
        if py > horizon:
            return None
        d = math.hypot((px + 0.5 - vx) * 0.75, py + 0.5 - horizon)
        d += 1.4 * math.sin(px / 4.3 + py / 2.2) * min(1.0, d / r - 1)
        if d < r * 0.5:
            return 0
        return next((c for lim, c in halo if d < lim), None)
    pix.fill(sky)
    sun_disc(pix, vx, horizon, r, [(9, 1), (12, 1), (14, 2)])
    # hills in silhouette against the glow either side of the sun
    ridge(pix, horizon, [(3, 5.0, 0.5), (2, 2.7, 1.9), (1, 1.3, 0.2)], 0,
          rim=13, x1=6, x2=27)
    ridge(pix, horizon, [(4, 6.0, 2.5), (2, 3.1, 0.7), (1, 1.4, 1.1)], 0,
          rim=13, x1=52, x2=74)
    floor(pix, horizon, vx, 47)
    # thin cloud drifting across the sun and the glow, dark against both
    for px0, n, py in ((3, 17, 24), (27, 11, 23), (49, 21, 26), (14, 11, 29),
                       (58, 15, 30), (65, 12, 20), (8, 9, 33), (63, 9, 33)):
        for px in range(px0, px0 + n):
            c = pix.get(px, py)
            pix.set(px, py, 0 if c in (1, 5) else 1)
    pix.paint(cv)
    starfield(cv, 5, 140, (1, 2, 80, 14), colours=(8, 7, 15, 9, 13))
    # the first stars come out in the blue of the dusk as well
    rnd = random.Random(8)
    for _ in range(60):
        x, y = rnd.randint(1, COLS), rnd.randint(2, 14)
        if cv.get(x, y) in ((32, 7, 1), (FULL, 1, 0)):
            cv.put(x, y, rnd.choice((UPPER, LOWER)), rnd.choice((7, 15, 9)), 1)
    vesk_name(cv, 16, 2, BIG)
    cv.text(3, 1, 'e l e c t r o n i c   m a g a z i n e', 15)
    cv.text(63, 1, 'issue 01', 14)
    cv.text(72, 1, 'dec 2026', 7)
    cv.ctext(25, 'art . texts . tunes . code', 11)
    artist_tag(cv, COLS - TAG_WIDTH, 25, 13)
    return cv


def sun_disc(pix, cx, horizon, r, cuts):
    """The setting sun, its centre on the horizon: yellow at the top, going red
    and then dark red towards its foot and its sides, so that its tones
    curve with the disc; cuts are (pixel row from the top, thickness) of
    the gaps across its lower half."""
    top = horizon - r + 1
    for py in range(top, horizon + 1):
        k = py - top
        if any(a <= k < a + t for a, t in cuts):
            continue
        for px in range(int(cx - r) - 1, int(cx + r) + 2):
            dx = px + 0.5 - cx
            dy = horizon + 1 - (py + 0.5)
            if dx * dx + dy * dy > r * r:
                continue
            v = 0.8 * k / r + 0.3 * (dx / r) ** 2
            pix.set(px, py, 14 if v < 0.4 else
                    12 if v < 0.7 else 4)


def floor(pix, horizon, vx, bottom):
    """A floor below the horizon down to the pixel row bottom: cross lines
    that close up towards the horizon, glowing at the middle and dimming
    to the sides, and lines fanning out from the vanishing point, drawn
    over them so that no line is broken."""
    for k, py in enumerate(range(horizon + 2, bottom + 1)):
        if py - horizon not in (2, 4, 7, 11):
            continue
        reach = 8 + 3 * (py - horizon)
        for px in range(pix.w):
            d = abs(px + 0.5 - vx)
            if d < 1.7 * reach:
                pix.set(px, py, 13 if d < reach else 5)
    for i in range(-5, 6):
        line(pix, vx + i * 1.6, horizon, vx + i * 11.0, bottom,
             13 if abs(i) < 3 else 5)


def planet(cv, cx, cy, r, colours):
    """A sphere lit from the upper left, in half-block pixels.  (cx, cy) is
    its centre in cell units, r its radius in cell heights (a pixel, half a
    cell tall and one wide, is square).  Its tones are crescents that
    follow the surface: colours run from the lit side to the dark side,
    the darkest lifted by a faint rim of light on the far edge."""
    lx, ly, lz = -0.62, -0.45, 0.64
    ln = math.sqrt(lx * lx + ly * ly + lz * lz)
    lx, ly, lz = lx / ln, ly / ln, lz / ln
    n = len(colours)

    def colour(px, py):
        dx = (px + 0.5 - cx) * 0.5 / r
        dy = ((py + 0.5) / 2.0 - cy) / r
        d2 = dx * dx + dy * dy
        if d2 > 1.0:
            return None
        dz = math.sqrt(1.0 - d2)
        lt = max(0.0, dx * lx + dy * ly + dz * lz)
        k = sum(lt < t for t in (0.9, 0.7, 0.4)[:n - 1])
        if d2 > 0.8 and dx > 0.3:
            k = min(k, n - 2)
        return colours[k]
    pix = Pix()
    pix.fill(colour)
    pix.paint(cv)


def ring(cv, cx, cy, rx, ry, colours, r_planet):
    """A flat ring round a planet at (cx, cy) in cell units, tilted so that
    its left end dips: the half in front of the planet is drawn over it,
    the half behind only beside it."""
    pix = Pix()
    tilt = -0.12
    for i in range(720):
        a = i * math.pi / 360
        for scale, colour in zip((1.0, 0.9), colours):
            ex, ey = rx * scale * math.cos(a), ry * scale * math.sin(a)
            fx = cx + ex * math.cos(tilt) - ey * math.sin(tilt) * 2
            fy = cy + ex * math.sin(tilt) / 2 + ey * math.cos(tilt)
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
    def nebula(px, py):
        x, y = px + 0.5, py / 2.0 + 0.25
        spine = 24.5 - 0.16 * x - 2.2 * math.sin(x / 11.0)
        d = (y - spine) / (3.4 + 1.2 * math.sin(x / 7.0 + 1.0))
        lanes = 0.8 + 0.2 * math.cos(1.7 * (y - spine) + x / 6.5 +
                                     0.8 * math.sin(x / 3.3))
        v = math.exp(-d * d) * lanes * (0.6 + 0.4 * x / COLS)
        for limit, c in ((0.66, 13), (0.44, 5), (0.2, 1)):
            if v > limit:
                return c
        return None
    cloud = Pix()
    cloud.fill(nebula)
    cloud.paint(cv, keep=panel)
    starfield(cv, 9, 160, (1, 1, 80, 25), colours=(8, 7, 15, 11, 9))
    planet(cv, 64, 3.6, 2.7, [15, 11, 3, 1])
    ring(cv, 64, 3.7, 8.0, 1.3, [13, 5], 2.7)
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


def dip_chip(cv, x1, y1, x2, y2, lines):
    """A chip in its package, lying on the board: a black body whose top and
    left edges catch the light and whose right and bottom edges fall into
    shade, a notch at its left end, a row of legs along the top and the
    bottom (lit on the side turned to the light), its label printed on it."""
    pix = Pix()
    pt, pb = 2 * (y1 - 1), 2 * y2 - 1
    for px in range(x1 - 1, x2):
        pix.set(px, pt, 7 if px < x1 + (x2 - x1) // 2 else 8)
        pix.set(px, pb, 8)
    for py in range(pt, pb + 1):
        pix.set(x1 - 1, py, 7 if py < pt + 3 else 8)
        pix.set(x2 - 1, py, 8)
    pix.set(x1 - 1, pt, None)
    pix.set(x2 - 1, pb, None)
    pix.paint(cv)
    for y in range(y1 + 1, y2):
        for x in range(x1 + 1, x2 - 1):
            cv.put(x, y, 32, 7, 0)
        cv.put(x1, y, RIGHT if y != (y1 + y2) // 2 else FULL, 7, 0)
        cv.put(x2, y, LEFT, 8, 0)
    cv.put(x1, (y1 + y2) // 2, RIGHT, 8, 0)
    for x in range(x1 + 1, x2, 2):
        cv.put(x, y1 - 1, LOWER, 15 if x < x1 + 4 else 7, 0)
        cv.put(x, y2 + 1, UPPER, 7 if x < x1 + 4 else 8, 0)
    for i, (s, fg) in enumerate(lines):
        cv.text(x1 + 2, y1 + 1 + i, s, fg, 0)


def wire(cv, points, colour, pad=14):
    """A copper trace along the corners given (x, y), in box-drawing
    lines, the bends rounded into corner glyphs, a pad at its end."""
    path = [(points[0][0], points[0][1], 0, 0)]
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = (bx > ax) - (bx < ax), (by > ay) - (by < ay)
        x, y = ax, ay
        while (x, y) != (bx, by):
            x, y = x + dx, y + dy
            path.append((x, y, dx, dy))
    d = path[1][2:]
    path[0] = path[0][:2] + d
    for x, y, g in trace_glyphs(path, (V_LINE, H_LINE),
                                lambda a, b: CORNERS[a + b], 254):
        cv.put(x, y, g, pad if g == 254 else colour, 0)


def capacitor(pix, px, py, h):
    """A can capacitor standing on the board, four pixels wide and h tall,
    at pixel (px, py): a silver top, a blue sleeve lit from the left, its
    highlight a third of the way in, the marking stripe on its shaded
    side."""
    pix.set(px + 1, py, 7)
    pix.set(px + 2, py, 8)
    for i, c in enumerate((15, 7, 7, 8)):
        pix.set(px + i, py + 1, c)
    for j in range(2, h - 1):
        for i, c in enumerate((9, 15, 1, 8)):
            pix.set(px + i, py + j, c)
    pix.set(px + 1, py + h - 1, 1)
    pix.set(px + 2, py + h - 1, 1)


def led(pix, px, py):
    """A red light, its dome six pixels wide with a white glint at its
    upper left, on a grey collar."""
    dome = ['.ccc4.', 'cwwc44', 'cwcc44', 'ccc444', '.c444.']
    for j, r in enumerate(dome):
        for i, c in enumerate(r):
            if c != '.':
                pix.set(px + i, py + j, {'c': 12, 'w': 15, '4': 4}[c])
    for i, c in enumerate((7, 7, 7, 8, 8, 8)):
        pix.set(px + i, py + 5, c)


def crystal(pix, px, py, w):
    """A crystal in its silver can, lying down: w pixels long and three
    tall, its ends rounded, lit along the top."""
    for i in range(w):
        end = i in (0, w - 1)
        pix.set(px + i, py, None if end else 15 if i < w // 2 else 7)
        pix.set(px + i, py + 1, 7)
        pix.set(px + i, py + 2, None if end else 8)


def resistor(cv, x, y, bands, lead=2):
    """A resistor lying on row y from column x: a lead, a tan body rounded
    at both ends with its colour bands, lit from above, and a lead."""
    for i in range(lead):
        cv.put(x + i, y, H_LINE, 7, 0)
    x += lead
    cv.put(x, y, RIGHT, 14, 0)
    body = [(UPPER, 14, 6)] + [(UPPER, t, b) for t, b in bands] + \
        [(UPPER, 14, 6)]
    for i, c in enumerate(body):
        cv.put(x + 1 + i, y, *c)
    x += 1 + len(body)
    cv.put(x, y, LEFT, 6, 0)
    for i in range(1, lead + 1):
        cv.put(x + i, y, H_LINE, 8, 0)


def mount_hole(cv, x, y):
    """A plated mounting hole: a ring of gold round a black hole, lit on its
    upper left."""
    for i, c in enumerate(((LOWER, 14, 0), (LOWER, 6, 0))):
        cv.put(x + i, y, *c)
    for i, c in enumerate(((UPPER, 14, 0), (UPPER, 6, 0))):
        cv.put(x + i, y + 1, *c)


@screen('tutors')
def tutors():
    cv = Canvas()
    heading(cv, 3, 2, 'tutorials', SMALL, 12, 4)
    cv.text(3, 9, ' learn . code . hack ', 14, 0)
    # the board: dark solder mask, the parts lit from the upper left
    dip_chip(cv, 67, 3, 78, 7, [('vesk', 15), ('issue', 7), ('  01', 14)])
    metal_frame(cv, 17, 13, 62, 21,
                rivets=[(16, 11), (27, 11), (40, 11), (53, 11), (63, 11),
                        (16, 22), (40, 22), (63, 22)])
    title = ' pick a tutorial '
    cv.put(17, 12, RIGHT, 12, 0)
    cv.text(18, 12, title, 15, 4)
    cv.put(18 + len(title), 12, LEFT, 4, 0)
    for i, c in enumerate((12, 15, 7)):
        cv.put(58 + i, 12, 254, c, 0)
    pix = Pix()
    capacitor(pix, 3, 21, 7)
    capacitor(pix, 73, 31, 6)
    led(pix, 4, 36)
    crystal(pix, 67, 25, 8)
    pix.paint(cv)
    resistor(cv, 2, 17, [(12, 4), (13, 5), (8, 0)])
    resistor(cv, 66, 21, [(10, 2), (12, 4), (14, 6)])
    for x, y, s in ((9, 12, 'c1'), (3, 16, 'r1'), (10, 21, 'd1'),
                    (76, 12, 'y1'), (70, 17, 'c2'), (74, 20, 'r2'),
                    (64, 7, 'u1')):
        cv.text(x, y, s, 8, 0)
    mount_hole(cv, 2, 24)
    mount_hole(cv, 78, 1)
    # traces from the parts' leads to pads beside the frame and the chip
    for pts in ([(6, 15), (6, 16), (10, 16), (10, 14), (14, 14)],
                [(13, 17), (14, 17)],
                [(1, 17), (1, 20)],
                [(7, 22), (7, 23), (14, 23)],
                [(68, 9), (68, 11), (65, 11)],
                [(72, 9), (72, 11), (79, 11), (79, 14)],
                [(76, 9), (76, 10), (78, 10)],
                [(67, 14), (67, 15), (65, 15)],
                [(78, 17), (79, 17), (79, 19)],
                [(77, 21), (78, 21), (78, 23), (74, 23)]):
        wire(cv, pts, 6)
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


def sea(pix, py1, py2, seed, x1=0):
    """The sea over the pixel rows py1..py2 from column x1 on, at night: a
    swell whose surface steps between the two top rows, its slopes that
    face the light (from the left) cyan, those turned away dark cyan,
    white only on the highest crests; below it deep blue with one long
    swell line.  Above a low crest the pixel stays as it was."""
    rnd = random.Random(seed)
    phase = [rnd.uniform(0, 6.3) for _ in range(3)]

    def height(px):
        return (math.sin(px / 4.7 + phase[0]) +
                0.45 * math.sin(px / 2.1 + phase[1]))
    for px in range(x1, COLS):
        h = height(px)
        lit = height(px + 1) > height(px - 1)
        top = py1 if h > -0.1 else py1 + 1
        pix.set(px, top, 15 if h > 1.2 else 11 if lit else 3)
        for py in range(top + 1, py2 + 1):
            pix.set(px, py, 3 if py == top + 1 and lit else 1)
        if py2 - py1 >= 4:
            line_py = py2 - 1 + int(round(0.5 + 0.5 * math.sin(px / 7.0 +
                                                                phase[2])))
            if math.sin(px / 2.3 + phase[1]) > 0.4:
                pix.set(px, min(py2, line_py), 3)


def lighthouse(pix, px, py):
    """A lighthouse eight pixels tall, its lamp at pixel (px, py): a red
    roof over the lit lantern, a gallery, then a tower banded red and white
    that widens to its foot, lit from the left, on a dark rock; its beam
    fans out to the left."""
    for i, c in enumerate((4, 12, 4)):
        pix.set(px - 1 + i, py - 1, c if i == 1 else None)
    pix.set(px - 1, py, 14)
    pix.set(px, py, 15)
    pix.set(px + 1, py, 6)
    for i, c in enumerate((7, 7, 8, 8, 8)):
        pix.set(px - 2 + i, py + 1, c)
    bands = ((15, 7, 8), (12, 4, 4), (15, 7, 8), (12, 4, 4))
    for j, band in enumerate(bands):
        for i, c in enumerate(band):
            pix.set(px - 1 + i, py + 2 + j, c)
    for i, c in enumerate((7, 7, 8, 8, 8, 8, 8)):
        pix.set(px - 3 + i, py + 6, c)
    # the beam: a wedge of light from the lamp that widens to the left and
    # pales into the sky
    for d in range(2, 32):
        for dy in range(-(d // 5), d // 8 + 1):
            c = 15 if d < 3 else 14 if d < 5 else 9
            pix.set(px - 1 - d, py + dy, c)


@screen('about')
def about():
    cv = Canvas()
    x = 2 + heading(cv, 2, 1, 'about', BLOCK, 11, 3, top_gap=True,
                     shadow=None)
    pix = Pix()
    # a night sky over the sea right of the heading, the lighthouse at its
    # right end
    for py in range(0, 8):
        for px in range(x, COLS):
            pix.set(px, py, 1 if px > x or 0 < py < 7 else None)
    sea(pix, 6, 7, 11, x1=x + 1)
    lighthouse(pix, 75, 1)
    # the sea again below the window
    sea(pix, 44, 49, 3)
    pix.paint(cv)
    for xx in range(1, COLS + 1):
        cv.put(xx, 24, 32, 7, 1)
    cv.text(x + 2, 3, 'who we are and how this was made', 11, 1)
    key_legend(cv, 24, PAGE_KEYS, 14, 7, bg=1)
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

# The name in a face three pixels wide and eight tall: the logo's letters
# drawn small enough to sit beside the label plate.
MARK = {
    'v': ['#.#', '#.#', '#.#', '#.#', '#.#', '#.#', '.#.', '.#.'],
    'e': ['.#.', '#.#', '#.#', '###', '#..', '#..', '#.#', '.#.'],
    's': ['.##', '#..', '#..', '.#.', '..#', '..#', '..#', '##.'],
    'k': ['#..', '#..', '#.#', '#.#', '##.', '#.#', '#.#', '#.#'],
}

# The mark's colour by pixel row: white where the light from above falls,
# through cyan into its dark tone at the foot.
MARK_TONES = [15, 15, 11, 11, 11, 3, 3, 3]


def mark(pix, px0, py0):
    """The name at pixel (px0, py0), lit from the upper left: a grey
    shadow falls one pixel right and down."""
    bm = layout('vesk', MARK, gap=2)
    on = {(px, py) for py, r in enumerate(bm) for px, c in enumerate(r)
          if c == '#'}
    for px, py in on:
        if (px + 1, py + 1) not in on:
            pix.set(px0 + px + 1, py0 + py + 1, 8)
    for px, py in on:
        pix.set(px0 + px, py0 + py, MARK_TONES[py])


def label_plate(pix, x1, x2, y1, y2):
    """A raised plate over the cells x1..x2, y1..y2 (1-based), its corners
    rounded: the light from the upper left catches its top and left edges,
    its right and bottom edges fall into shade."""
    pt, pb = 2 * (y1 - 1) + 1, 2 * y2 - 2
    for py in range(pt, pb + 1):
        for px in range(x1 - 1, x2):
            corner = px in (x1 - 1, x2 - 1) and py in (pt, pb)
            if corner:
                continue
            if py == pt or px == x1 - 1:
                c = 15
            elif py == pb or px == x2 - 1:
                c = 8
            else:
                c = 7
            pix.set(px, py, c)


@screen('article_hdr')
def article_hdr():
    cv = Canvas()
    pix = Pix()
    mark(pix, 0, 1)
    label_plate(pix, 20, 29, 1, 5)
    # the reader's band, tapering off to the right into a line
    for px in range(30, 80):
        if px < 67:
            pix.set(px, 8, 1)
        if px < 74:
            pix.set(px, 9, 1 if px < 70 else 8)
    # a rail right of the text window, bright where the light falls
    for py in range(13, 44):
        t = (py - 13) / 30.0
        pix.set(79, py, 15 if t < 0.07 else 9 if t < 0.3 else 1 if t < 0.8
                else 8)
    # the key bar: its top edge and left end lit, a glint near the light
    for px in range(79):
        pix.set(px, 46, 1)
        pix.set(px, 47, 1)
        if 0 < px < 78:
            pix.set(px, 45, 15 if px < 5 else 9)
    pix.set(0, 46, 9)
    pix.set(0, 47, 9)
    pix.paint(cv)
    # the plate's lit left edge and the rail are half a cell wide
    for y in range(2, 5):
        cv.put(20, y, RIGHT, 15, 0)
    for y in range(7, 23):
        cv.put(COLS, y, LEFT, cv.get(COLS, y)[1], 0)
    # the band and the bar hold text: their face cells become blanks on blue
    for y, x1, x2 in ((5, 31, 67), (24, 2, 79)):
        for x in range(x1, x2 + 1):
            cv.put(x, y, 32, 7, 1)
    for y, label in ((2, 'title'), (3, 'author'), (4, 'category')):
        cv.text(29 - len(label), y, label, 0 if y == 2 else 1, 7)
    cv.put(30, 2, '!', 15)
    cv.put(30, 3, '!', 7)
    cv.put(30, 4, '!', 8)
    cv.text(32, 5, 'vesk', 15, 1)
    cv.text(37, 5, '. article reader . issue 01', 11, 1)
    cv.put(1, 7, '!', 7)
    cv.put(79, 22, '!', 7)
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


def rail_tone(px, py, span):
    """The tone of a metal rail at pixel (px, py) in the light from the
    upper left: 0 at the lit corner, rising towards the far one; span is
    the pixel size of the frame as (width, height)."""
    return 0.6 * px / span[0] + 0.4 * py / span[1]


# A metal rail's faces by how far they stand from the light: (facet turned
# to the light, facet turned away), from the lit corner on.
RAIL_FACES = [(15, 7), (15, 7), (7, 8), (7, 8), (8, 0)]


def metal_frame(cv, x1, y1, x2, y2, rivets=(), gaps=()):
    """A raised metal frame round the cells x1..x2, y1..y2 (its rails on
    the two columns left of x1, the two right of x2 and the rows y1 - 2 and
    y2 + 1), its corners rounded: each rail is two pixels, the facet turned to the light
    (outer on the top and left, inner on the bottom and right) lit, the
    other in shade, both dimming away from the light.  Rivets are cells on
    the rails that hold a screw head; gaps are (x1, x2, y) stretches of a
    rail left open for a text."""
    pix = Pix()
    left, right = x1 - 3, x2 + 1
    top, bot = 2 * (y1 - 3), 2 * y2 + 1
    span = (right - left + 1.0, bot - top + 1.0)

    def faces(px, py):
        t = rail_tone(px - left, py - top, span)
        return RAIL_FACES[min(len(RAIL_FACES) - 1, int(t * len(RAIL_FACES)))]
    for px in range(left + 1, right):
        lit, shade = faces(px, top)
        pix.set(px, top, lit)
        pix.set(px, top + 1, shade)
        lit, shade = faces(px, bot)
        pix.set(px, bot - 1, lit)
        pix.set(px, bot, shade)
    for py in range(top + 1, bot):
        lit, shade = faces(left, py)
        pix.set(left, py, lit)
        pix.set(left + 1, py, shade)
        lit, shade = faces(right, py)
        pix.set(right - 1, py, lit)
        pix.set(right, py, shade)
    for gx1, gx2, gy in gaps:
        for px in range(gx1 - 1, gx2):
            pix.set(px, 2 * gy - 2, None)
            pix.set(px, 2 * gy - 1, None)
    pix.paint(cv)
    for x, y in rivets:
        bg = cv.get(x, y)[2]
        cv.put(x, y, 254, 8 if bg == 7 else 7, bg)


def space_bar(cv, x1, x2, y, text, face, light, dark):
    """A long key on rows y and y + 1, its face of the colour face with a
    text on it, its left edge and the left end of its front lit, the front
    falling into shade towards the right."""
    cv.put(x1, y, RIGHT, light, 0)
    for x in range(x1 + 1, x2):
        cv.put(x, y, 32, 7, face)
    cv.put(x2, y, LEFT, face, 0)
    cv.ctext(y, text, 15, face, x1 + 1, x2 - 1)
    n = x2 - x1
    for x in range(x1, x2 + 1):
        t = (x - x1) / float(n)
        front = light if t < 0.12 else face if t < 0.7 else dark
        cv.put(x, y + 1, UPPER, front, 0)
    cv.put(x1, y + 1, UPPER, 8, 0)
    cv.put(x2, y + 1, UPPER, 0 if dark == 8 else 8, 0)


@screen('help')
def help_screen():
    cv = Canvas()
    w = heading(cv, 4, 1, 'help', SMALL, 13, 5)
    cv.text(4 + w + 4, 2, 'vesk', 15)
    cv.text(4 + w + 9, 2, 'menu hotkeys', 13)
    cv.text(4 + w + 4, 4, 'in every menu; the track menu not t m h', 7)
    title = ' keys . they work in every menu list '
    metal_frame(cv, 5, 9, 76, 20,
                rivets=[(4, 7), (16, 7), (27, 7), (38, 7), (49, 7), (61, 7),
                        (72, 7), (4, 21), (77, 21), (12, 21), (68, 21)],
                gaps=[(27, 61, 21)])
    # the title tab: a plate in the screen's colour, its ends rounded
    cv.put(5, 8, RIGHT, 13, 0)
    cv.text(6, 8, title, 15, 5)
    cv.put(6 + len(title), 8, LEFT, 5, 0)
    for i, c in enumerate((13, 15, 7)):
        cv.put(72 + i, 8, 254, c, 0)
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
    space_bar(cv, 20, 61, 23, ' press any key to return ', 5, 13, 8)
    artist_tag(cv, COLS - TAG_WIDTH, 25, 13)
    return cv
