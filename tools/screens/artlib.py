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


def draw_pixels(cv, x0, y0, bitmap, fill, edge, shadow=None, offset=(1, 1)):
    """Draw a pixel bitmap (two pixel rows per cell row).

    fill(cellrow, col) -> (ch, fg, bg) for cells whose two pixels are both
    set; edge(pixelrow) -> colour of a single set pixel (drawn as a half
    block).  shadow, when given, is the colour of a copy of the bitmap
    moved by offset (columns, pixel rows) behind the letters."""
    h = len(bitmap)
    w = len(bitmap[0])
    pix = {}
    for py in range(h):
        for px in range(w):
            if bitmap[py][px] == '#':
                pix[(px, py)] = 'L'
    if shadow is not None:
        dx, dy = offset
        for (px, py) in list(pix):
            if pix.get((px + dx, py + dy)) != 'L':
                pix[(px + dx, py + dy)] = 'S'
    cells = {}
    for (px, py) in pix:
        cells.setdefault((px, py // 2), None)
    covered = set()
    for (col, cr) in sorted(cells):
        t = pix.get((col, 2 * cr))
        b = pix.get((col, 2 * cr + 1))
        x, y = x0 + col, y0 + cr
        if not cv.inside(x, y):
            continue
        if t == 'L' and b == 'L':
            cell = fill(cr, col)
        else:
            def colour(kind, py):
                return edge(py) if kind == 'L' else shadow if kind else 0
            tc, bc = colour(t, 2 * cr), colour(b, 2 * cr + 1)
            cell = two_colour_cell(tc, bc)
            if cell is None:
                cell = (UPPER, tc, 0) if t == 'L' else (LOWER, bc, 0)
        cv.put(x, y, *cell)
        covered.add((x, y))
    return covered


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
    for y in range(1, cv.rows + 1):
        row = cv.cells[y - 1]
        last = 0
        for x in range(1, COLS + 1):
            if paint or not cv.is_blank(x, y):
                last = x
        x = 1
        while x <= last:
            if cv.is_blank(x, y):
                run = 1
                while x + run <= last and cv.is_blank(x + run, y):
                    run += 1
                if run >= skip and not paint:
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
