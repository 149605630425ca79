"""Track 5: bright and fast, C major, 144 BPM, 16-bit IT.

A pulse lead with an echo, brass stabs on two channels, marimba
sixteenths, a slap bass bouncing in octaves, a steel drum for the bridge.
Form (12 orders of 4 bars): intro A A' B B' bridge A A' B'' B B' outro.
"""
import math

import itfile
import itsong
import synth
from compose import Pat, barlines, figure, note

TITLE = "super mario world (snes)"
TARGET = 344094
SPEED, TEMPO = 6, 144
ORDERS = [0, 1, 2, 3, 4, 5, 1, 2, 6, 3, 4, 7]
SR = 22050

# Eight channels, as on the console the title names, each playing one
# note at a time: kick and toms; hats, snare and crash; bass; two brass
# voices; marimba or steel drum; lead; the lead's echo.
DRUMS, KIT2, BASS, BR1, BR2, MARIMBA, LEAD, ECHO = range(8)
STEEL = MARIMBA
CHANNELS = 8
PANS = [32, 38, 32, 18, 46, 42, 26, 38]


def make_samples():
    s = []
    s.append(itfile.ItSample("kick", synth.to_int16(
        synth.kick(SR, length=0.3, f0=190, f1=52, sweep=0.025, decay=0.08, click=0.45, drive=1.8)), SR))
    s.append(itfile.ItSample("snare", synth.to_int16(
        synth.snare(SR, length=0.25, tone=200, decay=0.045, ndecay=0.07, bright=8000)), SR))
    s.append(itfile.ItSample("hat", synth.to_int16(synth.hihat(SR, length=0.06, decay=0.014)), SR))
    s.append(itfile.ItSample("open hat", synth.to_int16(synth.hihat(SR, length=0.28, decay=0.08, open_=True)), SR))
    s.append(itfile.ItSample("tom", synth.to_int16(synth.tom(SR, f0=130, length=0.35)), SR))
    bass, fb, ls, le = itsong.periodic_pluck(SR, 65.4064, 0.7, [1.0, 0.8, 0.6, 0.45, 0.3, 0.2, 0.12, 0.08],
                                             [1.0, 0.3, 0.1, 0.04, 0, 0, 0, 0], 0.07)
    s.append(itfile.ItSample("slap bass", synth.to_int16(bass), itsong.c5speed_for(SR, fb), loop=(ls, le)))
    nh = 20
    lead, fl, lls, lle = itsong.periodic_pluck(SR, 523.2511, 0.5, synth.pulse_amps(nh, 0.125),
                                               synth.pulse_amps(nh, 0.3), 0.15, loop_cycles=24)
    s.append(itfile.ItSample("pulse lead", synth.to_int16(lead), itsong.c5speed_for(SR, fl),
                             loop=(lls, lle), vib=(10, 4, 80, 0)))
    brass, fbr = itsong.ensemble_loop(SR, 1.0, itsong.C4, [-2, 0, 2], synth.saw_amps, 3800.0, q=1.1)
    s.append(itfile.ItSample("brass", synth.to_int16(brass), itsong.c5speed_for(SR, fbr), loop=(0, len(brass))))
    mar = itsong.fm_tone(SR, 0.7, 523.2511, 4.0, 1.6, 0.0, 0.03, 0.22, partials=[(1.0, 0.5, 0.3)])
    s.append(itfile.ItSample("marimba", synth.to_int16(mar), SR / 2))
    steel = itsong.fm_tone(SR, 1.1, 523.2511, 2.0, 1.4, 0.5, 0.25, 0.45,
                           partials=[(2.0, 0.35, 0.3), (3.01, 0.2, 0.15)], attack=0.004)
    s.append(itfile.ItSample("steel drum", synth.to_int16(steel), SR / 2))
    s.append(None)  # crash, sized to fill the file
    return s


def crash(n):
    return itfile.ItSample("crash", synth.to_int16(synth.crash(SR, length=n / SR)[:n]), SR)


def instruments():
    I = itsong
    return [
        ("kick", I.oneshot_ins("kick", 1, nna=0)),
        ("snare", I.oneshot_ins("snare", 2, nna=0)),
        ("hat", I.oneshot_ins("hat", 3, nna=0)),
        ("ohat", I.oneshot_ins("open hat", 4, nna=0)),
        ("tom", I.oneshot_ins("tom", 5, nna=0)),
        ("bass", I.env_ins("slap bass", 6, 1, decay=(12, 40), release_ticks=3, fadeout=256, nna=0)),
        ("lead", I.env_ins("pulse lead", 7, 1, decay=(10, 48), release_ticks=6, fadeout=128, nna=0, gvol=100)),
        ("brass", I.env_ins("brass", 8, 2, decay=(6, 40), release_ticks=5, fadeout=160, nna=0, gvol=80)),
        ("marimba", I.oneshot_ins("marimba", 9, nna=0, fadeout=40, gvol=100)),
        ("steel", I.oneshot_ins("steel drum", 10, nna=0, fadeout=24, gvol=110)),
        ("crash", I.oneshot_ins("crash", 11, nna=0, fadeout=6, gvol=70)),
    ]


BRASS = {"C": ["E4", "C5"], "Am": ["E4", "C5"], "F": ["F4", "C5"],
         "G": ["D4", "B4"], "E7": ["D4", "G#4"], "Dm7": ["F4", "C5"],
         "Em": ["G4", "B4"], "C7": ["E4", "Bb4"], "Ab": ["Eb4", "C5"],
         "Bb": ["D4", "Bb4"]}
ARP = {"C": ["C5", "E5", "G5", "C6"], "Am": ["A4", "C5", "E5", "A5"], "F": ["F4", "A4", "C5", "F5"],
       "G": ["G4", "B4", "D5", "G5"], "E7": ["E4", "G#4", "B4", "D5"], "Dm7": ["D5", "F5", "A5", "C6"],
       "Em": ["E4", "G4", "B4", "E5"], "C7": ["C5", "E5", "G5", "Bb5"], "Ab": ["Ab4", "C5", "Eb5", "Ab5"],
       "Bb": ["Bb4", "D5", "F5", "Bb5"]}
ROOT = {"C": "C2", "Am": "A1", "F": "F1", "G": "G1", "E7": "E2", "Dm7": "D2", "Em": "E2",
        "C7": "C2", "Ab": "Ab1", "Bb": "Bb1"}

PA = ["C", "Am", "F", "G"]
PA2 = ["C", "E7", "Am", "F"]
PB = ["F", "G", "Em", "Am"]
PB2 = ["Dm7", "G", "C", "C7"]
PBR = ["Ab", "Bb", "C", "C"]

LEAD_A = ["E5 . G5 . C6 . G5 . E5 . G5 . A5 G5 E5 .", "C5 . E5 . A5 . E5 . C5 . E5 . G5 . E5 .",
          "F5 . A5 . C6 . A5 . D6 . C6 . A5 . F5 .", "G5 . . . B5 . . . D6 . . . B5 . G5 ."]
LEAD_A2 = ["E5 . G5 . C6 . G5 . E5 . G5 . A5 G5 E5 .", "G#5 . B5 . E6 . B5 . G#5 . . . B5 . D6 .",
           "C6 . B5 . A5 . E5 . C5 . E5 . A5 . . .", "F5 . A5 . C6 . . . D6 . B5 . G5 . D5 ."]
LEAD_B = ["A5 . . . A5 . G5 . F5 . . . C5 . . .", "D5 . . . D5 . E5 . F5 . . . G5 . . .",
          "G5 . . . G5 . F5 . E5 . . . B4 . . .", "C5 . . . E5 . . . A5 . . . - . . ."]
LEAD_B2 = ["F5 . E5 . D5 . . . A5 . . . F5 . D5 .", "G5 . F5 . D5 . . . B4 . . . G5 . . .",
           "E5 . G5 . C6 . . . G5 . E5 . C5 . . .", "Bb5 . . . G5 . . . E5 . . . C5 . . ."]
STEEL_BR = ["C6 . . . Ab5 . . . Eb5 . . . C5 . Eb5 .", "D6 . . . Bb5 . . . F5 . . . D5 . F5 .",
            "E6 . . . C6 . . . G5 . . . E5 . G5 .", "C6 . . . . . . . . . . . . . . ."]
LEAD_OUT = ["C6 . . . G5 . . . E5 . . . C5 . . .", "A5 . . . E5 . . . C5 . . . A4 . . .",
            "F5 . . . A5 . . . C6 . . . A5 . . .", "G5 . . . . . . . - . . . . . . ."]

KIT = {"k": ("kick", note("C4"), 60), "s": ("snare", note("C4"), 54), "g": ("snare", note("C4"), 24),
       "h": ("hat", note("C4"), 28), "H": ("hat", note("C4"), 38), "o": ("ohat", note("C4"), 32),
       "t": ("tom", note("C4"), 48), "T": ("tom", note("G4"), 48), "c": ("crash", note("C4"), 50)}
KICKS = "k . . . k . . . k . . . k . . k"
SNARES = ". . . . s . . . . . . . s . . ."
SNARES_FILL = ". . . . s . . . s . s s s s s s"
HATS = "h . H . h . H o h . H . h . H o"
KICKS_B = "k . . . . . . . k . . . . . . k"
HATS_B = "h . . . . . h . h . . . . . h ."
TOMS_FILL = ". . . . . . . . . . . . T . t ."


def overlay(*lines):
    """One bar line from several: where more than one has a hit, the first wins."""
    steps = [line.split() for line in lines if line]
    return " ".join(next((l[i] for l in steps if l[i] != "."), ".") for i in range(16))


def section(prog, lead=None, kicks=KICKS, hats=HATS, fill=True, marimba=True, brass_rows=(2, 6, 10, 14),
            steel=None, crash=True, quiet_bars=0):
    """Four bars; the first `quiet_bars` keep only the hats of the kit."""
    p = Pat()
    for b, ch in enumerate(prog):
        last = b == len(prog) - 1
        full = b >= quiet_bars
        toms = TOMS_FILL if fill and last else None
        snares = (SNARES_FILL if fill and last else SNARES) if full else None
        cymbal = "c . . . . . . . . . . . . . . ." if crash and b == 0 else None
        top = hats and (". . . . " + hats.split(" ", 4)[4] if cymbal else hats)
        for chan, line in ((DRUMS, full and overlay(toms, kicks)), (KIT2, overlay(snares, cymbal, top))):
            if line and line.split() != ["."] * 16:
                barlines(p, chan, line, kit=KIT, start_bar=b)
        r = note(ROOT[ch])
        for i, off in enumerate([0, 12, 0, 0, 12, 0, 7, 12]):
            vol = 54 if i % 2 == 0 else 44
            p.put(16 * b + 2 * i, BASS, note=r + off, ins="bass", vol=vol)
        for row in brass_rows:
            for v, n in enumerate(BRASS[ch]):
                p.put(16 * b + row, BR1 + v, note=note(n), ins="brass", vol=34)
                p.put(16 * b + row + 1, BR1 + v, off=True)
        if marimba and not steel:
            barlines(p, MARIMBA, figure(ARP[ch], [0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 1, 2, 1], 0),
                     ins="marimba", start_bar=b, vol=26)
    if lead:
        barlines(p, LEAD, lead, ins="lead", vol=50)
        itsong.echo(p, LEAD, ECHO, 3, 0.35)
    if steel:
        barlines(p, STEEL, steel, ins="steel", vol=52)
    return p


def patterns():
    P = []
    P.append(section(PA, None, hats=None, quiet_bars=2))                            # 0 intro
    P.append(section(PA, LEAD_A))                                                    # 1 A
    P.append(section(PA2, LEAD_A2))                                                  # 2 A'
    P.append(section(PB, LEAD_B, kicks=KICKS_B, hats=HATS_B, brass_rows=(0, 8), marimba=False))  # 3 B, thinner
    P.append(section(PB2, LEAD_B2, brass_rows=(0, 6, 8, 14)))                        # 4 B'
    # 5 bridge, the breakdown: steel drum, bass and hats for three bars,
    # then the kit and the brass come back
    p = section(PBR, None, kicks="k . . . k . . . k . . . k . k .", brass_rows=(0, 3, 6, 10, 12),
                steel=STEEL_BR, quiet_bars=3)
    p.clear(BR1, 0, 48)
    p.clear(BR2, 0, 48)
    P.append(p)
    p = section(PB, LEAD_B, brass_rows=(0, 6, 8, 14), steel=[
        "F5 . . . F5 . E5 . C5 . . . A4 . . .", "B4 . . . B4 . C5 . D5 . . . E5 . . .",
        "E5 . . . E5 . D5 . B4 . . . G4 . . .", "A4 . . . C5 . . . E5 . . . - . . ."])
    P.append(p)                                                                      # 6 B'' with steel harmony
    P.append(section(PA, LEAD_OUT, crash=False))                                     # 7 outro, into the intro
    return P


def build():
    return itsong.build(TITLE, instruments(), make_samples(), patterns(), ORDERS, SPEED, TEMPO,
                        CHANNELS, PANS, target=TARGET, elastic=crash, mvol=66)
