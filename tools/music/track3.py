"""Track 3: bouncy G major, 137 BPM, oom-pah bass and offbeat organ stabs.

Channels: 0 kick and hats, 1 bass, 2 square lead, 3 organ stabs with the
snare between them, and the bell.
Form (12 orders of 4 bars): intro with bell, A A' B B' bridge A A(ornamented)
A' B B' turnaround.
"""
import math

import chip
import modfile
import modsong
import synth
from compose import Pat, barlines, kit_lines, note

TITLE = "bicycle race"
TARGET = 27752
SPEED, TEMPO = 6, 137
ORDERS = [0, 1, 2, 3, 4, 5, 1, 6, 2, 3, 4, 7]

KICK, SNARE, HAT, BASS, LEAD, ORGAN, BELL = range(1, 8)


def lead_tail(k):
    if k == 1:
        return (0xA, 0x01)
    if k == 2:
        return (0x4, 0x63)
    return (0x6, 0x01)


def bass_tail(k):
    return (0xA, 0x06) if k <= 2 else (0xC, 0) if k == 3 else None


def stab_tail(k):
    return (0xA, 0x08) if k == 1 else (0xC, 0) if k == 2 else None


INS = {
    "kick": dict(smp=KICK), "snare": dict(smp=SNARE), "hat": dict(smp=HAT),
    "bass": dict(smp=BASS, tr=12, tail=bass_tail),
    "lead": dict(smp=LEAD, tail=lead_tail),
    "organ": dict(smp=ORGAN, tail=stab_tail),
    "bell": dict(smp=BELL),
}
DN = 72
KIT = {"k": ("kick", DN, 64), "s": ("snare", DN, 58), "g": ("snare", DN, 20),
       "h": ("hat", DN, 30), "H": ("hat", DN, 46)}


def bell_sample(nbytes):
    """A bicycle bell: two inharmonic partials beating, sampled at the C-3 rate."""
    rate = chip.PAL_C3_RATE
    n = max(1024, nbytes - nbytes % 2)
    f = 2093.0 / 2  # played at C-3 it sounds C6
    out = []
    for i in range(n):
        t = i / rate
        a = math.sin(synth.TAU * f * t) * math.exp(-t / 0.35)
        b = 0.6 * math.sin(synth.TAU * f * 2.76 * t) * math.exp(-t / 0.18)
        c = 0.4 * math.sin(synth.TAU * f * 1.013 * t) * math.exp(-t / 0.3)
        d = 0.25 * math.sin(synth.TAU * f * 5.4 * t) * math.exp(-t / 0.05)
        out.append((a + b + c + d) * min(1.0, t / 0.001))
    out = synth.normalize(out, 0.97)
    return modfile.ModSample("bell", chip.pack(synth.fade_out(out, n // 5)), 38)


def make_samples(bell_bytes=None):
    r3 = chip.PAL_C3_RATE
    kick = synth.kick(r3, length=0.16, f0=180, f1=55, sweep=0.025, decay=0.06, click=0.5)
    snare = synth.snare(r3, length=0.14, tone=210, decay=0.04, ndecay=0.05, bright=6000)
    hat = synth.hihat(r3, length=0.03, decay=0.009)
    bass, bls, bll = chip.evolving(
        64, 16, 1,
        lambda k, n: [0.8 * a + 0.4 * b for a, b in zip(
            chip.tri_cycle(n), chip._cycle(n, [0, 0.6 * (1 - k / 16), 0.3 * (1 - k / 16), 0.2 * (1 - k / 16)]))],
        lambda k: 1.0 - 0.015 * k)
    bass = synth.normalize(bass, 0.97)
    lead, lls, lll = chip.pwm_lead(cycles=32, w0=0.4, w1=0.25, sustain=0.8)
    organ, ols, oll = chip.harmonic_voice(32, [1.0, 0.6, 0.45, 0.3, 0, 0.2, 0, 0.12])
    smps = [
        modfile.ModSample("kick", chip.pack(kick), 64),
        modfile.ModSample("snare", chip.pack(snare), 56),
        modfile.ModSample("hat", chip.pack(hat), 40),
        modfile.ModSample("bounce bass", chip.pack(bass), 62, bls, bll),
        modfile.ModSample("square lead", chip.pack(lead), 50, lls, lll),
        modfile.ModSample("organ", chip.pack(organ), 36, ols, oll),
    ]
    if bell_bytes:
        smps.append(bell_sample(bell_bytes))
    return smps


# ---------------------------------------------------------------- note data

BEAT = "k . h . s . h . k . h k s . h ."
BEAT2 = "k . h . s . h g k . h . s . H h"
HALF = "k . h . . . h . s . h . . . h ."
HALF2 = "k . h . . . h . s . h . k . s ."
FILL = "k . h . s . h . s:36 . s:44 s:48 s:54 s:58 s:62 s:64"

CHORD = {"G": ("G4", 0x47), "Em": ("E4", 0x37), "C": ("C4", 0x47), "D7": ("D4", 0x4A),
         "Am7": ("A3", 0x37), "Am": ("A3", 0x37), "D": ("D4", 0x47), "Bm": ("B3", 0x37), "A7": ("A3", 0x4A),
         "Eb": ("Eb4", 0x47), "F": ("F4", 0x47), "G/B": ("G4", 0x47)}
BASS = {
    "G": "G2 . . . D2 . . . G2 . . . D2 . F#2 .", "Em": "E2 . . . B2 . . . E2 . . . B2 . D3 .",
    "C": "C2 . . . G2 . . . C3 . . . G2 . E2 .", "D7": "D2 . . . A2 . . . D3 . . . C3 . A2 .",
    "Am7": "A2 . . . E2 . . . D2 . . . F#2 . A2 .", "Gend": "G2 . . . D2 . . . G2 . B2 . D3 . G2 .",
    "Cb": "C2 . . . G2 . . . C2 . . . G2 . . .", "G/B": "B2 . . . G2 . . . B2 . . . D3 . . .",
    "Am": "A2 . . . E2 . . . A2 . . . E2 . . .", "D": "D2 . . . A2 . . . D3 . . . F#2 . A2 .",
    "Bm": "B2 . . . F#2 . . . B2 . . . F#2 . . .", "A7": "A2 . . . E2 . . . A2 . . . C#3 . E3 .",
    "D7b": "D2 . . . A2 . . . D3 . C3 . A2 . F#2 .", "Eb": "Eb2 . . . Bb2 . . . Eb2 . . . Bb2 . . .",
    "F": "F2 . . . C3 . . . F2 . . . C3 . . .", "Gb": "G2 . . . D3 . . . G2 . . . D3 . . .",
    "Groll": "G2 . G2 . G2 . G2 . D2 . E2 . F#2 . . .",
}

LEAD_A = ["D5 . . B4 . . G4 . B4 . D5 . G5 . . .", "E5 . . D5 . . B4 . G4 . B4 . E5 . . .",
          "C5 . . E5 . . G5 . E5 . C5 . A4 . . .", "D5 . . . F#5 . . . A5 . . . - . . ."]
LEAD_A2 = ["D5 . . B4 . . G4 . B4 . D5 . G5 . A5 .", "B5 . . A5 . . G5 . E5 . . . D5 . . .",
           "C5 . . B4 . . A4 . F#4 . A4 . D5 . C5 .", "B4 . . . G4 . . . G5 . . . - . . ."]
LEAD_A3 = ["D5 E5 D5 B4 . . G4 . B4 . D5 . G5 . F#5 G5", "E5 F#5 E5 D5 . . B4 . G4 . B4 . E5 . D5 E5",
           "C5 D5 C5 E5 . . G5 . E5 . C5 . A4 . B4 C5", "D5 . . . F#5 . . . A5 . G5 . F#5 . E5 ."]
LEAD_B = ["E5 . . . E5 . F#5 . G5 . . . E5 . C5 .", "D5 . . . D5 . E5 . D5 . . . B4 . G4 .",
          "C5 . . . C5 . D5 . E5 . . . A4 . C5 .", "D5 . . . . . . . F#4 . A4 . D5 . . ."]
LEAD_B2 = ["F#5 . . . F#5 . E5 . D5 . . . B4 . D5 .", "G5 . . . G5 . F#5 . E5 . . . B4 . . .",
           "C#5 . . . E5 . . . G5 . . . A5 . G5 .", "F#5 . . . E5 . . . D5 . C5 . A4 . F#4 ."]
LEAD_BR = ["G5 . . . F5 . Eb5 . Bb4 . . . G4 . Bb4 .", "A5 . . . G5 . F5 . C5 . . . A4 . C5 .",
           "B5 . . . A5 . G5 . D5 . . . B4 . D5 .", "G5 . . . . . . . - . . . D5 . E5 ."]
LEAD_END = ["G5 . . . D5 . . . B4 . . . G4 . . .", "E5 . . . B4 . . . G4 . . . E4 . . .",
            "C5 . . . E5 . . . G5 . . . C5 . . .", "D5 . . . . . . . - . . . . . . ."]


def section(drums, chords, bass_keys=None, lead=None, stab_rows=(2, 6, 10, 14), bar_rows=None, soft=0):
    """bar_rows, if given, holds each bar's stab rows instead of stab_rows;
    the first `soft` bars are played softly, the bass on the first and
    third beats only and the lead quieter.
    The snare rings on the organ channel between the stabs (written after
    them); kick and hats are on channel 0."""
    p = Pat()
    lines = [BASS[k] for k in (bass_keys or chords)]
    lines = [" ".join(t if b >= soft or i % 8 == 0 else "." for i, t in enumerate(line.split()))
             for b, line in enumerate(lines)]
    barlines(p, 1, lines, ins="bass")
    if lead:
        for b, line in enumerate(lead):
            barlines(p, 2, line, ins="lead", start_bar=b, vol=36 if b < soft else None)
    for b, c in enumerate(chords):
        root, arp = CHORD[c]
        for r in (bar_rows[b] if bar_rows else stab_rows):
            p.put(16 * b + r, 3, note=note(root), ins="organ", fx=0x0, param=arp)
    kit_lines(p, drums, KIT, 0, 3, "sg")
    return p


def bell(p, rows, n="C5", vol=None):
    for r in rows:
        p.put(r, 3, note=note(n), ins="bell", **({} if vol is None else {"vol": vol}))


def patterns():
    P = []
    # 0 intro: the bell rings twice, then the band
    p = section(["k . h . . . h . k . h . . . h .", "k . h . . . h . k . h . s . s .", BEAT, FILL],
                ["G", "G", "C", "D7"], ["Gb", "Gb", "C", "D7"], stab_rows=())
    p.clear(1, 0, 32)
    bell(p, [0, 3, 16, 19])
    for b, c in [(2, "C"), (3, "D7")]:
        root, arp = CHORD[c]
        for r in (2, 6, 10, 14):
            p.put(16 * b + r, 3, note=note(root), ins="organ", fx=0x0, param=arp)
    P.append(p)
    P.append(section([BEAT, BEAT2, BEAT, BEAT2], ["G", "Em", "C", "D7"], lead=LEAD_A))          # 1 A
    P.append(section([BEAT, BEAT2, BEAT, FILL], ["G", "Em", "Am7", "G"],
                     ["G", "Em", "Am7", "Gend"], LEAD_A2))                                       # 2 A'
    # 3, 4 B: the verse against A's chorus, a half-time beat and two stabs
    # a bar; B' goes back to the full beat for its last two bars
    P.append(section([HALF, HALF, HALF, HALF2], ["C", "G/B", "Am", "D"], ["Cb", "G/B", "Am", "D"],
                     LEAD_B, stab_rows=(2, 10), soft=4))                                         # 3 B
    P.append(section([HALF, HALF2, BEAT, FILL], ["Bm", "Em", "A7", "D7"], ["Bm", "Em", "A7", "D7b"],
                     LEAD_B2, bar_rows=[(2, 10), (2, 10), (2, 6, 10, 14), (2, 6, 10, 14)], soft=2))  # 4 B'
    # 5 bridge: the drums drop to the hats and the organ to two stabs a
    # bar; the third bar brings the beat back, the roll the full band
    p = section(["h . . . h . . . h . . . h . . .", "h . . . h . . . h . . . h . h .", BEAT,
                 "s . . s . . s . s:40 s:46 s:52 s:58 s:64 . . ."],
                ["Eb", "F", "G", "G"], ["Eb", "F", "Gb", "Groll"], LEAD_BR,
                bar_rows=[(2, 10), (2, 10), (2, 3, 6, 10, 11, 14), (2, 3, 6, 10, 11, 14)])
    bell(p, [60, 63])
    P.append(p)
    P.append(section([BEAT, BEAT2, BEAT, FILL], ["G", "Em", "C", "D7"], lead=LEAD_A3))          # 6 A ornamented
    p = section([BEAT, BEAT2, BEAT, "k . s . k . s . s:40 s:44 s:48 s:52 s:56 s:60 s:62 s:64"],
                ["G", "Em", "C", "D7"], ["Gend", "Em", "C", "D7b"], LEAD_END)                    # 7 turnaround
    bell(p, [56, 59], vol=30)
    P.append(p)
    return P


def build():
    pats = patterns()
    fixed = modfile.header_size(max(ORDERS) + 1)
    used = sum(len(s.data) for s in make_samples())
    smps = make_samples(TARGET - fixed - used)
    return modsong.build(TITLE, smps, pats, ORDERS, INS, SPEED, TEMPO, layout=LAYOUT)


# Drums and bass on the left, lead and organ on the right.
LAYOUT = (0, 3, 1, 2)
