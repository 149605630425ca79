#!/usr/bin/env python3
"""Generates the magazine's art screens into resources/.

Run from anywhere:  python3 tools/screens/gen.py [--png DIR]
The output is committed; the build never runs this script.  The ANSI
screens are drawn in ansi_screens.py, the plain-ASCII ones here.  It prints
the colours and colour pairs each ANSI screen shows.  With --png every
screen is also rendered with ansilove (when installed) to DIR/<name>.png;
`--png docs` renews the previews in docs/."""

import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artlib import Canvas, COLS, encode_ans, encode_asc, measure
from fonts import ASC6, ASC4, ASC_MARK
from ansi_screens import SCREENS as ANSI_SCREENS, MENU_CONTENTS

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), '..', '..'))
RES = os.path.join(ROOT, 'resources')
DATE = '20261222'
AUTHOR = 'nyxa'

SCREENS = {}

# SAUCE titles of the ANSI screens.
TITLES = {
    'logo': 'vesk logo: dusk over the grid',
    'menu': 'vesk main menu: ringed planet',
    'tutors': 'vesk tutorials: circuit board',
    'articles': 'vesk articles: terminal in the rain',
    'about': 'vesk about: by the sea',
    'edit': 'vesk editorial: pencil',
    'article_hdr': 'vesk article header: steel plate',
    'help': 'vesk help: keycaps',
}

# Screens drawn over the previous screen without a clear (a transition may
# leave column 80 of the screen before them standing): they write every cell.
PAINTED = {'menu', 'menu_asc', 'tutors', 'tutors_asc', 'articles',
           'articles_asc'}

def screen(name):
    def reg(fn):
        SCREENS[name] = fn
        return fn
    return reg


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
    for name, fn in list(ANSI_SCREENS.items()) + list(SCREENS.items()):
        result = fn()
        if isinstance(result, Canvas):
            data = encode_ans(result, TITLES[name], AUTHOR, DATE,
                              paint=name in PAINTED)
            path = os.path.join(RES, name + '.ans')
            colours, pairs, drawn = measure(result)
            print('%-12s %2d colours  %2d pairs  %3d%% of cells drawn'
                  % (name, len(colours), len(pairs), round(100 * drawn)))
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
