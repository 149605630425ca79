"""Sample synthesis in pure Python: oscillators, filters, envelopes, drums.

Every sound in the modules is made here from sine waves and seeded noise.
Signals are plain lists of floats in -1..1.
"""
import math
import random

TAU = 2.0 * math.pi


# ---------------------------------------------------------------- helpers

def silence(n):
    return [0.0] * n


def mix(*signals):
    n = max(len(s) for s in signals)
    out = [0.0] * n
    for s in signals:
        for i, v in enumerate(s):
            out[i] += v
    return out


def gain(sig, g):
    return [v * g for v in sig]


def peak(sig):
    return max((abs(v) for v in sig), default=0.0)


def normalize(sig, level=0.95):
    p = peak(sig)
    if p <= 0.0:
        return list(sig)
    g = level / p
    return [v * g for v in sig]


def fade_in(sig, n):
    out = list(sig)
    n = min(n, len(out))
    for i in range(n):
        out[i] *= 0.5 - 0.5 * math.cos(math.pi * i / n)
    return out


def fade_out(sig, n):
    """Raised-cosine fade of the last n samples down to exactly zero."""
    out = list(sig)
    n = min(n, len(out))
    L = len(out)
    for i in range(n):
        w = 0.5 + 0.5 * math.cos(math.pi * (i + 1) / n)
        out[L - n + i] *= w
    return out


def softclip(sig, drive=1.0):
    k = math.tanh(drive)
    return [math.tanh(v * drive) / k for v in sig]


def remove_dc(sig, sr, fc=12.0):
    return highpass1(sig, fc, sr)


# ---------------------------------------------------------------- filters

def lowpass1(sig, fc, sr):
    a = math.exp(-TAU * fc / sr)
    y = 0.0
    out = []
    for v in sig:
        y = (1.0 - a) * v + a * y
        out.append(y)
    return out


def highpass1(sig, fc, sr):
    a = math.exp(-TAU * fc / sr)
    y = 0.0
    px = 0.0
    out = []
    for v in sig:
        y = a * (y + v - px)
        px = v
        out.append(y)
    return out


def svf(sig, cutoff, sr, q=0.7, mode="low"):
    """Chamberlin state-variable filter, run at twice the rate for stability.

    cutoff is a number or a function of the sample index.
    """
    low = band = 0.0
    damp = 1.0 / max(q, 0.05)
    out = []
    fixed = not callable(cutoff)
    if fixed:
        f = 2.0 * math.sin(math.pi * min(cutoff, sr * 0.25) / (2.0 * sr))
    for i, v in enumerate(sig):
        if not fixed:
            f = 2.0 * math.sin(math.pi * min(cutoff(i), sr * 0.25) / (2.0 * sr))
        for _ in range(2):
            high = v - low - damp * band
            band += f * high
            low += f * band
        if mode == "low":
            out.append(low)
        elif mode == "band":
            out.append(band)
        else:
            out.append(high)
    return out


# ---------------------------------------------------------------- oscillators

def harmonic_table(amps, size=2048):
    """One cycle built from harmonic amplitudes amps[0] = fundamental."""
    t = [0.0] * size
    for h, a in enumerate(amps, start=1):
        if a == 0.0:
            continue
        w = TAU * h / size
        for i in range(size):
            t[i] += a * math.sin(w * i)
    return t


def saw_amps(n):
    return [((-1) ** (h + 1)) / h for h in range(1, n + 1)]


def square_amps(n):
    return [(1.0 / h if h % 2 else 0.0) for h in range(1, n + 1)]


def pulse_amps(n, width):
    return [2.0 * math.sin(math.pi * h * width) / (math.pi * h) * math.pi / 2 for h in range(1, n + 1)]


def triangle_amps(n):
    return [((-1) ** ((h - 1) // 2)) / (h * h) if h % 2 else 0.0 for h in range(1, n + 1)]


def table_osc(table, freq, n, sr, phase=0.0, fm=None):
    """Read a cycle table at freq (or freq*fm(i)) with linear interpolation."""
    size = len(table)
    out = []
    ph = phase * size
    inc = freq * size / sr
    for i in range(n):
        k = int(ph)
        fr = ph - k
        a = table[k % size]
        b = table[(k + 1) % size]
        out.append(a + (b - a) * fr)
        ph += inc * (fm(i) if fm else 1.0)
        if ph >= size:
            ph -= size * int(ph / size)
    return out


def sine(freq, n, sr, phase=0.0):
    w = TAU * freq / sr
    return [math.sin(w * i + phase) for i in range(n)]


def noise(n, seed):
    r = random.Random(seed)
    return [r.uniform(-1.0, 1.0) for _ in range(n)]


# ---------------------------------------------------------------- envelopes

def exp_env(n, sr, tau):
    k = math.exp(-1.0 / (tau * sr))
    out = []
    v = 1.0
    for _ in range(n):
        out.append(v)
        v *= k
    return out


def apply_env(sig, env):
    return [a * b for a, b in zip(sig, env)]


def adsr(n, sr, a, d, s, r_start=None, r=0.05):
    out = []
    na, nd = int(a * sr), int(d * sr)
    rs = n if r_start is None else int(r_start * sr)
    nr = max(1, int(r * sr))
    for i in range(n):
        if i < na:
            v = i / max(1, na)
        elif i < na + nd:
            v = 1.0 - (1.0 - s) * (i - na) / max(1, nd)
        else:
            v = s
        if i >= rs:
            v *= max(0.0, 1.0 - (i - rs) / nr)
        out.append(v)
    return out


# ---------------------------------------------------------------- drums

def kick(sr, length=0.35, f0=160.0, f1=45.0, sweep=0.035, decay=0.14, click=0.5, seed=1, drive=1.6):
    n = int(length * sr)
    out = []
    ph = 0.0
    r = random.Random(seed)
    for i in range(n):
        t = i / sr
        f = f1 + (f0 - f1) * math.exp(-t / sweep)
        ph += TAU * f / sr
        body = math.sin(ph) * math.exp(-t / decay)
        c = r.uniform(-1, 1) * math.exp(-t / 0.003) * click
        out.append(body + c)
    out = softclip(out, drive)
    return fade_out(normalize(out), int(0.01 * sr))


def snare(sr, length=0.3, tone=185.0, decay=0.09, ndecay=0.11, seed=2, bright=5000.0):
    n = int(length * sr)
    nz = svf(noise(n, seed), bright, sr, q=0.6, mode="low")
    nz = highpass1(nz, 900.0, sr)
    out = []
    for i in range(n):
        t = i / sr
        body = (math.sin(TAU * tone * t) + 0.5 * math.sin(TAU * tone * 1.7 * t)) * math.exp(-t / decay)
        out.append(0.7 * body + 1.3 * nz[i] * math.exp(-t / ndecay))
    out = softclip(normalize(out), 1.2)
    return fade_out(normalize(out), int(0.01 * sr))


def metal(n, sr, seed=3):
    """Six detuned square waves at inharmonic ratios: the metallic hat colour."""
    ratios = [1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637]
    base = 330.0
    out = [0.0] * n
    for k, ra in enumerate(ratios):
        f = base * ra
        per = sr / f
        for i in range(n):
            out[i] += 1.0 if (i % per) < per / 2 else -1.0
    return out


def hihat(sr, length=0.08, decay=0.022, seed=4, open_=False):
    n = int(length * sr)
    m = metal(n, sr, seed)
    nz = noise(n, seed)
    sig = [0.5 * a + 0.8 * b for a, b in zip(m, nz)]
    sig = highpass1(highpass1(sig, 6500.0, sr), 6500.0, sr)
    env = exp_env(n, sr, decay)
    out = apply_env(sig, env)
    return fade_out(normalize(out), int(0.006 * sr if not open_ else 0.03 * sr))


def clap(sr, length=0.3, seed=5):
    n = int(length * sr)
    nz = svf(noise(n, seed), 1400.0, sr, q=1.4, mode="band")
    out = []
    for i in range(n):
        t = i / sr
        # three quick bursts, then the tail
        e = 0.0
        for k in range(3):
            t0 = k * 0.011
            if t >= t0:
                e = max(e, math.exp(-(t - t0) / 0.006))
        e = max(e, 0.6 * math.exp(-max(0.0, t - 0.03) / 0.09) if t >= 0.03 else 0.0)
        out.append(nz[i] * e)
    return fade_out(normalize(out), int(0.01 * sr))


def crash(sr, length=1.6, seed=6):
    n = int(length * sr)
    m = metal(n, sr, seed)
    nz = noise(n, seed)
    sig = [0.4 * a + 1.0 * b for a, b in zip(m, nz)]
    sig = highpass1(highpass1(sig, 4000.0, sr), 3000.0, sr)
    sig = lowpass1(sig, 12000.0, sr)
    env = exp_env(n, sr, length / 4.0)
    out = apply_env(sig, env)
    out = fade_in(out, int(0.002 * sr))
    return fade_out(normalize(out), int(0.25 * sr))


def tom(sr, f0=140.0, length=0.4, seed=7):
    return kick(sr, length=length, f0=f0 * 1.6, f1=f0, sweep=0.05, decay=0.16, click=0.3, seed=seed, drive=1.2)


def shaker(sr, length=0.12, seed=8):
    n = int(length * sr)
    nz = highpass1(highpass1(noise(n, seed), 5000.0, sr), 5000.0, sr)
    out = []
    for i in range(n):
        t = i / sr
        e = (t / 0.02 if t < 0.02 else math.exp(-(t - 0.02) / 0.03))
        out.append(nz[i] * e)
    return fade_out(normalize(out), int(0.01 * sr))


# ---------------------------------------------------------------- tonal builders

def periodic_loop(render_one, sr, period, cycles, settle_cycles=8):
    """Render settle + loop cycles of an integer-period signal; return the loop.

    render_one(n) returns n samples of a signal whose period is `period`
    samples; the loop region is taken after any filter has settled, so the
    end runs seamlessly back into the start.
    """
    total = period * (settle_cycles + cycles)
    sig = render_one(total)
    return sig[period * settle_cycles:]


def loop_crossfade(sig, loop_start, xfade):
    """Make sig[loop_start:] loop seamlessly by blending its end into the
    material just before loop_start (equal-power crossfade)."""
    out = list(sig)
    L = len(out)
    xfade = min(xfade, loop_start, L - loop_start)
    for i in range(xfade):
        w = (i + 1) / (xfade + 1)
        a = math.cos(w * math.pi / 2)
        b = math.sin(w * math.pi / 2)
        j = L - xfade + i
        out[j] = out[j] * a + sig[loop_start - xfade + i] * b
    return out


def to_int8(sig):
    return [max(-127, min(127, int(round(v * 127.0)))) for v in sig]


def to_int16(sig):
    return [max(-32767, min(32767, int(round(v * 32767.0)))) for v in sig]
