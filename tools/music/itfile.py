"""Writer for Impulse Tracker modules (instrument mode, 16-bit PCM samples).

Notes are MIDI-style numbers where 60 is C-5; 255 is note off, 254 a cut.
A cell is (note, instrument, volume, command, param); None leaves a field
empty.  Commands are given as letters ("A" speed, "T" tempo, ...).
"""
import struct

NOTE_OFF = 255
NOTE_CUT = 254


class ItSample:
    def __init__(self, name, data, c5speed, volume=64, gvol=64, loop=None,
                 sustain=None, pingpong=False, vib=(0, 0, 0, 0)):
        """data: signed 16-bit ints; loop/sustain: (start, end) in samples."""
        self.name = name
        self.data = list(data)
        self.c5speed = int(round(c5speed))
        self.volume = volume
        self.gvol = gvol
        self.loop = loop
        self.sustain = sustain
        self.pingpong = pingpong
        self.vib = vib  # speed, depth, rate, waveform


class ItInstrument:
    def __init__(self, name, sample, volenv=None, sustain=None, loop=None, fadeout=256,
                 nna=0, gvol=128, pan=None, keymap=None):
        """sample: 1-based sample number for all notes (or keymap: note -> (note, sample)).

        volenv: list of (tick, value 0..64); sustain: node index or (begin, end).
        """
        self.name = name
        self.sample = sample
        self.volenv = volenv
        self.sustain = sustain
        self.loop = loop
        self.fadeout = fadeout
        self.nna = nna
        self.gvol = gvol
        self.pan = pan
        self.keymap = keymap or {}


class ItPattern:
    def __init__(self, rows, channels):
        self.rows = rows
        self.channels = channels
        self.cells = {}

    def set(self, row, ch, note=None, ins=None, vol=None, cmd=None, param=0):
        self.cells[(row, ch)] = (note, ins, vol, cmd, param)

    def get(self, row, ch):
        return self.cells.get((row, ch))

    def pack(self):
        data = bytearray()
        for row in range(self.rows):
            for ch in range(self.channels):
                c = self.cells.get((row, ch))
                if c is None:
                    continue
                note, ins, vol, cmd, param = c
                mask = 0
                body = bytearray()
                if note is not None:
                    mask |= 1
                    body.append(note)
                if ins is not None:
                    mask |= 2
                    body.append(ins)
                if vol is not None:
                    mask |= 4
                    body.append(vol)
                if cmd is not None:
                    mask |= 8
                    body.append(ord(cmd.upper()) - ord("A") + 1)
                    body.append(param & 0xFF)
                if mask == 0:
                    continue
                data.append((ch + 1) | 0x80)
                data.append(mask)
                data += body
            data.append(0)
        return struct.pack("<HH4x", len(data), self.rows) + bytes(data)


def _envelope(nodes, sustain, loop, carry=False):
    b = bytearray()
    if not nodes:
        b += bytes([0, 2, 0, 0, 0, 0])
        nodes = [(0, 64), (100, 64)]
        flags = 0
    else:
        flags = 1
        slb = sle = lpb = lpe = 0
        if sustain is not None:
            flags |= 4
            slb, sle = (sustain, sustain) if isinstance(sustain, int) else sustain
        if loop is not None:
            flags |= 2
            lpb, lpe = loop
        if carry:
            flags |= 8
        b += bytes([flags, len(nodes), lpb, lpe, slb, sle])
    for i in range(25):
        if i < len(nodes):
            tick, val = nodes[i]
            b += struct.pack("<BH", val, tick)
        else:
            b += b"\0\0\0"
    b.append(0)
    return bytes(b)


def _instrument_bytes(ins):
    b = bytearray(b"IMPI")
    b += ins.name.encode("ascii")[:12].ljust(12, b"\0")
    b.append(0)
    b += struct.pack("<BBBHbBBBBB", ins.nna, 0, 0, ins.fadeout, 0, 60, ins.gvol,
                     (ins.pan if ins.pan is not None else 32) | (0 if ins.pan is not None else 0x80),
                     0, 0)
    b += struct.pack("<HBB", 0x0214, 1, 0)
    b += ins.name.encode("ascii")[:25].ljust(26, b"\0")
    b += bytes([0, 0, 0, 0]) + struct.pack("<H", 0xFFFF)
    for note in range(120):
        tn, ts = ins.keymap.get(note, (note, ins.sample))
        b += bytes([tn, ts])
    b += _envelope(ins.volenv, ins.sustain, ins.loop)
    b += _envelope(None, None, None)  # panning
    b += _envelope(None, None, None)  # pitch
    b += b"\0\0\0\0"
    assert len(b) == 554, len(b)
    return bytes(b)


def _sample_header(s, offset):
    flags = 1 | 2
    lb = le = sb = se = 0
    if s.loop:
        flags |= 0x10
        lb, le = s.loop
        if s.pingpong:
            flags |= 0x40
    if s.sustain:
        flags |= 0x20
        sb, se = s.sustain
    for a, z in ((lb, le), (sb, se)):
        if (a or z) and not (0 <= a < z <= len(s.data)):
            raise ValueError("bad loop in sample " + s.name)
    b = bytearray(b"IMPS")
    b += s.name.encode("ascii")[:12].ljust(12, b"\0")
    b.append(0)
    b += bytes([s.gvol, flags, s.volume])
    b += s.name.encode("ascii")[:25].ljust(26, b"\0")
    b += bytes([1, 32])  # signed samples; default pan not used
    b += struct.pack("<IIIIIII", len(s.data), lb, le, s.c5speed, sb, se, offset)
    b += bytes(s.vib)
    assert len(b) == 0x50
    return bytes(b)


def write_it(title, instruments, samples, patterns, orders, speed, tempo, channels,
             pans=None, gvol=128, mvol=48, sep=100):
    orders = list(orders) + [255]
    nins, nsmp, npat = len(instruments), len(samples), len(patterns)
    head = bytearray(b"IMPM")
    head += title.encode("ascii")[:25].ljust(26, b"\0")
    head += bytes([4, 16])
    head += struct.pack("<HHHH", len(orders), nins, nsmp, npat)
    head += struct.pack("<HH", 0x0214, 0x0214)
    head += struct.pack("<HH", 1 | 4 | 8, 0)  # stereo, instruments, linear slides
    head += bytes([gvol, mvol, speed, tempo, sep, 0])
    head += struct.pack("<HII", 0, 0, 0)
    pans = pans or [32] * channels
    for ch in range(64):
        head.append(pans[ch] if ch < channels else 32 | 0x80)
    head += bytes([64] * 64)
    assert len(head) == 0xC0
    head += bytes(orders)
    table_pos = len(head)
    head += b"\0" * (4 * (nins + nsmp + npat))
    body = bytearray()
    base = len(head)
    ins_off, smp_off, pat_off = [], [], []
    for ins in instruments:
        ins_off.append(base + len(body))
        body += _instrument_bytes(ins)
    smp_hdr_pos = []
    for s in samples:
        smp_off.append(base + len(body))
        smp_hdr_pos.append(len(body))
        body += b"\0" * 0x50
    for p in patterns:
        pat_off.append(base + len(body))
        body += p.pack()
    for k, s in enumerate(samples):
        data_off = base + len(body)
        body[smp_hdr_pos[k]:smp_hdr_pos[k] + 0x50] = _sample_header(s, data_off)
        body += struct.pack("<%dh" % len(s.data), *s.data)
    struct.pack_into("<%dI" % (nins + nsmp + npat), head, table_pos, *(ins_off + smp_off + pat_off))
    return bytes(head + body)


def fixed_size(instruments, samples, patterns, orders):
    """Bytes of the file apart from the PCM data."""
    n = 0xC0 + len(orders) + 1 + 4 * (len(instruments) + len(samples) + len(patterns))
    n += 554 * len(instruments) + 0x50 * len(samples)
    n += sum(len(p.pack()) for p in patterns)
    return n
