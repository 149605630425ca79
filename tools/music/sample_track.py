#!/usr/bin/env python3
"""The sample issue's one track: a short four-channel MOD in A minor.

Writes issues/sample/tune.mod (run from anywhere). Two patterns played
twice: a walking bass, a square lead and a small drum kit, all built from
the same instruments as issue 01's chip tracks.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import chip  # noqa: E402
import modfile  # noqa: E402
import modsong  # noqa: E402
import synth  # noqa: E402
from compose import Pat, bars  # noqa: E402

TITLE = "sample tune"
SPEED, TEMPO = 6, 118
ORDERS = [0, 1, 0, 1]
OUT = os.path.join(HERE, "..", "..", "issues", "sample", "tune.mod")

KICK, SNARE, HAT, BASS, LEAD = 1, 2, 3, 4, 5
DRUM_NOTE = 72
INS = {
    "kick": dict(smp=KICK, tr=0),
    "snare": dict(smp=SNARE, tr=0),
    "hat": dict(smp=HAT, tr=0),
    "bass": dict(smp=BASS, tr=12, tail=lambda k: (0xA, 0x02) if k <= 2 else None),
    "lead": dict(smp=LEAD, tr=0, tail=lambda k: (0xA, 0x01) if k <= 3 else None),
}
KIT = {
    "k": ("kick", DRUM_NOTE, 64),
    "s": ("snare", DRUM_NOTE, 58),
    "h": ("hat", DRUM_NOTE, 30),
}

BEAT = "k . h . s . h k . k h . s . h ."
TURN = "k . h . s . h k . k s . s s s s"
BASS_AM = "A2 . A3 . E3 . A2 . C3 . A2 . E3 . G3 ."
BASS_F = "F2 . F3 . C3 . F2 . A2 . F2 . C3 . E3 ."
BASS_G = "G2 . G3 . D3 . G2 . B2 . G2 . D3 . F3 ."
BASS_E = "E2 . E3 . B2 . E2 . G#2 . E2 . B2 . D3 ."
LEAD_1 = bars("E5 . . . A5 . . . G5 . E5 . D5 . C5 .",
              "C5 . . . F5 . . . E5 . C5 . A4 . . .",
              "B4 . . . D5 . . . G5 . F5 . E5 . D5 .",
              "E5 . . . . . . . G#4 . B4 . E5 . - .")
LEAD_2 = bars("A4 . C5 . E5 . A5 . G5 . E5 . C5 . E5 .",
              "F5 . . . E5 . C5 . A4 . . . C5 . . .",
              "D5 . B4 . G4 . B4 . D5 . G5 . F5 . D5 .",
              "E5 . . . . . . . - . . . . . . .")


def samples():
    rate = chip.PAL_C3_RATE
    kick = synth.kick(rate, length=0.16, f0=160, f1=48, sweep=0.03, decay=0.07, click=0.3)
    snare = synth.snare(rate, length=0.14, tone=200, decay=0.05, ndecay=0.05, bright=6000)
    hat = synth.hihat(rate, length=0.03, decay=0.01)
    bass, bls, bll = chip.saw_bass()
    lead, lls, lll = chip.pwm_lead()
    return [
        modfile.ModSample("kick", chip.pack(kick), 64),
        modfile.ModSample("snare", chip.pack(snare), 54),
        modfile.ModSample("hat", chip.pack(hat), 36),
        modfile.ModSample("bass", chip.pack(bass), 58, bls, bll),
        modfile.ModSample("lead", chip.pack(lead), 42, lls, lll),
    ]


def pattern(lead, last_beat):
    p = Pat()
    for b, line in enumerate([BEAT, BEAT, BEAT, last_beat]):
        p.line(0, line, start=16 * b, kit=KIT)
    for b, line in enumerate([BASS_AM, BASS_F, BASS_G, BASS_E]):
        p.line(1, line, ins="bass", start=16 * b)
    p.line(2, lead, ins="lead")
    return p


def build():
    pats = [pattern(LEAD_1, BEAT), pattern(LEAD_2, TURN)]
    return modsong.build(TITLE, samples(), pats, ORDERS, INS, SPEED, TEMPO)


if __name__ == "__main__":
    data = build()
    path = os.path.normpath(OUT)
    with open(path, "wb") as f:
        f.write(data)
    print("%s: %d bytes" % (path, len(data)))
