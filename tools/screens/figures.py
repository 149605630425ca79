"""The three figures every ANSI screen of the issue is held to.

- tiles: distinct 4 x 2 cell tiles among the tiles that show something
  (a tile of dark blanks only is empty canvas, not texture);
- runs: the share of all cells that stand in a run of 12 or more identical
  cells on one row (dark blanks do not count: they are the empty canvas and
  the windows the program draws into);
- strays: cells that use a glyph as texture which is neither a block, a
  half block, a shade nor a line, and is not part of a word.

Cells are compared by what they show: a blank by its background only, a
full block by its foreground only.  The same rules are checked on the
generated files by tests/content_screens."""

COLS, ROWS = 80, 25
TILE_W, TILE_H = 4, 2
RUN = 12

TILES_MIN = 0.75
RUNS_MAX = 0.20

BLANK, FULL = 32, 219


def texture_glyph(ch):
    # shades 176-178, lines 179-218, blocks 219-223, the small square 254
    return ch == BLANK or 176 <= ch <= 223 or ch == 254


def is_text(ch):
    return 33 <= ch <= 126


def shown(cell):
    ch, fg, bg = cell
    if ch == BLANK:
        return (BLANK, 0, bg)
    if ch == FULL:
        return (FULL, fg, 0)
    return cell


def dark(cell):
    return cell[0] == BLANK and cell[2] == 0


def tile_share(grid):
    tiles = []
    for ty in range(0, ROWS - TILE_H + 1, TILE_H):
        for tx in range(0, COLS, TILE_W):
            t = tuple(shown(grid[ty + j][tx + i])
                      for j in range(TILE_H) for i in range(TILE_W))
            if not all(dark(c) for c in t):
                tiles.append(t)
    return len(set(tiles)) / float(len(tiles)) if tiles else 1.0


def run_share(grid):
    in_runs = 0
    for row in grid:
        cells = [shown(c) for c in row]
        x = 0
        while x < COLS:
            n = 1
            while x + n < COLS and cells[x + n] == cells[x]:
                n += 1
            if n >= RUN and not dark(cells[x]):
                in_runs += n
            x += n
    return in_runs / float(COLS * ROWS)


def strays(grid, exempt=()):
    """(column, row, code) of the cells that break the glyph rule.  A word
    is a run of text characters on one row, gaps of up to three blanks
    bridged, that holds a letter or a digit; a glyph outside the texture
    sets and outside plain text is a stray wherever it stands."""
    out = []
    for y, row in enumerate(grid, 1):
        marks = [not texture_glyph(c[0]) for c in row]
        x = 0
        while x < COLS:
            if not marks[x]:
                x += 1
                continue
            end = x
            nxt = x + 1
            while nxt < COLS and nxt - end <= 4:
                if marks[nxt]:
                    end = nxt
                elif row[nxt][0] != BLANK:
                    break
                nxt += 1
            chars = [row[i][0] for i in range(x, end + 1) if marks[i]]
            word = any(c < 128 and chr(c).isalnum() for c in chars)
            for i in range(x, end + 1):
                c = row[i][0]
                if (i + 1, y) in exempt:
                    continue
                if marks[i] and (not word or not is_text(c)):
                    out.append((i + 1, y, c))
            x = end + 1
    return out


def figures(grid, exempt=()):
    return tile_share(grid), run_share(grid), strays(grid, exempt)


def grid_of(cv):
    return [cv.cells[y] if y < cv.rows else [(BLANK, 7, 0)] * COLS
            for y in range(ROWS)]
