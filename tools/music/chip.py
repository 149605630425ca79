"""Short 8-bit instruments for the 4-channel tracks.

Melodic samples are built cycle by cycle with an exact cycle length, so the
looped last cycles join without a seam.  A 32-sample cycle played at C-2
sounds C4; a 64-sample cycle sounds an octave lower.
"""
import math

import synth

PAL_C2_RATE = 8287.0   # playback rate of period 428
PAL_C3_RATE = 16574.0  # period 214


def _cycle(period, amps, phase=0.0):
    out = [0.0] * period
    for h, a in enumerate(amps, start=1):
        if a:
            w = synth.TAU * h / period
            for i in range(period):
                out[i] += a * math.sin(w * i + phase * h)
    return out


def evolving(period, cycles, loop_cycles, shape, amp):
    """shape(k, n) -> one cycle of n samples for cycle k; amp(k) -> level.

    The last loop_cycles cycles repeat the final cycle exactly."""
    sig = []
    for k in range(cycles):
        kk = min(k, cycles - loop_cycles)
        c = shape(kk, period)
        a = amp(kk)
        sig.extend(v * a for v in c)
    loop_start = period * (cycles - loop_cycles)
    return sig, loop_start, period * loop_cycles


def pulse_cycle(width, n):
    hi = int(round(width * n))
    c = [1.0 if i < hi else -1.0 for i in range(n)]
    m = sum(c) / n
    c = [v - m for v in c]
    p = max(abs(v) for v in c)
    return [0.95 * v / p for v in c]


def pwm_lead(period=32, cycles=48, w0=0.5, w1=0.18, sustain=0.72):
    def shape(k, n):
        t = k / (cycles - 2)
        return pulse_cycle(w0 + (w1 - w0) * t, n)

    def amp(k):
        t = k / (cycles - 2)
        return sustain + (1.0 - sustain) * (1.0 - t) ** 2

    return evolving(period, cycles, 2, shape, amp)


def saw_bass(period=64, cycles=24, h0=14, h1=4, sustain=0.8):
    def shape(k, n):
        t = k / (cycles - 1)
        nh = int(round(h0 + (h1 - h0) * t))
        amps = [((-1) ** (h + 1)) / h * (1.0 if h <= nh else 0.0) for h in range(1, 25)]
        c = _cycle(n, amps)
        # a touch of square body under the saw
        sq = _cycle(n, [1.0, 0, 1 / 3.0, 0, 1 / 5.0])
        return [0.75 * a + 0.35 * b for a, b in zip(c, sq)]

    def amp(k):
        t = k / (cycles - 1)
        return sustain + (1.0 - sustain) * (1.0 - t)

    sig, ls, ll = evolving(period, cycles, 1, shape, amp)
    return synth.normalize(sig, 0.97), ls, ll


def harmonic_voice(period, amps, cycles=1):
    c = _cycle(period, amps)
    return synth.normalize(c * cycles, 0.97), 0, period * cycles


def tri_cycle(n):
    return [(4.0 * i / n - 1.0) if i < n / 2 else (3.0 - 4.0 * i / n) for i in range(n)]


def pack(sig):
    return synth.to_int8(sig)
