"""Track 1: upbeat chip-funk in D dorian, 127 BPM, four channels.

Channels: 0 kick and snare, 1 bass, 2 pulse lead, 3 chord stabs with
the hats between them, or a pad (the hats then join the kick).
Form: intro, A, A', B, B', break, A, A'', turnaround (9 orders of 4 bars).
"""
import chip
import modfile
import modsong
import synth
from compose import Pat, bars, kit_lines, note

TITLE = "22k_quon_remix"
TARGET = 22874
SPEED, TEMPO = 6, 127
ORDERS = [0, 1, 2, 3, 4, 5, 1, 6, 7]

# samples (1-based numbers)
KICK, SNARE, HAT, OHAT, BASS, LEAD, ARP, PAD = 1, 2, 3, 4, 5, 6, 7, 8


def lead_tail(k):
    if k <= 2:
        return (0xA, 0x01)
    if k == 3:
        return (0x4, 0x53)
    return (0x6, 0x01)


def short_tail(k):
    return (0xA, 0x04) if k <= 3 else (0xC, 0) if k == 4 else None


def bass_tail(k):
    return (0xA, 0x02) if k <= 2 else None


INS = {
    "kick": dict(smp=KICK, tr=0),
    "snare": dict(smp=SNARE, tr=0),
    "hat": dict(smp=HAT, tr=0),
    "ohat": dict(smp=OHAT, tr=0),
    "bass": dict(smp=BASS, tr=12, tail=bass_tail),
    "lead": dict(smp=LEAD, tr=0, tail=lead_tail),
    "arp": dict(smp=ARP, tr=0, tail=short_tail),
    "pad": dict(smp=PAD, tr=0, tail=lambda k: (0xA, 0x01) if k % 4 == 0 else None),
}

DRUM_NOTE = 72  # C-3, drums are sampled at its playback rate
KIT = {
    "k": ("kick", DRUM_NOTE, 64),
    "s": ("snare", DRUM_NOTE, 60),
    "g": ("snare", DRUM_NOTE, 22),
    "h": ("hat", DRUM_NOTE, 34),
    "H": ("hat", DRUM_NOTE, 48),
    "o": ("ohat", DRUM_NOTE, 40),
}


def make_samples(budget_for_pad=None):
    rate = chip.PAL_C3_RATE
    kick = synth.kick(rate, length=0.17, f0=170, f1=50, sweep=0.03, decay=0.07, click=0.4)
    snare = synth.snare(rate, length=0.15, tone=190, decay=0.05, ndecay=0.055, bright=6500)
    hat = synth.hihat(rate, length=0.035, decay=0.01)
    ohat = synth.hihat(rate, length=0.11, decay=0.04, open_=True)
    bass, bls, bll = chip.saw_bass()
    lead, lls, lll = chip.pwm_lead()
    arp_sig, als, all_ = chip.evolving(
        32, 8, 1, lambda k, n: chip.pulse_cycle(0.5 - 0.03 * k, n), lambda k: 1.0 - 0.04 * k)
    smps = [
        modfile.ModSample("kick", chip.pack(kick), 64),
        modfile.ModSample("snare", chip.pack(snare), 56),
        modfile.ModSample("hat", chip.pack(hat), 40),
        modfile.ModSample("open hat", chip.pack(ohat), 40),
        modfile.ModSample("bass", chip.pack(bass), 44, bls, bll),
        modfile.ModSample("pwm lead", chip.pack(lead), 44, lls, lll),
        modfile.ModSample("arp square", chip.pack(arp_sig), 30, als, all_),
    ]
    if budget_for_pad:
        smps.append(pad_sample(budget_for_pad))
    return smps


def pad_sample(nbytes):
    """Soft detuned-saw pad, sampled at the C-2 rate so C-2 sounds C4."""
    rate = chip.PAL_C2_RATE
    n = max(512, nbytes - (nbytes % 2))
    table = synth.harmonic_table(synth.saw_amps(12), 1024)
    f = 261.6256
    sig = synth.mix(
        synth.table_osc(table, f * 0.996, n, rate, 0.0),
        synth.table_osc(table, f * 1.004, n, rate, 0.37),
        synth.gain(synth.table_osc(table, f * 2.002, n, rate, 0.11), 0.3),
    )
    sig = synth.lowpass1(sig, 1800.0, rate)
    sig = synth.normalize(sig, 0.95)
    loop_start = (n // 3) & ~1
    sig = synth.loop_crossfade(sig, loop_start, min(600, n // 4))
    sig = synth.fade_in(sig, 40)
    return modfile.ModSample("pad", chip.pack(sig), 36, loop_start, n - loop_start)


# ---------------------------------------------------------------- note data

GROOVE = "k . h k s . h . k . h k s . o h"
GROOVE2 = "k . h k s . h g k g h k s . o H"
FILL = "k . h k s . h . s:40 s:44 . s:48 s:52 s:56 s:60 s:64"
HATS = "h . . . h . . . h . . . h . . h"
HATS2 = "h . h . h . h . h . h . h . o ."

BASS_DM = "D2 . D3 . . D2 . C3 . D2 . D3 F2 . G2 A2"
BASS_G7 = "G2 . G3 . . G2 . F3 . G2 . G3 B2 . A2 F2"
BASS_G7F = "G2 . G3 . . G2 . F3 G2 G3 F3 D3 C3 B2 A2 F2"
BASS_F = "F2 . F3 . . F2 . E3 . F2 . C3 A2 . F2 ."
BASS_EM = "E2 . E3 . . E2 . D3 . E2 . B2 G2 . E2 ."
BASS_DM2 = "D2 . D3 . . D2 . C3 . D2 . A2 F2 . D2 ."
BASS_A7 = "A2 . A3 . . A2 . G3 . A2 . E3 C#3 . E3 G3"

# The lead calls in the first two bars of a line and answers in the last
# two, with leaps of a fourth, a fifth or an octave between the steps.
LEAD_A = bars("A4 . D5 . . A5 . . G5 . F5 . D5 . . .",
              "B4 . . D5 . . F5 . E5 . . . - . . .",
              ". . A5 . . F5 . D5 . . E5 . F5 . A4 .",
              "G4 . . B4 . . D5 . G5 . . . - . . .")
LEAD_A2 = bars("D5 . . F5 . . A5 . . . A4 . C5 . D5 .",
               "G5 . . . F5 . D5 . B4 . . . G4 . . .",
               ". . F5 . . D5 . A4 . . C5 . D5 . F5 .",
               "E5 . . . C#5 . . . A4 . . . E5 . G5 .")
LEAD_A3 = bars("A4 . D5 . . A5 . . G5 . F5 . D5 . . .",
               "B4 . . D5 . . F5 . E5 . . . - . . .",
               ". . A5 . . D5 . F5 . . G5 . A5 . D5 .",
               "F5 . . E5 . . D5 . - . . . . . . .")
LEAD_B = bars("A5 . . . . . E5 . C5 . . . F5 . . .",
              "G5 . . . . . B4 . E5 . . . - . . .",
              ". . D5 . F5 . A5 . . . G5 . F5 . D5 .",
              "E5 . . . A4 . . . C#5 . . . - . . .")
LEAD_B2 = bars("C5 . F5 . A5 . . . F4 . . . A4 . C5 .",
               "G5 . . . E5 . . . B4 . E5 . G5 . . .",
               "A5 . . . D5 . . . F5 . . . A5 . D5 .",
               "E5 . A4 . C#5 . E5 . G5 . . . - . . .")

# chord arpeggios: (root, 0xy)
DM7 = ("D4", 0x37)
G7 = ("G4", 0x4A)
FMAJ7 = ("A4", 0x37)
EM7 = ("E4", 0x37)
A7 = ("A4", 0x47)
# stabs push with the kicks and leave the offbeats to the hats
STAB_ROWS = [3, 8, 11]


def stabs(p, row0, chord, rows=STAB_ROWS, vol=None):
    root, arp = chord
    for r in rows:
        p.put(row0 + r, 3, note=note(root), ins="arp", fx=0x0, param=arp)
        p.put(row0 + r + 1, 3, fx=0x0, param=arp)


def pad_chord(p, row0, chord, length=16):
    root, arp = chord
    p.put(row0, 3, note=note(root) - 12, ins="pad", fx=0x0, param=arp)
    for r in range(1, length):
        p.put(row0 + r, 3, fx=0x0 if r % 4 else 0xA, param=arp if r % 4 else 0x01)


def drums(p, *bar_lines):
    """Kick and snare on channel 0; the hats ring on the chord channel
    where the chords leave room (written after the chords)."""
    kit_lines(p, bar_lines, KIT, 0, 3, "hHo")


def bass(p, *bar_lines):
    bars(*bar_lines)
    for b, line in enumerate(bar_lines):
        p.line(1, line, ins="bass", start=16 * b)


def patterns():
    pats = []
    # 0 intro: bass, stabs and hats at once, the kick and snare and the
    # lead's first call join in the second half
    p = Pat()
    bass(p, BASS_DM, BASS_G7, BASS_DM, BASS_G7F)
    for b, c in enumerate([DM7, G7, DM7, G7]):
        stabs(p, 16 * b, c)
    p.line(2, bars(". . . . . . . . . . . . . . . .", ". . . . . . . . . . . . . . . .",
                   "D5 . . . A4 . . . D5 . . . F5 . . .", "E5 . . . D5 . C5 . A4 . . . - . . ."), ins="lead")
    drums(p, HATS2, "h . h . h . h . h . h . s . s:48 s:56", GROOVE, FILL)
    pats.append(p)
    # 1 A
    p = Pat()
    bass(p, BASS_DM, BASS_G7, BASS_DM, BASS_G7F)
    p.line(2, LEAD_A, ins="lead")
    for b, c in enumerate([DM7, G7, DM7, G7]):
        stabs(p, 16 * b, c)
    drums(p, GROOVE, GROOVE2, GROOVE, FILL)
    pats.append(p)
    # 2 A'
    p = Pat()
    bass(p, BASS_DM, BASS_G7, BASS_DM, BASS_A7)
    p.line(2, LEAD_A2, ins="lead")
    for b, c in enumerate([DM7, G7, DM7, A7]):
        stabs(p, 16 * b, c)
    drums(p, GROOVE, GROOVE2, GROOVE, "k . h k s . h . k . s . s s s s")
    pats.append(p)
    # 3 B: pad chords instead of stabs
    p = Pat()
    bass(p, BASS_F, BASS_EM, BASS_DM2, BASS_A7)
    p.line(2, LEAD_B, ins="lead")
    for b, c in enumerate([FMAJ7, EM7, DM7, A7]):
        pad_chord(p, 16 * b, c)
    drums(p, GROOVE, GROOVE2, GROOVE, GROOVE2)
    pats.append(p)
    # 4 B'
    p = Pat()
    bass(p, BASS_F, BASS_EM, BASS_DM2, BASS_A7)
    p.line(2, LEAD_B2, ins="lead")
    for b, c in enumerate([FMAJ7, EM7, DM7, A7]):
        stabs(p, 16 * b, c)
    drums(p, GROOVE, GROOVE2, GROOVE, FILL)
    pats.append(p)
    # 5 break: the lead rests; three bars of bass and pad over the hats,
    # then a fill, the stabs and the lead's pickup call the band back
    p = Pat()
    bass(p, "D2 . . . . . D3 . . . C3 . . . A2 .", "G2 . . . . . G3 . . . F3 . . . D3 .",
         "D2 . . . . . D3 . . . C3 . . . A2 .", BASS_G7F)
    for b, c in enumerate([DM7, G7, DM7, G7]):
        pad_chord(p, 16 * b, c, 16 if b < 3 else 8)
        if b >= 3:
            stabs(p, 16 * b, c, rows=[8, 11])
    p.line(2, bars(". . . . . . . . . . . . . . . .", ". . . . . . . . . . . . . . . .",
                   ". . . . . . . . . . . . . . . .", "D5 . . A4 . . D5 . . . F5 . G5 . A5 ."),
           ins="lead")
    drums(p, HATS, HATS, HATS, FILL)
    pats.append(p)
    # 6 A'' : A with a new ending, stabs an octave up
    p = Pat()
    bass(p, BASS_DM, BASS_G7, BASS_DM, BASS_G7F)
    p.line(2, LEAD_A3, ins="lead")
    for b, c in enumerate([DM7, G7, DM7, G7]):
        stabs(p, 16 * b, (c[0][:-1] + str(int(c[0][-1]) + 1), c[1]))
    drums(p, GROOVE, GROOVE2, GROOVE, FILL)
    pats.append(p)
    # 7 turnaround into the intro, which starts in full
    p = Pat()
    bass(p, BASS_F, BASS_EM, BASS_DM2, BASS_A7)
    p.line(2, bars("F5 . . . A5 . . . C5 . . . F5 . . .",
                   "G5 . . . B4 . . . E5 . . . G5 . . .",
                   "F5 . . . D5 . . . A4 . . . D5 . F5 .",
                   "E5 . . . A5 . . . C#5 . . . - . . ."), ins="lead")
    for b, c in enumerate([FMAJ7, EM7, DM7, A7]):
        pad_chord(p, 16 * b, c)
    drums(p, GROOVE, GROOVE2, GROOVE, "k . s . k . s . s:40 s:44 s:48 s:52 s:56 s:60 s:62 s:64")
    pats.append(p)
    return pats


def build():
    pats = patterns()
    fixed = modfile.header_size(max(ORDERS) + 1)
    smps = make_samples()
    used = sum(len(s.data) for s in smps)
    smps = make_samples(TARGET - fixed - used)
    return modsong.build(TITLE, smps, pats, ORDERS, INS, SPEED, TEMPO, layout=LAYOUT)


# Drums and lead on the left, bass and chords with the hats on the right.
LAYOUT = (0, 1, 3, 2)
