"""Turn composed patterns (compose.Pat) into an Impulse Tracker module,
and the 16-bit instruments the two IT tracks share.

A tonal sample is rendered with its fundamental at `f_gen` Hz; its C5speed
is chosen so that IT note 60 (C-5) sounds middle C (261.63 Hz), i.e. the
written MIDI number is the sounding pitch.
"""
import math

import itfile
import synth

C4 = 261.6256
TAU = synth.TAU


def c5speed_for(sr, f_gen):
    return sr * C4 / f_gen


def to_it_pattern(pat, channels, ins_index):
    ip = itfile.ItPattern(pat.rows, channels)
    for (row, ch), e in pat.ev.items():
        n = None
        ins = None
        if "note" in e:
            n = e["note"]
            ins = ins_index[e["ins"]]
        elif e.get("off"):
            n = itfile.NOTE_OFF
        elif e.get("cut"):
            n = itfile.NOTE_CUT
        vol = e.get("vol")
        fx = e.get("fx")
        ip.set(row, ch, n, ins, vol, fx, e.get("param", 0))
    return ip


def build(title, instruments, samples, pats, orders, speed, tempo, channels, pans, target=None,
          elastic=None, mvol=48, gvol=128):
    """instruments: list of (name, ItInstrument); samples: list of ItSample or
    None for the elastic slot, which `elastic(nsamples)` fills so the file
    comes to `target` bytes."""
    names = {name: i + 1 for i, (name, _) in enumerate(instruments)}
    ins_objs = [ins for _, ins in instruments]
    ipats = [to_it_pattern(p, channels, names) for p in pats]
    if elastic is not None:
        others = sum(2 * len(s.data) for s in samples if s is not None)
        placeholder = [s if s is not None else itfile.ItSample("x", [0], 8363) for s in samples]
        fixed = itfile.fixed_size(ins_objs, placeholder, ipats, orders)
        n = (target - fixed - others) // 2
        samples = [s if s is not None else elastic(n) for s in samples]
    return itfile.write_it(title, ins_objs, samples, ipats, orders, speed, tempo, channels,
                           pans=pans, mvol=mvol, gvol=gvol)


# ---------------------------------------------------------------- instruments

def ensemble_loop(sr, loop_seconds, f_target, detunes, amps_fn, cutoff, q=0.7, gains=None):
    """A chorus of oscillators whose frequencies all fit a whole number of
    cycles into the loop, so the loop repeats seamlessly.

    detunes: cycle-count offsets per voice (e.g. [-2, -1, 0, 1, 2]).
    Returns (signal, f_gen): one loop period, starting after the filter settled.
    """
    L = int(sr * loop_seconds)
    m0 = round(f_target * L / sr)
    f_gen = m0 * sr / L
    nh = max(1, int(sr * 0.42 / (f_gen * 1.1)))
    table = synth.harmonic_table(amps_fn(nh), 4096)
    gains = gains or [1.0] * len(detunes)
    total = [0.0] * (2 * L)
    for k, (d, g) in enumerate(zip(detunes, gains)):
        f = (m0 + d) * sr / L
        osc = synth.table_osc(table, f, 2 * L, sr, phase=(k * 0.377) % 1.0)
        for i in range(2 * L):
            total[i] += g * osc[i]
    if cutoff:
        total = synth.svf(total, cutoff, sr, q=q)
    return synth.normalize(total[L:], 0.95), f_gen


def formant_choir(sr, loop_seconds, f_target, formants, detunes=(-1, 0, 1)):
    """'Aah' voices: band-limited pulse trains through formant resonators."""
    L = int(sr * loop_seconds)
    m0 = round(f_target * L / sr)
    f_gen = m0 * sr / L
    nh = max(1, int(sr * 0.4 / f_gen))
    table = synth.harmonic_table([1.0 / (h ** 0.7) for h in range(1, nh + 1)], 4096)
    src = [0.0] * (2 * L)
    for k, d in enumerate(detunes):
        osc = synth.table_osc(table, (m0 + d) * sr / L, 2 * L, sr, phase=0.31 * k)
        for i in range(2 * L):
            src[i] += osc[i]
    out = [0.0] * (2 * L)
    for fc, bw_q, g in formants:
        b = synth.svf(src, fc, sr, q=bw_q, mode="band")
        for i in range(2 * L):
            out[i] += g * b[i]
    return synth.normalize(out[L:], 0.95), f_gen


def fm_tone(sr, seconds, f, ratio, index0, index1, itau, atau, attack=0.002, partials=None):
    """Two-operator FM with decaying index and amplitude (bells, pianos, steel)."""
    n = int(sr * seconds)
    out = []
    for i in range(n):
        t = i / sr
        idx = index1 + (index0 - index1) * math.exp(-t / itau)
        v = math.sin(TAU * f * t + idx * math.sin(TAU * f * ratio * t))
        if partials:
            for pr, pa, pt in partials:
                v += pa * math.sin(TAU * f * pr * t) * math.exp(-t / pt)
        env = math.exp(-t / atau) * min(1.0, t / attack)
        out.append(v * env)
    out = synth.normalize(synth.remove_dc(out, sr), 0.95)
    return synth.fade_out(out, int(0.05 * sr))


def periodic_pluck(sr, f_target, seconds, amps0, amps1, tau, loop_cycles=16):
    """A tone whose harmonics fade from amps0 to amps1 and then hold; the
    last loop_cycles cycles loop seamlessly (integer period)."""
    period = int(round(sr / f_target))
    f_gen = sr / period
    n_cycles = max(loop_cycles + 1, int(seconds * f_gen))
    hold_from = n_cycles - loop_cycles
    out = []
    for k in range(n_cycles):
        kk = min(k, hold_from)
        w = math.exp(-(kk * period / sr) / tau)
        amps = [a1 + (a0 - a1) * w for a0, a1 in zip(amps0, amps1)]
        for i in range(period):
            v = 0.0
            for h, a in enumerate(amps, start=1):
                if a:
                    v += a * math.sin(TAU * h * i / period)
            out.append(v)
    out = synth.normalize(out, 0.95)
    return out, f_gen, hold_from * period, n_cycles * period


def breathy_lead(sr, f_target, seconds, amps, breath=0.08, seed=11):
    """A flute-like tone with breath noise; loop made with a crossfade."""
    n = int(sr * seconds)
    period = sr / f_target
    table = synth.harmonic_table(amps, 2048)
    tone = synth.table_osc(table, f_target, n, sr)
    nz = synth.svf(synth.noise(n, seed), f_target * 3, sr, q=2.0, mode="band")
    sig = [a + breath * 6 * b for a, b in zip(tone, nz)]
    sig = synth.normalize(sig, 0.95)
    ls = int(n * 0.35)
    x = int(0.12 * sr)
    sig = synth.loop_crossfade(sig, ls, x)
    sig = synth.fade_in(sig, int(0.01 * sr))
    return sig, ls, n


def env_ins(name, sample, attack_ticks, decay=None, release_ticks=20, fadeout=64, nna=3, gvol=128,
            sustain_level=64, start_level=0):
    """Instrument with a simple attack / (decay) / sustain / release envelope;
    the attack rises from start_level (a held part that is cut by its next
    note starts the new note from there, not from silence)."""
    nodes = [(0, start_level if attack_ticks else 64)]
    t = max(1, attack_ticks)
    nodes.append((t, 64))
    if decay:
        dt, dl = decay
        t += dt
        nodes.append((t, dl))
        sustain_level = dl
    sus = len(nodes) - 1
    nodes.append((t + release_ticks, 0))
    return itfile.ItInstrument(name, sample, volenv=nodes, sustain=sus, fadeout=fadeout, nna=nna, gvol=gvol)


def struck_ins(name, sample, ticks, gvol=128):
    """A struck tone whose ring dies away within `ticks` (the time to the
    next note on its channel), roughly exponentially; its next note cuts
    what little is left instead of letting it ring on underneath."""
    nodes = [(0, 64), (ticks // 4, 40), (ticks // 2, 22), (3 * ticks // 4, 9), (ticks, 0)]
    return itfile.ItInstrument(name, sample, volenv=nodes, fadeout=0, nna=0, gvol=gvol)


def oneshot_ins(name, sample, nna=1, fadeout=32, gvol=128):
    """Instrument that plays its sample through; a note off lets it fade."""
    return itfile.ItInstrument(name, sample, volenv=None, fadeout=fadeout, nna=nna, gvol=gvol)


def echo(p, src, dst, delay, vol_scale=0.45, default_vol=64):
    """Copy the notes of channel src onto dst, delay rows later and softer."""
    for (row, ch), e in list(p.ev.items()):
        if ch != src:
            continue
        r = row + delay
        if r >= p.rows:
            continue
        if "note" in e:
            v = int(round(e.get("vol", default_vol) * vol_scale))
            p.put(r, dst, note=e["note"], ins=e["ins"], vol=v)
        elif e.get("off"):
            p.put(r, dst, off=True)
