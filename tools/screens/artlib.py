"""Small toolkit for drawing the magazine's screens.

A Canvas is an 80 x 25 grid of cells (character code, foreground 0-15,
background 0-7).  Coordinates are 1-based (column, row) like the program's
screen model.  encode_ans() turns a canvas into the bytes of an ANSI screen
(code page 437, SGR colours and cursor-forward only, SAUCE record appended);
encode_asc() turns a character grid into a plain-text screen.
"""

import struct

COLS = 80
ROWS = 25

# PC colour number -> ANSI colour digit.
PC_TO_ANSI = [0, 4, 2, 6, 1, 5, 3, 7]

FULL, LOWER, LEFT, RIGHT, UPPER = 219, 220, 221, 222, 223
LIGHT, MEDIUM, DARK = 176, 177, 178


# Every screen of the issue, by resource name: a function that draws it and
# gives a Canvas (ANSI) or a list of text rows (plain ASCII).
SCREENS = {}


def screen(name):
    def reg(fn):
        SCREENS[name] = fn
        return fn
    return reg


def in_box(x1, y1, x2, y2):
    """Test for the cells x1..x2, y1..y2."""
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2


class Canvas:
    def __init__(self, rows=ROWS):
        self.rows = rows
        self.cells = [[(32, 7, 0) for _ in range(COLS)] for _ in range(rows)]

    def inside(self, x, y):
        return 1 <= x <= COLS and 1 <= y <= self.rows

    def put(self, x, y, ch, fg=7, bg=0):
        if not self.inside(x, y):
            return
        if isinstance(ch, str):
            ch = ord(ch)
        assert 0 <= bg <= 7 and 0 <= fg <= 15, (x, y, ch, fg, bg)
        assert ch >= 32, (x, y, ch)
        self.cells[y - 1][x - 1] = (ch, fg, bg)

    def get(self, x, y):
        return self.cells[y - 1][x - 1]

    def text(self, x, y, s, fg=7, bg=0):
        # A text is placed whole: one that would run off the screen is a
        # fault of the layout, not something to clip.
        assert 1 <= x and x + len(s) - 1 <= COLS and 1 <= y <= self.rows, \
            (x, y, s)
        for i, c in enumerate(s):
            if c != '\0':
                self.put(x + i, y, c, fg, bg)

    def ctext(self, y, s, fg=7, bg=0, x1=1, x2=COLS):
        x = x1 + (x2 - x1 + 1 - len(s)) // 2
        self.text(x, y, s, fg, bg)
        return x

    def blank(self, x, y):
        self.put(x, y, 32, 7, 0)

    def clear_rect(self, x1, y1, x2, y2):
        for y in range(y1, y2 + 1):
            for x in range(x1, x2 + 1):
                self.blank(x, y)

    def is_blank(self, x, y):
        ch, _, bg = self.get(x, y)
        return ch == 32 and bg == 0


# ---------------------------------------------------------------- shading --

def shade(a, b, t):
    """Cell that mixes colour a with colour b; t = 0..4 quarters of b.

    Returns (ch, fg, bg) or None when both colours are bright (the
    background can only take colours 0-7)."""
    if t <= 0:
        return solid(a)
    if t >= 4:
        return solid(b)
    if b < 8:
        return ({1: DARK, 2: MEDIUM, 3: LIGHT}[t], a, b)
    if a < 8:
        return ({1: LIGHT, 2: MEDIUM, 3: DARK}[t], b, a)
    return None


def solid(c):
    if c == 0:
        return (32, 7, 0)
    return (FULL, c, 0)


def ramp(colours):
    """All cells of a gradient through the given colours, four steps each."""
    out = [solid(colours[0])]
    for a, b in zip(colours, colours[1:]):
        for t in (1, 2, 3, 4):
            c = shade(a, b, t)
            if c is not None:
                out.append(c)
    return out


def cell_colour(cell):
    """The colour a half block should take to stand for this shade cell."""
    ch, fg, bg = cell
    if ch == 32:
        return bg
    if ch in (FULL, DARK):
        return fg
    if ch == MEDIUM:
        return fg if fg > 7 else bg if bg else fg
    return bg if bg else fg


# ------------------------------------------------------------ pixel fonts --

def glyph_rows(spec):
    rows = [r for r in spec.strip('\n').split('\n')]
    w = max(len(r) for r in rows)
    return [r.ljust(w, '.') for r in rows]


def layout(text, font, gap=1, space=3):
    """Pixel bitmap (list of strings) of a word set in a font dict."""
    height = len(next(iter(font.values())))
    out = [''] * height
    for i, c in enumerate(text):
        if c == ' ':
            g = ['.' * space] * height
        else:
            g = font[c]
        for r in range(height):
            out[r] += g[r] + ('.' * gap if i < len(text) - 1 else '')
    return out


def two_colour_cell(t, b):
    """Cell showing colour t in its upper half and b in its lower half."""
    if t == b:
        return solid(t)
    if b < 8:
        return (UPPER, t, b) if t else (LOWER, b, 0) if b else solid(0)
    if t < 8:
        return (LOWER, b, t)
    return None


# ---------------------------------------------------------------- encoders --

def sgr(cur, new):
    """SGR text that takes attribute cur=(fg,bg) to new=(fg,bg)."""
    cfg, cbg = cur
    fg, bg = new
    parts = []
    if cfg > 7 and fg <= 7:
        parts.append('0')
        cfg, cbg = 7, 0
    if fg > 7 and cfg <= 7:
        parts.append('1')
    if (fg & 7) != (cfg & 7):
        parts.append('3%d' % PC_TO_ANSI[fg & 7])
    if bg != cbg:
        parts.append('4%d' % PC_TO_ANSI[bg])
    if not parts:
        return b''
    return ('\x1b[' + ';'.join(parts) + 'm').encode()


def encode_ans(cv, title, author, date, group='vesk', skip=3, paint=False):
    """Bytes of an ANSI screen, ending with byte 26 and a SAUCE record.

    With paint=True every cell of every row is written, blanks included
    (black spaces instead of cursor-forward and line ends), so that the
    screen covers whatever was on the terminal before it."""
    out = bytearray()
    cur = (7, 0)
    out += b'\x1b[0m'
    full = False
    for y in range(1, cv.rows + 1):
        row = cv.cells[y - 1]
        last = 0
        for x in range(1, COLS + 1):
            if paint or not cv.is_blank(x, y):
                last = x
        if last == 0 and full:
            # a line end right after a full row is read two ways by
            # terminals; one blank first makes it plain
            last = 1
        after_full = full
        full = last == COLS
        x = 1
        while x <= last:
            if cv.is_blank(x, y):
                run = 1
                while x + run <= last and cv.is_blank(x + run, y):
                    run += 1
                # right after a full row a terminal may still hold the
                # cursor in column 80, where a cursor-forward goes nowhere:
                # the row then starts with a written blank
                if x == 1 and after_full and run >= skip and not paint:
                    run = 1
                elif run >= skip and not paint:
                    out += ('\x1b[%dC' % run).encode()
                    x += run
                    continue
                if cur[1] != 0:
                    out += sgr(cur, (cur[0], 0))
                    cur = (cur[0], 0)
                out += b' ' * run
                x += run
                continue
            ch, fg, bg = row[x - 1]
            if ch == 32 or ch == FULL:
                # The colour that does not show may be kept as it is.
                if ch == 32 and bg == cur[1]:
                    fg = cur[0]
            out += sgr(cur, (fg, bg))
            cur = (fg, bg)
            out.append(ch)
            x += 1
        if last < COLS and y < cv.rows:
            out += b'\r\n'
    out += sgr(cur, (7, 0))
    return bytes(out) + b'\x1a' + sauce(title, author, group, date, len(out))


def sauce(title, author, group, date, size):
    def field(s, n):
        b = s.encode('cp437')
        assert len(b) <= n
        return b + b' ' * (n - len(b))
    rec = (b'SAUCE' + b'00' + field(title, 35) + field(author, 20) +
           field(group, 20) + date.encode() +
           struct.pack('<IBBHHHHBB', size, 1, 1, 80, 25, 0, 0, 0, 0) +
           b'IBM VGA'.ljust(22, b'\0'))
    assert len(rec) == 128
    return rec


def encode_asc(lines, paint=False):
    """Bytes of a plain ASCII screen from a list of text rows.

    With paint=True every row is padded with blanks to 80 columns, so that
    the screen covers whatever was on the terminal before it (full rows
    wrap by themselves and get no line end)."""
    out = bytearray()
    for i, line in enumerate(lines):
        line = line.rstrip()
        if paint:
            line = line.ljust(COLS)
        assert len(line) <= COLS, (i, len(line))
        out += line.encode('ascii')
        if len(line) < COLS and i < len(lines) - 1:
            out += b'\n'
    return bytes(out)


# ------------------------------------------------------------ pixel layer --

def cell_halves(cell):
    """The colours a cell shows in its upper and lower half, as near as a
    solid colour can stand for a shade character or a letter."""
    ch, fg, bg = cell
    if ch == UPPER:
        return fg, bg
    if ch == LOWER:
        return bg, fg
    if ch in (FULL, DARK, MEDIUM, LIGHT):
        c = cell_colour(cell)
        return c, c
    return bg, bg


class Pix:
    """Half-block pixels over a canvas: 80 columns, two pixels per row.
    px counts columns from 0, py pixel rows from 0; None is transparent."""

    def __init__(self, rows=ROWS):
        self.w, self.h = COLS, 2 * rows
        self.p = [[None] * self.w for _ in range(self.h)]

    def set(self, px, py, c):
        if 0 <= px < self.w and 0 <= py < self.h:
            self.p[py][px] = c

    def get(self, px, py):
        if 0 <= px < self.w and 0 <= py < self.h:
            return self.p[py][px]
        return None

    def fill(self, colour, px1=0, py1=0, px2=None, py2=None):
        """colour(px, py) -> colour or None, over the given pixel box."""
        px2 = self.w - 1 if px2 is None else px2
        py2 = self.h - 1 if py2 is None else py2
        for py in range(max(0, py1), min(self.h - 1, py2) + 1):
            for px in range(max(0, px1), min(self.w - 1, px2) + 1):
                c = colour(px, py)
                if c is not None:
                    self.p[py][px] = c

    def paint(self, cv, keep=None):
        """Put the pixels on the canvas; a transparent half keeps what the
        canvas shows there.  Cells for which keep(x, y) is true stay."""
        for y in range(1, min(cv.rows, self.h // 2) + 1):
            for x in range(1, COLS + 1):
                t, b = self.p[2 * y - 2][x - 1], self.p[2 * y - 1][x - 1]
                if t is None and b is None:
                    continue
                if keep and keep(x, y):
                    continue
                ot, ob = cell_halves(cv.get(x, y))
                cv.put(x, y, *half_cell(ot if t is None else t,
                                        ob if b is None else b))


def half_cell(t, b):
    """Cell of upper colour t and lower colour b.  Two different bright
    colours cannot share a cell; the lower one is taken a shade darker."""
    cell = two_colour_cell(t, b)
    if cell is None:
        cell = (UPPER, t, b - 8)
    return cell


def lettering(cv, x0, y0, bitmap, fill, edge, outline=None, light=None,
              shadow=None, offset=(1, 1), skew=0):
    """A pixel bitmap as lettering on a canvas at cell (x0, y0).

    fill(cellrow, col) -> cell for cells whose both pixels are letter;
    edge(py) -> colour of a letter pixel in a half cell.  outline, when
    given, is the colour of a ring one pixel wide around the letters;
    light that of the letters' top pixels (a highlight); shadow that of a
    copy moved by offset behind them.  skew slants the letters: each
    pixel row moves skew/16 columns right for every row above the base."""
    h = len(bitmap)
    pix = {}
    for py in range(h):
        shift = int(round(skew * (h - 1 - py) / 16.0))
        for px, c in enumerate(bitmap[py]):
            if c == '#':
                pix[(px + shift, py)] = 'L'
    letters = set(pix)
    if light is not None:
        for (px, py) in letters:
            if (px, py - 1) not in letters:
                pix[(px, py)] = 'H'
    if shadow is not None:
        dx, dy = offset
        for (px, py) in letters:
            q = (px + dx, py + dy)
            if q not in pix:
                pix[q] = 'S'
    if outline is not None:
        for (px, py) in list(pix):
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    q = (px + dx, py + dy)
                    if q not in pix:
                        pix[q] = 'O'
    colour = {'H': lambda py: light, 'S': lambda py: shadow,
              'O': lambda py: outline, 'L': edge}
    cells = {}
    for (px, py) in pix:
        cells.setdefault((px, py // 2 if py >= 0 else (py - 1) // 2), 1)
    for (col, cr) in cells:
        x, y = x0 + col, y0 + cr
        if not cv.inside(x, y):
            continue
        kt, kb = pix.get((col, 2 * cr)), pix.get((col, 2 * cr + 1))
        if kt == 'L' and kb == 'L':
            cv.put(x, y, *fill(cr, col))
            continue
        ot, ob = cell_halves(cv.get(x, y))
        t = colour[kt](2 * cr) if kt else ot
        b = colour[kb](2 * cr + 1) if kb else ob
        cv.put(x, y, *half_cell(t, b))
    return max(px for px, _ in pix) + 1 if pix else 0


def measure(cv):
    """Colours and foreground/background pairs a canvas shows on its cells
    that are not blank: a blank shows its background, a full block its
    foreground, any other character both (and makes a pair)."""
    colours, pairs, drawn = set(), set(), 0
    for y in range(1, cv.rows + 1):
        for x in range(1, COLS + 1):
            if cv.is_blank(x, y):
                continue
            drawn += 1
            ch, fg, bg = cv.get(x, y)
            if ch == 32:
                colours.add(bg)
            elif ch == FULL:
                colours.add(fg)
            else:
                colours.update((fg, bg))
                pairs.add((fg, bg))
    return colours, pairs, drawn / float(COLS * cv.rows)
