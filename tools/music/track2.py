"""Track 2: moody minor groove in A minor, 120 BPM with a half-time backbeat.

Channels: 0 kick and hats, 1 deep bass, 2 soft lead, 3 electric-piano broken
chords with the backbeat in their gaps, or an arpeggiated string pad.
Form (23 orders of 4 bars): intro, groove, A A' B B' break A A'' bridge
bridge' breakdown build B B' A A' solo solo' break A'' outro outro'.
"""
import math

import chip
import modfile
import modsong
import synth
from compose import Pat, barlines, bars, figure, kit_lines, note

TITLE = "lady lucifer"
TARGET = 54810
SPEED, TEMPO = 6, 120
ORDERS = [0, 1, 2, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 4, 5, 2, 3, 12, 13, 6, 7, 14, 15]

KICK, SNARE, HAT, OHAT, RIM, BASS, LEAD, EP, PAD = range(1, 10)


def lead_tail(k):
    if k <= 2:
        return (0xA, 0x01)
    if k == 3:
        return (0x4, 0x42)
    return (0x6, 0x01) if k % 2 else (0x4, 0x00)


def bass_tail(k):
    return (0xA, 0x01) if 3 <= k <= 8 else None


def pad_tail(k):
    return None


INS = {
    "kick": dict(smp=KICK),
    "snare": dict(smp=SNARE),
    "hat": dict(smp=HAT),
    "ohat": dict(smp=OHAT),
    "rim": dict(smp=RIM),
    "bass": dict(smp=BASS, tr=24, tail=bass_tail),
    "lead": dict(smp=LEAD, tail=lead_tail),
    "ep": dict(smp=EP),
    "pad": dict(smp=PAD),
}

DN = 72
KIT = {
    "k": ("kick", DN, 64), "s": ("snare", DN, 58), "g": ("snare", DN, 18),
    "h": ("hat", DN, 30), "H": ("hat", DN, 44), "o": ("ohat", DN, 34),
    "r": ("rim", DN, 40),
}


def ep_sample(rate):
    """Two-operator FM electric piano, one second, sampled so C-2 sounds C4."""
    n = int(rate * 1.0)
    f = 261.6256
    out = []
    for i in range(n):
        t = i / rate
        idx = 0.4 + 1.9 * math.exp(-t / 0.12)
        m = math.sin(synth.TAU * f * t)
        c = math.sin(synth.TAU * f * t + idx * m)
        c += 0.25 * math.sin(synth.TAU * 2 * f * t) * math.exp(-t / 0.05)
        out.append(c * math.exp(-t / 0.45) * min(1.0, t / 0.002))
    out = synth.normalize(synth.remove_dc(out, rate), 0.97)
    return synth.fade_out(out, int(0.15 * rate))


def pad_sample(nbytes):
    rate = chip.PAL_C2_RATE
    n = max(1024, nbytes - nbytes % 2)
    table = synth.harmonic_table(synth.saw_amps(10), 1024)
    f = 261.6256
    vib = lambda i: 1.0 + 0.003 * math.sin(synth.TAU * 5.1 * i / rate)
    sig = synth.mix(
        synth.table_osc(table, f * 0.995, n, rate, 0.0, vib),
        synth.table_osc(table, f * 1.005, n, rate, 0.5),
        synth.gain(synth.table_osc(table, f * 0.5, n, rate, 0.25), 0.5),
    )
    sig = synth.svf(sig, 1400.0, rate, q=0.9)
    sig = synth.normalize(sig, 0.95)
    ls = (n // 4) & ~1
    sig = synth.loop_crossfade(sig, ls, min(1500, n // 4))
    sig = synth.fade_in(sig, int(0.08 * rate))
    return modfile.ModSample("string pad", chip.pack(sig), 30, ls, n - ls)


def make_samples(pad_bytes=None):
    r3 = chip.PAL_C3_RATE
    kick = synth.kick(r3, length=0.3, f0=120, f1=42, sweep=0.04, decay=0.14, click=0.25, drive=2.0)
    snare = synth.snare(r3, length=0.26, tone=170, decay=0.06, ndecay=0.09, bright=4500)
    hat = synth.hihat(r3, length=0.05, decay=0.014)
    ohat = synth.hihat(r3, length=0.22, decay=0.07, open_=True)
    rim = synth.tom(r3, f0=420, length=0.06)
    # deep bass: 128-sample cycle, round with a little growl that settles
    bass, bls, bll = chip.evolving(
        128, 14, 1,
        lambda k, n: chip._cycle(n, [1.0, 0.45 * (1 - k / 14) + 0.15, 0.3 * (1 - k / 14), 0.12 * (1 - k / 14)]),
        lambda k: 1.0 - 0.02 * k)
    bass = synth.normalize(bass, 0.97)
    lead, lls, lll = chip.evolving(
        32, 40, 2,
        lambda k, n: chip._cycle(n, [1.0, 0.35, 0.28 * (1 - k / 40) + 0.05, 0.12 * (1 - k / 40), 0.06]),
        lambda k: 0.75 + 0.25 * (1 - k / 38) ** 2)
    lead = synth.normalize(lead, 0.97)
    smps = [
        modfile.ModSample("kick", chip.pack(kick), 64),
        modfile.ModSample("snare", chip.pack(snare), 54),
        modfile.ModSample("hat", chip.pack(hat), 40),
        modfile.ModSample("open hat", chip.pack(ohat), 36),
        modfile.ModSample("rim", chip.pack(rim), 36),
        modfile.ModSample("deep bass", chip.pack(bass), 56, bls, bll),
        modfile.ModSample("soft lead", chip.pack(lead), 46, lls, lll),
        modfile.ModSample("e.piano", chip.pack(ep_sample(chip.PAL_C2_RATE)), 44),
    ]
    if pad_bytes:
        smps.append(pad_sample(pad_bytes))
    return smps


# ---------------------------------------------------------------- note data

G1 = "k . h . h . h . s . h . h . h k"
G2 = "k . h . h k h . s . h . h . o ."
G3 = "k . h g h . h k s . h g h . h ."
FILL = "k . h . h . h . s . s:30 g s:40 . s:50 s:60"
SPARSE = "k . . . . . . . r . . . . . . ."

BASS_A = ["A1 . . . . . A1 . . . A2 . G2 . E2 .", "F1 . . . . . F1 . . . F2 . E2 . C2 .",
          "D2 . . . . . D2 . . . D2 . F2 . A2 .", "E1 . . . . . E1 . . . E2 . G#1 . B1 ."]
BASS_B = ["C2 . . . . . C2 . . . G1 . C2 . E2 .", "G1 . . . . . G1 . . . D2 . G1 . B1 .",
          "F1 . . . . . F1 . . . C2 . F1 . A1 .", "E1 . . . . . E1 . . . B1 . E2 . G#1 ."]
BASS_C = ["D2 . . . D2 . . . A1 . . . C2 . D2 .", "A1 . . . A1 . . . E1 . . . G1 . A1 .",
          "Bb1 . . . Bb1 . . . F1 . . . A1 . Bb1 .", "E1 . . . E1 . . . B1 . . . D2 . E2 ."]
BASS_LONG_A = ["A1 . . . . . . . . . . . . . . .", "F1 . . . . . . . . . . . . . . .",
               "D2 . . . . . . . . . . . . . . .", "E1 . . . . . . . . . . . . . . ."]

LEAD_A = ["E5 . . . . . D5 C5 B4 . C5 . . . A4 .", "C5 . . . . . B4 A4 G4 . A4 . . . E4 .",
          "F4 . A4 . C5 . . . D5 . C5 . A4 . . .", "B4 . . . G#4 . . . E4 . . . - . . ."]
LEAD_A2 = ["E5 . . . . . D5 C5 B4 . C5 . . . E5 .", "G5 . . . . . F5 E5 D5 . C5 . . . A4 .",
           "F5 . . . E5 . D5 . C5 . D5 . E5 . . .", "D5 . C5 . B4 . G#4 . B4 . . . - . . ."]
LEAD_A3 = ["A5 . . . . . G5 E5 D5 . E5 . . . C5 .", "E5 . . . . . D5 C5 B4 . C5 . . . A4 .",
           "A4 . C5 . F5 . . . E5 . D5 . C5 . D5 .", "E5 . . . . . . . G#4 . B4 . - . . ."]
LEAD_B = ["G4 . C5 . E5 . . . G5 . . . E5 . D5 .", "D5 . . . B4 . . . G4 . . . A4 . B4 .",
          "C5 . . . A4 . . . F5 . . . E5 . C5 .", "B4 . . . . . . . E5 . D5 . B4 . G#4 ."]
LEAD_B2 = ["E5 . G5 . . . E5 . C5 . . . G4 . C5 .", "D5 . . . G5 . F5 . D5 . . . B4 . . .",
           "A4 . C5 . F5 . A5 . G5 . F5 . E5 . C5 .", "B4 . . . . . . . - . . . . . . ."]
LEAD_C = ["A4 . . . . . . . F4 . . . A4 . D5 .", "C5 . . . . . . . E4 . . . A4 . C5 .",
          "D5 . . . . . . . F5 . . . E5 . D5 .", "B4 . . . . . . . G#4 . . . . . . ."]
LEAD_C2 = ["D5 . . . . . F5 . E5 . D5 . C5 . A4 .", "E5 . . . . . . . C5 . B4 . A4 . . .",
           "F5 . . . . . E5 . D5 . . . Bb4 . A4 .", "G#4 . . . B4 . . . E5 . . . - . . ."]
SOLO = ["A4 C5 E5 . D5 C5 A4 . G4 A4 C5 . E5 . D5 .", "C5 . A4 . F4 A4 C5 . F5 . E5 C5 A4 . . .",
        "D5 F5 A5 . G5 F5 D5 . C5 D5 F5 . E5 D5 C5 A4", "B4 . G#4 . B4 . D5 . E5 . . . G#5 . . ."]
SOLO2 = ["A5 . . . G5 E5 . D5 E5 . C5 . A4 . C5 .", "A4 . . . G4 F4 . E4 F4 . A4 . C5 . F5 .",
         "E5 . D5 . C5 . D5 . F5 . E5 . D5 . A4 .", "G#4 . . . . . . . B4 . . . E4 . . ."]

# chord voicings for the piano figures, and (root, arpeggio) for the pad
VOICE = {
    "Am9": ["A3", "E4", "B4", "C5"], "Fmaj7": ["F3", "C4", "E4", "A4"],
    "Dm7": ["D4", "A4", "C5", "F4"], "E7": ["E3", "B3", "D4", "G#4"],
    "Cmaj7": ["C4", "G4", "B4", "E4"], "G6": ["G3", "D4", "E4", "B4"],
    "Am7": ["A3", "E4", "G4", "C5"], "Bbmaj7": ["Bb3", "F4", "A4", "D4"],
}
PAD = {
    "Am9": ("A3", 0x37), "Fmaj7": ("F3", 0x47), "Dm7": ("D4", 0x37), "E7": ("E3", 0x47),
    "Cmaj7": ("C4", 0x47), "G6": ("G3", 0x47), "Am7": ("A3", 0x37), "Bbmaj7": ("Bb3", 0x47),
}
PROG_A = ["Am9", "Fmaj7", "Dm7", "E7"]
PROG_B = ["Cmaj7", "G6", "Fmaj7", "E7"]
PROG_C = ["Dm7", "Am7", "Bbmaj7", "E7"]

FIG1 = [0, 1, 2, 3, None, 2, 3, 1]
FIG2 = [0, None, 1, 3, None, 2, 1, None]
FIG3 = [0, 1, None, 2, None, 3, None, 1]


def piano(p, prog, fig=FIG1, vol=None):
    for b, ch in enumerate(prog):
        barlines(p, 3, figure(VOICE[ch], fig), ins="ep", start_bar=b, vol=vol)


def pad(p, prog, vol=40):
    for b, ch in enumerate(prog):
        root, arp = PAD[ch]
        p.put(16 * b, 3, note=note(root), ins="pad", fx=0x0, param=arp)
        for r in range(1, 16):
            p.put(16 * b + r, 3, fx=0x0, param=arp)
        p.put(16 * b, 3, note=note(root), ins="pad", fx=0x0, param=arp)
        if vol is not None:
            p.put(16 * b + 1, 3, fx=0xC, param=vol)


def pat(drums, bass=None, lead=None, chords=None):
    """The snare, the open hat and the rim ring on the chord channel where
    the piano leaves a gap; the rest of the kit is on channel 0."""
    p = Pat()
    if chords:
        chords(p)
    kit_lines(p, drums, KIT, 0, 3, "sor")
    if bass:
        barlines(p, 1, bass, ins="bass")
    if lead:
        barlines(p, 2, lead, ins="lead")
    return p


def patterns():
    P = []
    # 0 intro: pad and a heartbeat kick
    P.append(pat([SPARSE, SPARSE, SPARSE, "k . . . . . . . r . . . r . r r"], None, None,
                 lambda p: pad(p, PROG_A)))
    # 1 groove: bass and piano come in
    P.append(pat([G1, G2, G1, FILL], BASS_A, None, lambda p: piano(p, PROG_A, FIG2)))
    P.append(pat([G1, G2, G3, G2], BASS_A, LEAD_A, lambda p: piano(p, PROG_A, FIG2)))      # 2 A
    P.append(pat([G1, G2, G3, FILL], BASS_A, LEAD_A2, lambda p: piano(p, PROG_A, FIG1)))   # 3 A'
    P.append(pat([G1, G3, G1, G2], BASS_B, LEAD_B, lambda p: piano(p, PROG_B, FIG3)))      # 4 B
    P.append(pat([G1, G3, G1, FILL], BASS_B, LEAD_B2, lambda p: piano(p, PROG_B, FIG1)))   # 5 B'
    # 6 break: drums and bass, piano riff answers
    P.append(pat([G2, G3, G2, FILL], BASS_A, None, lambda p: piano(p, PROG_A, FIG1)))
    P.append(pat([G1, G2, G3, FILL], BASS_A, LEAD_A3, lambda p: piano(p, PROG_A, FIG3)))   # 7 A''
    # 8, 9 bridge: darker chords, long bass notes on the beat
    P.append(pat([G3, G3, G3, G2], BASS_C, LEAD_C, lambda p: pad(p, PROG_C)))
    P.append(pat([G3, G3, G3, FILL], BASS_C, LEAD_C2, lambda p: piano(p, PROG_C, FIG1)))
    # 10 breakdown: pad, long bass, rim only
    P.append(pat([SPARSE, SPARSE, SPARSE, SPARSE], BASS_LONG_A,
                 ["E5 . . . . . . . . . . . D5 . C5 .", "A4 . . . . . . . . . . . . . . .",
                  "F5 . . . . . . . E5 . . . D5 . . .", "B4 . . . . . . . - . . . . . . ."],
                 lambda p: pad(p, PROG_A)))
    # 11 build
    P.append(pat(["k . h . k . h . s . h . k . h .", "k . h . k . h . s . h . k . h .",
                  "k . h . k . h . s . h . k . s .", "s . s . s . s . s s s s s:48 s:52 s:58 s:64"],
                 BASS_A, None, lambda p: piano(p, PROG_A, FIG1)))
    P.append(pat([G1, G2, G3, G2], BASS_A, SOLO, lambda p: piano(p, PROG_A, FIG3)))        # 12 solo
    P.append(pat([G1, G2, G3, FILL], BASS_A, SOLO2, lambda p: piano(p, PROG_A, FIG2)))     # 13 solo'
    # 14, 15 outro: thinning out, back to the intro's pad
    P.append(pat([G1, G2, G1, G2], BASS_A,
                 ["E5 . . . . . D5 C5 B4 . C5 . . . A4 .", "C5 . . . . . . . . . . . . . . .",
                  "A4 . . . . . . . F4 . . . . . . .", "G#4 . . . . . . . E4 . . . - . . ."],
                 lambda p: piano(p, PROG_A, FIG2)))
    P.append(pat([SPARSE, SPARSE, "k . . . . . . . r . . . . . . .", "k . . . . . . . r . . . r . r ."],
                 BASS_LONG_A, None, lambda p: pad(p, PROG_A)))
    return P


def build():
    pats = patterns()
    fixed = modfile.header_size(max(ORDERS) + 1)
    used = sum(len(s.data) for s in make_samples())
    smps = make_samples(TARGET - fixed - used)
    return modsong.build(TITLE, smps, pats, ORDERS, INS, SPEED, TEMPO, layout=LAYOUT)


# Drums and lead on the left, bass and piano on the right.
LAYOUT = (0, 1, 3, 2)
