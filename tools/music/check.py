#!/usr/bin/env python3
"""Load modules with libopenmpt (through ctypes), print duration, size, title
and any log message, and optionally render them to WAV for listening.

usage: check.py [--figures] [--channels] [--wav DIR] [--seconds N] FILE...

--figures renders one pass of each song and prints its loudness figures
(see figures()); --channels prints what each pattern channel plays.
"""
import array
import ctypes
import math
import sys
import wave

lib = ctypes.CDLL("libopenmpt.so.0")
LOGFUNC = ctypes.CFUNCTYPE(None, ctypes.c_char_p, ctypes.c_void_p)
lib.openmpt_module_create_from_memory2.restype = ctypes.c_void_p
lib.openmpt_module_create_from_memory2.argtypes = [
    ctypes.c_void_p, ctypes.c_size_t, LOGFUNC, ctypes.c_void_p, ctypes.c_void_p,
    ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
lib.openmpt_module_get_duration_seconds.restype = ctypes.c_double
lib.openmpt_module_get_duration_seconds.argtypes = [ctypes.c_void_p]
lib.openmpt_module_get_metadata.restype = ctypes.c_void_p
lib.openmpt_module_get_metadata.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
lib.openmpt_free_string.argtypes = [ctypes.c_void_p]
lib.openmpt_module_get_num_channels.argtypes = [ctypes.c_void_p]
lib.openmpt_module_read_interleaved_stereo.restype = ctypes.c_size_t
lib.openmpt_module_read_interleaved_stereo.argtypes = [
    ctypes.c_void_p, ctypes.c_int32, ctypes.c_size_t, ctypes.c_void_p]
lib.openmpt_module_set_repeat_count.argtypes = [ctypes.c_void_p, ctypes.c_int32]
lib.openmpt_module_destroy.argtypes = [ctypes.c_void_p]
lib.openmpt_module_set_render_param.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int32]
for fn in ("get_num_orders", "get_num_patterns", "get_num_instruments", "get_num_samples"):
    getattr(lib, "openmpt_module_" + fn).argtypes = [ctypes.c_void_p]
lib.openmpt_module_get_order_pattern.argtypes = [ctypes.c_void_p, ctypes.c_int32]
lib.openmpt_module_get_pattern_num_rows.argtypes = [ctypes.c_void_p, ctypes.c_int32]
lib.openmpt_module_get_pattern_row_channel_command.restype = ctypes.c_uint8
lib.openmpt_module_get_pattern_row_channel_command.argtypes = [
    ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, ctypes.c_int]
for fn in ("instrument", "sample"):
    getattr(lib, "openmpt_module_get_%s_name" % fn).restype = ctypes.c_void_p
    getattr(lib, "openmpt_module_get_%s_name" % fn).argtypes = [ctypes.c_void_p, ctypes.c_int32]
lib.openmpt_module_set_position_seconds.restype = ctypes.c_double
lib.openmpt_module_set_position_seconds.argtypes = [ctypes.c_void_p, ctypes.c_double]


def load(path):
    data = open(path, "rb").read()
    logs = []

    @LOGFUNC
    def log(msg, user):
        logs.append(msg.decode("utf-8", "replace"))

    buf = ctypes.create_string_buffer(data, len(data))
    mod = lib.openmpt_module_create_from_memory2(buf, len(data), log, None, None, None, None, None, None)
    return mod, data, logs, log


def meta(mod, key):
    p = lib.openmpt_module_get_metadata(mod, key.encode())
    s = ctypes.cast(p, ctypes.c_char_p).value.decode("utf-8", "replace")
    lib.openmpt_free_string(p)
    return s


def channel_use(mod):
    """For each pattern channel, how often each instrument (IT) or sample
    (MOD) starts a note there, and how many cells hold anything at all."""
    cmd = lib.openmpt_module_get_pattern_row_channel_command
    by_ins = lib.openmpt_module_get_num_instruments(mod) > 0
    getname = lib.openmpt_module_get_instrument_name if by_ins else lib.openmpt_module_get_sample_name
    names = {}
    use = {}
    for o in range(lib.openmpt_module_get_num_orders(mod)):
        pat = lib.openmpt_module_get_order_pattern(mod, o)
        for row in range(lib.openmpt_module_get_pattern_num_rows(mod, pat)):
            for ch in range(lib.openmpt_module_get_num_channels(mod)):
                note, ins = cmd(mod, pat, row, ch, 0), cmd(mod, pat, row, ch, 1)
                busy = note or ins or any(cmd(mod, pat, row, ch, k) for k in (2, 3, 4, 5))
                u = use.setdefault(ch, {"cells": 0, "notes": {}})
                u["cells"] += bool(busy)
                if 1 <= note <= 120 and ins:
                    if ins not in names:
                        p = getname(mod, ins - 1)
                        names[ins] = ctypes.cast(p, ctypes.c_char_p).value.decode("latin-1")
                        lib.openmpt_free_string(p)
                    u["notes"][names[ins]] = u["notes"].get(names[ins], 0) + 1
    return use


def render(mod, seconds, loops=0):
    lib.openmpt_module_set_repeat_count(mod, loops)
    frames = int(44100 * seconds) if seconds else 44100 * 600
    out = array.array("h")
    chunk = 4096
    buf = (ctypes.c_int16 * (chunk * 2))()
    done = 0
    while done < frames:
        n = lib.openmpt_module_read_interleaved_stereo(mod, 44100, min(chunk, frames - done), buf)
        if n == 0:
            break
        out.extend(buf[:2 * n])
        done += n
    return out


def levels(pcm):
    pk = max(abs(v) for v in pcm) if pcm else 0
    rms = math.sqrt(sum(v * v for v in pcm) / max(1, len(pcm)))
    clip = sum(1 for v in pcm if v >= 32767 or v <= -32768)
    db = lambda x: 20 * math.log10(max(x, 1e-9) / 32768.0)
    return pk, rms, clip, db(pk), db(rms)


def gaps(pcm, window=0.25, floor_db=-50):
    """Windows (seconds) where the mix is quieter than floor_db RMS."""
    w = int(44100 * window) * 2
    res = []
    for i in range(0, len(pcm) - w, w):
        seg = pcm[i:i + w]
        r = math.sqrt(sum(v * v for v in seg) / w)
        if 20 * math.log10(max(r, 1e-9) / 32768.0) < floor_db:
            res.append(round(i / 2 / 44100, 2))
    return res


def _biquad(x, b, a):
    b0, b1, b2 = (v / a[0] for v in b)
    a1, a2 = a[1] / a[0], a[2] / a[0]
    y, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
    for v in x:
        o = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, v, y1, o
        y.append(o)
    return y


def k_weight(x, sr=44100):
    """The two K-weighting stages of ITU-R BS.1770: a high shelf (+4 dB
    above about 1.5 kHz) and a high pass at 38 Hz."""
    w = 2 * math.pi * 1500.0 / sr
    A, q = 10 ** (4.0 / 40), 1 / math.sqrt(2)
    al = math.sin(w) / (2 * q)
    c, r = math.cos(w), 2 * math.sqrt(A) * al
    x = _biquad(x, (A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - r)),
                ((A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - r))
    w = 2 * math.pi * 38.0 / sr
    al, c = math.sin(w) / (2 * 0.5), math.cos(w)
    return _biquad(x, ((1 + c) / 2, -(1 + c), (1 + c) / 2), (1 + al, -2 * c, 1 - al))


def figures(pcm):
    """Loudness figures of an interleaved stereo render, after EBU R 128:
    K-weighted power in 100 ms steps; the integrated level (400 ms blocks,
    gates at -70 LUFS and 10 LU under); short-term levels (3 s windows)
    and their loudness range (gates at -70 and 20 LU under, 10th to 95th
    percentile); the share of short-term windows 6 LU or more under the
    integrated level; the level of the first 2 s against it; peak (dBFS)
    and left against right (dB)."""
    lu = lambda p: -0.691 + 10 * math.log10(max(p, 1e-12))
    peak = max(abs(v) for v in pcm) / 32768.0
    left = k_weight([v / 32768.0 for v in pcm[0::2]])
    right = k_weight([v / 32768.0 for v in pcm[1::2]])
    step = 4410
    power = [sum(v * v for v in left[i:i + step]) / step + sum(v * v for v in right[i:i + step]) / step
             for i in range(0, len(left) - step + 1, step)]
    mean = lambda xs: sum(xs) / max(1, len(xs))
    blocks = [mean(power[i:i + 4]) for i in range(len(power) - 3)]
    gated = [b for b in blocks if lu(b) > -70]
    gated = [b for b in gated if lu(b) > lu(mean(gated)) - 10]
    level = lu(mean(gated))
    short = [lu(mean(power[i:i + 30])) for i in range(len(power) - 29)]
    kept = [s for s in short if s > -70]
    ref = lu(mean([10 ** ((s + 0.691) / 10) for s in kept]))
    kept = sorted(s for s in kept if s > ref - 20)
    pick = lambda q: kept[min(len(kept) - 1, int(q * (len(kept) - 1) + 0.5))]
    lra = pick(0.95) - pick(0.10) if kept else 0.0
    under = sum(1 for s in short if s <= level - 6) / max(1, len(short))
    first = lu(mean(power[:20]))
    pl = sum(v * v for v in pcm[0::2])
    pr = sum(v * v for v in pcm[1::2])
    return dict(peak=20 * math.log10(max(peak, 1e-9)), balance=10 * math.log10(max(pl, 1) / max(pr, 1)),
                level=level, lra=lra, under=under, first=first - level)


def render_pass(mod):
    """One pass of the song, rendered as the player renders it."""
    lib.openmpt_module_set_render_param(mod, 3, 4)  # interpolation: 4 taps
    return render(mod, 0)


def main(argv):
    wavdir = None
    seconds = 0
    files = []
    want_figures = False
    want_channels = False
    it = iter(argv)
    for a in it:
        if a == "--figures":
            want_figures = True
        elif a == "--channels":
            want_channels = True
        elif a == "--wav":
            wavdir = next(it)
        elif a == "--seconds":
            seconds = float(next(it))
        else:
            files.append(a)
    for f in files:
        mod, data, logs, keep = load(f)
        if not mod:
            print(f, "FAILED TO LOAD", logs)
            continue
        dur = lib.openmpt_module_get_duration_seconds(mod)
        print("%s: %d bytes (%.2f kb), %.2f s (%d:%05.2f), title %r, %d channels, type %s" % (
            f, len(data), len(data) / 1024.0, dur, int(dur // 60), dur % 60, meta(mod, "title"),
            lib.openmpt_module_get_num_channels(mod), meta(mod, "type")))
        warn = meta(mod, "warnings")
        for m in logs:
            print("   log:", m)
        if warn:
            print("   warnings:", warn)
        if want_figures:
            fig = figures(render_pass(mod))
            ok = (2 <= fig["lra"] <= 8 and fig["under"] < 0.1 and fig["first"] >= -10
                  and abs(fig["balance"]) <= 1.5 and fig["peak"] <= -1)
            print("   %.1f LUFS, range %.1f LU, %.0f%% 6 LU under, first 2 s %+.1f LU, peak %.1f dBFS, "
                  "left-right %+.1f dB%s" % (fig["level"], fig["lra"], 100 * fig["under"], fig["first"],
                                              fig["peak"], fig["balance"], "" if ok else "  MISSES"))
            lib.openmpt_module_set_position_seconds(mod, 0.0)
        if want_channels:
            for ch, u in sorted(channel_use(mod).items()):
                print("   channel %2d: %4d cells, notes %s" % (ch + 1, u["cells"], ", ".join(
                    "%s %d" % kv for kv in sorted(u["notes"].items(), key=lambda kv: -kv[1]))))
        if wavdir is not None:
            pcm = render(mod, seconds)
            pk, rms, clip, pkdb, rmsdb = levels(pcm)
            print("   peak %d (%.1f dBFS) rms %.0f (%.1f dBFS) clipped %d, quiet windows %s" % (
                pk, pkdb, rms, rmsdb, clip, gaps(pcm)[:20]))
            name = wavdir + "/" + f.split("/")[-1] + ".wav"
            w = wave.open(name, "wb")
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(44100)
            w.writeframes(pcm.tobytes())
            w.close()
        lib.openmpt_module_destroy(mod)


if __name__ == "__main__":
    main(sys.argv[1:])
