"""Note-data helpers shared by the tracks.

A pattern under composition is a dict {(row, channel): event}; an event is a
dict with any of: note (MIDI number, C4 = 60), off (True), ins, vol, fx,
param.  The track modules turn these into MOD or IT cells.
"""

NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'C4' -> 60, 'F#3' -> 54, 'Bb2' -> 46."""
    letter = name[0].upper()
    k = 1
    semis = NAMES[letter]
    while k < len(name) and name[k] in "#b":
        semis += 1 if name[k] == "#" else -1
        k += 1
    octave = int(name[k:])
    return 12 * (octave + 1) + semis


def is_note(tok):
    return len(tok) >= 2 and tok[0].upper() in NAMES and (tok[-1].isdigit())


class Pat:
    def __init__(self, rows=64):
        self.rows = rows
        self.ev = {}

    def put(self, row, ch, **kw):
        if not 0 <= row < self.rows:
            return
        e = self.ev.setdefault((row, ch), {})
        e.update(kw)

    def get(self, row, ch):
        return self.ev.get((row, ch))

    def copy(self):
        p = Pat(self.rows)
        p.ev = {k: dict(v) for k, v in self.ev.items()}
        return p

    def clear(self, ch, start=0, end=None):
        end = self.rows if end is None else end
        for r in range(start, end):
            self.ev.pop((r, ch), None)

    def line(self, ch, text, ins=None, start=0, step=1, vol=None, kit=None, transpose=0):
        """Place a line of tokens, one per `step` rows.

        note names ('C4', 'F#5'), '.' nothing, '-' note off, '^' cut,
        a suffix ':NN' sets the volume (0..64); with a kit, single letters
        map to (ins, note, vol) drum hits.
        """
        row = start
        for tok in text.split():
            if tok == "|":
                continue
            v = vol
            if ":" in tok:
                tok, vs = tok.split(":")
                v = int(vs)
            if tok == ".":
                pass
            elif tok == "-":
                self.put(row, ch, off=True)
            elif tok == "^":
                self.put(row, ch, cut=True)
            elif kit and tok in kit:
                kins, knote, kvol = kit[tok]
                self.put(row, ch, note=knote, ins=kins, vol=kvol if v is None else v)
            elif is_note(tok):
                e = dict(note=note(tok) + transpose, ins=ins)
                if v is not None:
                    e["vol"] = v
                self.put(row, ch, **e)
            else:
                raise ValueError("bad token %r" % tok)
            row += step
        return row


def bars(*parts, steps=16):
    """Join bar strings into one token line; each bar must have `steps` tokens."""
    for p in parts:
        n = len(p.split())
        if n != steps:
            raise ValueError("bar has %d steps, not %d: %r" % (n, steps, p))
    return " ".join(parts)


def barlines(p, ch, lines, ins=None, kit=None, start_bar=0, steps=16, vol=None, transpose=0):
    """Place one token line per bar (each checked to have `steps` tokens)."""
    if isinstance(lines, str):
        lines = [lines]
    bars(*lines, steps=steps)
    for b, line in enumerate(lines):
        p.line(ch, line, ins=ins, kit=kit, start=steps * (start_bar + b), vol=vol, transpose=transpose)


def figure(tones, order, gap=1):
    """A broken chord: tones (note names) picked by index in `order`,
    each followed by `gap` empty steps."""
    out = []
    for i in order:
        out.append(tones[i] if i is not None else ".")
        out.extend(["."] * gap)
    return " ".join(out)


def kit_lines(p, lines, kit, main, side=None, side_hits="", hold=1, start_bar=0, steps=16):
    """Drum lines over two channels: the hits named in `side_hits` go to the
    channel `side` where it is free (no event on the row, none in the
    `hold` rows before), so that they ring under the hits of `main`; the
    rest, and side hits that find it busy, go to `main`."""
    bars(*lines, steps=steps)
    for b, line in enumerate(lines):
        row = steps * (start_bar + b)
        for tok in line.split():
            name, _, v = tok.partition(":")
            if name != ".":
                kins, knote, kvol = kit[name]
                ev = dict(note=knote, ins=kins, vol=int(v) if v else kvol)
                free = side is not None and all(p.get(r, side) is None for r in range(row - hold, row + 1))
                p.put(row, side if name in side_hits and free else main, **ev)
            row += 1
