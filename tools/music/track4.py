"""Track 4: a long atmospheric piece in D major, 91 BPM, 16-bit IT.

Warm chorus pad, FM bells, a breathy flute lead with an echo, a formant
choir, strings, a kalimba interlude and soft drums.
Form (20 orders of 4 bars): intro intro' A A' B B' C C' A'' A''' kalimba
kalimba' B B' C'' A A' A(choir) outro outro'.
"""
import math

import itfile
import itsong
import synth
from compose import Pat, barlines, figure, note

TITLE = "earthbound (snes)"
TARGET = 984907
SPEED, TEMPO = 6, 91
ORDERS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 4, 5, 12, 2, 3, 15, 13, 14]
SR = 32000

# Eight channels, as on the console the title names: kick and snare; hat
# and shaker; bass; two pad voices; bells or the kalimba; the lead (or the
# wind where it rests); the lead's echo, or the choir or strings in its place.
DRUMS, HATS_, BASS, PAD, PAD2, BELL, LEAD, ECHO = range(8)
KALIMBA, WIND, CHOIR = BELL, LEAD, ECHO
CHANNELS = 8
PANS = [32, 40, 32, 18, 46, 42, 26, 38]


def make_samples():
    s = []
    s.append(itfile.ItSample("kick", synth.to_int16(synth.gain(
        synth.kick(SR, length=0.5, f0=110, f1=45, sweep=0.04, decay=0.16, click=0.15, drive=1.3), 0.95)), SR))
    s.append(itfile.ItSample("brush snare", synth.to_int16(
        synth.snare(SR, length=0.4, tone=160, decay=0.05, ndecay=0.14, bright=7000)), SR))
    s.append(itfile.ItSample("hat", synth.to_int16(synth.hihat(SR, length=0.12, decay=0.03)), SR))
    s.append(itfile.ItSample("shaker", synth.to_int16(synth.shaker(SR, length=0.15)), SR))
    bass, fb, ls, le = itsong.periodic_pluck(SR, 65.4064, 1.0, [1.0, 0.55, 0.35, 0.2, 0.12, 0.06],
                                             [1.0, 0.18, 0.05, 0.0, 0.0, 0.0], 0.18)
    s.append(itfile.ItSample("round bass", synth.to_int16(bass), itsong.c5speed_for(SR, fb),
                             loop=(ls, le)))
    pad, fp = itsong.ensemble_loop(SR, 2.0, itsong.C4, [-2, -1, 0, 1, 2], synth.saw_amps, 2000.0,
                                   gains=[0.7, 1.0, 1.0, 1.0, 0.7])
    s.append(itfile.ItSample("warm pad", synth.to_int16(pad), itsong.c5speed_for(SR, fp), loop=(0, len(pad))))
    bell = itsong.fm_tone(SR, 2.5, 523.2511, 3.5, 2.6, 0.4, 0.5, 0.8,
                          partials=[(1.0, 0.6, 1.2), (2.0, 0.2, 0.4)])
    s.append(itfile.ItSample("fm bell", synth.to_int16(bell), SR / 2))
    flute, fls, fle = itsong.breathy_lead(SR, 523.2511, 1.2, [1.0, 0.3, 0.12, 0.06, 0.03])
    s.append(itfile.ItSample("flute", synth.to_int16(flute), SR / 2, loop=(fls, fle), vib=(8, 6, 40, 0)))
    choir, fc = itsong.formant_choir(SR, 1.5, itsong.C4, [(750, 6.0, 1.0), (1150, 7.0, 0.55), (2600, 9.0, 0.25)])
    s.append(itfile.ItSample("choir aah", synth.to_int16(choir), itsong.c5speed_for(SR, fc),
                             loop=(0, len(choir)), vib=(6, 3, 60, 0)))
    strings, fs = itsong.ensemble_loop(SR, 1.5, itsong.C4, [-3, -1, 1, 3], synth.saw_amps, 4200.0, q=0.6)
    s.append(itfile.ItSample("strings", synth.to_int16(strings), itsong.c5speed_for(SR, fs),
                             loop=(0, len(strings))))
    kal = itsong.fm_tone(SR, 1.2, 523.2511, 1.0, 1.2, 0.1, 0.08, 0.35, partials=[(6.27, 0.35, 0.03), (3.0, 0.15, 0.1)])
    s.append(itfile.ItSample("kalimba", synth.to_int16(kal), SR / 2))
    s.append(None)  # the wind swell, sized to fill the file
    return s


def wind(n):
    """Filtered noise that swells and sinks: the air between sections."""
    nz = synth.noise(n, 99)
    cut = lambda i: 500.0 + 1800.0 * math.sin(math.pi * i / n) ** 2
    sig = synth.svf(nz, cut, SR, q=2.5, mode="band")
    env = [math.sin(math.pi * i / n) ** 2 for i in range(n)]
    sig = synth.normalize(synth.apply_env(sig, env), 0.9)
    return itfile.ItSample("wind", synth.to_int16(synth.fade_out(sig, 200)), SR)


def instruments():
    I = itsong
    return [
        ("kick", I.oneshot_ins("kick", 1, nna=0)),
        ("snare", I.oneshot_ins("brush snare", 2, nna=0)),
        ("hat", I.oneshot_ins("hat", 3, nna=0)),
        ("shaker", I.oneshot_ins("shaker", 4, nna=0)),
        ("bass", I.env_ins("round bass", 5, 1, decay=(30, 44), release_ticks=6, fadeout=200, nna=0)),
        # Every voice below ends where the next note on its channel begins:
        # the held parts are cut by their next note and start it part-way
        # up their attack, the struck ones die away within the time to the
        # next note (the bells come every second row, the kalimba every
        # row), and the wind swell is over within the 16 rows it is given.
        ("pad", I.env_ins("warm pad", 6, 12, release_ticks=40, fadeout=24, nna=0, gvol=96, start_level=24)),
        ("bell", I.struck_ins("fm bell", 7, 12, gvol=96)),
        ("lead", I.env_ins("flute", 8, 3, release_ticks=10, fadeout=90, nna=0, gvol=110)),
        ("choir", I.env_ins("choir aah", 9, 16, release_ticks=30, fadeout=30, nna=0, gvol=88, start_level=20)),
        ("strings", I.env_ins("strings", 10, 16, release_ticks=30, fadeout=30, nna=0, gvol=72, start_level=20)),
        ("kalimba", I.struck_ins("kalimba", 11, 6, gvol=120)),
        ("wind", itfile.ItInstrument("wind", 12, volenv=[(0, 64), (60, 64), (94, 0)], fadeout=0, nna=0, gvol=70)),
    ]


# ---------------------------------------------------------------- harmony

PADV = {
    "D": ["A3", "C#4", "F#4"], "Bm": ["F#3", "A3", "D4"], "G": ["F#3", "B3", "D4"],
    "A": ["E3", "A3", "C#4"], "Em": ["G3", "B3", "D4"], "F#m": ["F#3", "A3", "C#4"],
    "Bb": ["F3", "A3", "D4"], "F/A": ["F3", "A3", "C4"], "Gm": ["F3", "Bb3", "D4"],
    "A7": ["E3", "G3", "C#4"],
}
ARPV = {
    "D": ["D5", "F#5", "A5", "C#6"], "Bm": ["B4", "D5", "F#5", "A5"], "G": ["G4", "B4", "D5", "F#5"],
    "A": ["A4", "C#5", "E5", "F#5"], "Em": ["E4", "G4", "B4", "D5"], "F#m": ["F#4", "A4", "C#5", "E5"],
    "Bb": ["Bb4", "D5", "F5", "A5"], "F/A": ["F4", "A4", "C5", "E5"], "Gm": ["G4", "Bb4", "D5", "F5"],
    "A7": ["A4", "C#5", "E5", "G5"],
}
ROOT = {"D": "D2", "Bm": "B1", "G": "G1", "A": "A1", "Em": "E2", "F#m": "F#1", "Bb": "Bb1",
        "F/A": "A1", "Gm": "G1", "A7": "A1"}
PA = ["D", "Bm", "G", "A"]
PB = ["Em", "F#m", "G", "A"]
PC = ["Bb", "F/A", "Gm", "A7"]

LEAD_A = ["F#5 . . . . . E5 . D5 . . . A4 . . .", "B4 . . . . . . . D5 . . . F#5 . E5 .",
          "D5 . . . . . B4 . G4 . . . A4 . B4 .", "A4 . . . . . . . . . . . - . . ."]
LEAD_A2 = ["F#5 . . . . . E5 . D5 . . . A5 . . .", "F#5 . . . . . . . E5 . D5 . B4 . D5 .",
           "E5 . . . D5 . . . B4 . . . G4 . A4 .", "A4 . . . . . . . C#5 . . . E5 . . ."]
LEAD_A3 = ["A5 . . . . . F#5 . E5 . F#5 . D5 . . .", "D5 . . . . . B4 . F#5 . . . A5 . G5 .",
           "F#5 . . . E5 . D5 . B4 . D5 . E5 . . .", "E5 . . . . . D5 . C#5 . . . - . . ."]
LEAD_B = ["G5 . . . F#5 . E5 . . . B4 . . . E5 .", "F#5 . . . E5 . C#5 . . . A4 . . . C#5 .",
          "D5 . . . . . E5 . F#5 . . . B5 . . .", "A5 . . . . . . . . . . . - . . ."]
LEAD_B2 = ["B5 . . . A5 . G5 . . . E5 . . . G5 .", "A5 . . . G5 . F#5 . . . C#5 . . . E5 .",
           "F#5 . . . G5 . A5 . D6 . . . B5 . . .", "C#6 . . . . . A5 . . . E5 . - . . ."]
CHOIR_C = ["D5 . . . . . . . F5 . . . . . . .", "E5 . . . . . . . C5 . . . . . . .",
           "D5 . . . . . . . Bb4 . . . . . . .", "C#5 . . . . . . . E5 . . . . . . ."]
LEAD_C2 = ["A5 . . . F5 . . . D5 . . . F5 . A5 .", "G5 . . . . . F5 . E5 . . . C5 . . .",
           "F5 . . . D5 . . . Bb4 . . . D5 . G5 .", "E5 . . . . . . . C#5 . . . A4 . . ."]
STRINGS_A = ["A4 . . . . . . . . . . . . . . .", "F#4 . . . . . . . . . . . . . . .",
             "G4 . . . . . . . B4 . . . . . . .", "A4 . . . . . . . C#5 . . . . . . ."]
CHOIR_A = ["A4 . . . . . . . . . . . . . . .", "B4 . . . . . . . . . . . . . . .",
           "B4 . . . . . . . D5 . . . . . . .", "C#5 . . . . . . . E5 . . . . . . ."]
OUTRO = ["F#5 . . . . . . . . . . . . . . .", "D5 . . . . . . . . . . . . . . .",
         "B4 . . . . . . . D5 . . . . . . .", "A4 . . . . . . . . . . . - . . ."]

KIT = {"k": ("kick", note("C4"), 56), "K": ("kick", note("C4"), 40),
       "s": ("snare", note("C4"), 40), "S": ("snare", note("C4"), 52),
       "h": ("hat", note("C4"), 22), "H": ("hat", note("C4"), 32),
       "x": ("shaker", note("C4"), 18), "X": ("shaker", note("C4"), 28)}
KICKS = "k . . . . . . . . . K . . . . ."
SNARES = ". . . . . . . . s . . . . . . ."
SNARES2 = ". . . . s . . . s . . . . . S ."
HATS = "h . H . h . H . h . H . h . H ."
SHAKE = "x . X x x . X x x . X x x . X x"


def overlay(*lines):
    """One bar line from several: where more than one has a hit, the first wins."""
    steps = [line.split() for line in lines if line]
    return " ".join(next((l[i] for l in steps if l[i] != "."), ".") for i in range(16))


def pads(p, prog, vol=None):
    """The chord's upper two notes; the bass has its root."""
    last = [None, None]
    for b, ch in enumerate(prog):
        for v, n in enumerate(PADV[ch][1:]):
            if n != last[v]:
                e = dict(note=note(n), ins="pad")
                if vol is not None:
                    e["vol"] = vol
                p.put(16 * b, PAD + v, **e)
                last[v] = n


def arps(p, prog, order=(0, 1, 2, 3, 2, 1, 3, 1), vol=34, gap=1):
    for b, ch in enumerate(prog):
        barlines(p, BELL, figure(ARPV[ch], order, gap), ins="bell", start_bar=b, vol=vol)


def bass(p, prog, style=0):
    for b, ch in enumerate(prog):
        r = ROOT[ch]
        up = note(r) + 12
        row = 16 * b
        if style == 0:
            p.put(row, BASS, note=note(r), ins="bass", vol=56)
        else:
            p.put(row, BASS, note=note(r), ins="bass", vol=56)
            p.put(row + 6, BASS, note=note(r), ins="bass", vol=40)
            p.put(row + 10, BASS, note=up, ins="bass", vol=44)
            p.put(row + 14, BASS, note=note(r), ins="bass", vol=40)


def drums(p, kicks=KICKS, snares=SNARES, hats=HATS, shake=None, bars_=4):
    """Kick and snare share a channel, the hat and the shaker the other;
    the last bar takes the second snare line."""
    for b in range(bars_):
        for ch, line in ((DRUMS, overlay(snares and (SNARES2 if b == 3 else snares), kicks)),
                         (HATS_, overlay(hats, shake))):
            if line.split() != ["."] * 16:
                barlines(p, ch, line, kit=KIT, start_bar=b)


def lead(p, lines, vol=50, echo=True):
    barlines(p, LEAD, lines, ins="lead", vol=vol)
    if echo:
        itsong.echo(p, LEAD, ECHO, 3, 0.4)


def kalimba(p, prog, orders):
    for b, ch in enumerate(prog):
        barlines(p, KALIMBA, figure(ARPV[ch], orders[b % len(orders)], 0), ins="kalimba", start_bar=b, vol=36)


def patterns():
    P = []
    p = Pat(); pads(p, PA); arps(p, PA, vol=26); p.put(0, WIND, note=note("C4"), ins="wind", vol=40)
    P.append(p)                                                                          # 0 intro
    p = Pat(); pads(p, PA); arps(p, PA, vol=30); bass(p, PA); drums(p, None, None, None, SHAKE)
    P.append(p)                                                                          # 1 intro'
    p = Pat(); pads(p, PA); arps(p, PA); bass(p, PA, 1); drums(p, shake=SHAKE, snares=None); lead(p, LEAD_A)
    P.append(p)                                                                          # 2 A
    p = Pat(); pads(p, PA); arps(p, PA); bass(p, PA, 1); drums(p, shake=SHAKE); lead(p, LEAD_A2)
    P.append(p)                                                                          # 3 A'
    p = Pat(); pads(p, PB); arps(p, PB, (0, 2, 1, 3, 2, 0, 3, 1)); bass(p, PB, 1); drums(p); lead(p, LEAD_B)
    P.append(p)                                                                          # 4 B
    p = Pat(); pads(p, PB); arps(p, PB, (0, 2, 1, 3, 2, 0, 3, 1)); bass(p, PB, 1); drums(p, shake=SHAKE)
    lead(p, LEAD_B2, echo=False); barlines(p, CHOIR, CHOIR_A, ins="choir", vol=34)
    P.append(p)                                                                          # 5 B'
    p = Pat(); pads(p, PC); arps(p, PC, (3, 2, 1, 0, 1, 2, 3, 2), vol=28); bass(p, PC)
    barlines(p, CHOIR, CHOIR_C, ins="choir", vol=44); p.put(48, WIND, note=note("C4"), ins="wind", vol=36)
    P.append(p)                                                                          # 6 C
    p = Pat(); pads(p, PC); arps(p, PC, (3, 2, 1, 0, 1, 2, 3, 2), vol=28); bass(p, PC, 1)
    drums(p, kicks=KICKS, snares=None, hats=HATS); lead(p, LEAD_C2)
    P.append(p)                                                                          # 7 C'
    p = Pat(); pads(p, PA); arps(p, PA); bass(p, PA, 1); drums(p, shake=SHAKE); lead(p, LEAD_A, echo=False)
    barlines(p, CHOIR, STRINGS_A, ins="strings", vol=36)
    P.append(p)                                                                          # 8 A with strings
    p = Pat(); pads(p, PA); arps(p, PA); bass(p, PA, 1); drums(p, shake=SHAKE); lead(p, LEAD_A3, echo=False)
    barlines(p, CHOIR, STRINGS_A, ins="strings", vol=36)
    P.append(p)                                                                          # 9 A''
    ko = [(0, 1, 2, 3, 1, 2, 3, 2, 0, 1, 2, 3, 1, 2, 3, 2), (0, 2, 1, 3, 2, 1, 3, 2, 0, 2, 1, 3, 0, 1, 2, 3)]
    p = Pat(); pads(p, PA, vol=40); bass(p, PA); drums(p, snares=None, hats=None, shake=SHAKE); kalimba(p, PA, ko)
    P.append(p)                                                                          # 10 kalimba
    p = Pat(); pads(p, PB, vol=40); bass(p, PB, 1); drums(p, hats=None, shake=SHAKE); kalimba(p, PB, ko[::-1])
    barlines(p, CHOIR, ["B4 . . . . . . . . . . . . . . .", "C#5 . . . . . . . . . . . . . . .",
                        "D5 . . . . . . . . . . . . . . .", "E5 . . . . . . . C#5 . . . - . . ."], ins="choir", vol=32)
    P.append(p)                                                                          # 11 kalimba'
    p = Pat(); pads(p, PC); arps(p, PC, (3, 2, 1, 0, 1, 2, 3, 2)); bass(p, PC, 1); drums(p, shake=SHAKE)
    lead(p, LEAD_C2, echo=False); barlines(p, CHOIR, CHOIR_C, ins="choir", vol=30)
    P.append(p)                                                                          # 12 C''
    p = Pat(); pads(p, PA); arps(p, PA, vol=28); bass(p, PA); drums(p, snares=None, hats=None, shake=SHAKE)
    lead(p, OUTRO, vol=44)
    P.append(p)                                                                          # 13 outro
    p = Pat(); pads(p, PA, vol=44); arps(p, PA, vol=20); p.put(32, WIND, note=note("C4"), ins="wind", vol=30)
    for b in range(4):
        p.put(16 * b + 15, PAD, off=True) if b == 3 else None
    P.append(p)                                                                          # 14 outro'
    p = Pat(); pads(p, PA); arps(p, PA); bass(p, PA, 1); drums(p, shake=SHAKE); lead(p, LEAD_A2, echo=False)
    barlines(p, CHOIR, CHOIR_A, ins="choir", vol=38)
    P.append(p)                                                                          # 15 A with choir
    return P


def build():
    return itsong.build(TITLE, instruments(), make_samples(), patterns(), ORDERS, SPEED, TEMPO,
                        CHANNELS, PANS, target=TARGET, elastic=wind, mvol=60)
