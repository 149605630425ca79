"""Writers for 4-channel "M.K." modules.

Notes are MIDI numbers: 48 is the lowest note (C-1, period 856), 83 the
highest (B-3, period 113).  A cell is (note, sample, effect, param); use
None for an empty note and 0 for no sample.
"""
import struct

PERIODS = [
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
]
LOW_NOTE = 48
ROWS = 64
CHANNELS = 4


class ModSample:
    def __init__(self, name, data, volume=64, loop_start=None, loop_len=None, finetune=0):
        """data: signed 8-bit ints; loop_start/loop_len in samples (even)."""
        data = list(data)
        if len(data) % 2:
            data.append(0)
        if loop_start is None:
            # one-shot: the player repeats the first word, keep it silent
            if len(data) >= 2:
                data[0] = data[1] = 0
        self.name = name
        self.data = data
        self.volume = volume
        self.loop_start = loop_start
        self.loop_len = loop_len
        self.finetune = finetune


class ModPattern:
    def __init__(self):
        self.cells = [[(None, 0, 0, 0) for _ in range(CHANNELS)] for _ in range(ROWS)]

    def set(self, row, ch, note=None, sample=0, effect=0, param=0):
        self.cells[row][ch] = (note, sample, effect, param)

    def get(self, row, ch):
        return self.cells[row][ch]


def note_period(note):
    idx = note - LOW_NOTE
    if not 0 <= idx < len(PERIODS):
        raise ValueError("note %d outside the module's three octaves" % note)
    return PERIODS[idx]


def write_mod(title, samples, patterns, orders):
    if len(samples) > 31:
        raise ValueError("too many samples")
    if not orders or len(orders) > 128:
        raise ValueError("order list length")
    out = bytearray()
    out += title.encode("ascii")[:20].ljust(20, b"\0")
    for i in range(31):
        if i < len(samples):
            s = samples[i]
            words = len(s.data) // 2
            if s.loop_start is None:
                ls, ll = 0, 1
            else:
                ls, ll = s.loop_start // 2, s.loop_len // 2
                if s.loop_start % 2 or s.loop_len % 2 or s.loop_start + s.loop_len > len(s.data):
                    raise ValueError("bad loop in sample " + s.name)
            out += s.name.encode("ascii")[:22].ljust(22, b"\0")
            out += struct.pack(">HBBHH", words, s.finetune & 15, s.volume, ls, ll)
        else:
            out += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out.append(len(orders))
    out.append(0)  # restart at the first order
    out += bytes(orders) + b"\0" * (128 - len(orders))
    out += b"M.K."
    npat = max(orders) + 1
    if npat > len(patterns):
        raise ValueError("order refers to a missing pattern")
    for p in patterns[:npat]:
        for row in range(ROWS):
            for ch in range(CHANNELS):
                note, smp, eff, par = p.cells[row][ch]
                per = note_period(note) if note is not None else 0
                out.append((smp & 0xF0) | (per >> 8))
                out.append(per & 0xFF)
                out.append(((smp & 0x0F) << 4) | (eff & 0x0F))
                out.append(par & 0xFF)
    for s in samples:
        out += bytes((v & 0xFF) for v in s.data)
    return bytes(out)


def header_size(npatterns):
    return 1084 + 1024 * npatterns
