#!/usr/bin/env python3
"""Load modules with libopenmpt (through ctypes), print duration, size, title
and any log message, and optionally render them to WAV for listening.

usage: check.py [--figures] [--wav DIR] [--seconds N] FILE...

--figures renders one pass of each song and prints its peak, the balance
of left against right and its loudness range (see figures()).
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


def figures(pcm):
    """Peak (dBFS), left/right balance (dB, positive leans left) and
    loudness range (dB) of an interleaved stereo render.

    The loudness range follows the idea of EBU R 128's LRA, unweighted:
    the RMS level of the mono mix in windows of 3 s every 1 s, windows
    under -70 dBFS and those more than 20 dB under the mean level left
    out, then the spread between the 10th and the 95th percentile."""
    db = lambda p: 10 * math.log10(max(p, 1e-12))
    peak = max(abs(v) for v in pcm) / 32768.0
    left, right = pcm[0::2], pcm[1::2]
    pl = sum(v * v for v in left) / max(1, len(left))
    pr = sum(v * v for v in right) / max(1, len(right))
    mono = [(a + b) * 0.5 / 32768.0 for a, b in zip(left, right)]
    sec = 44100
    energy = [sum(v * v for v in mono[i:i + sec]) for i in range(0, len(mono) - sec + 1, sec)]
    windows = [db(sum(energy[i:i + 3]) / (3 * sec)) for i in range(len(energy) - 2)]
    kept = [w for w in windows if w > -70]
    mean = db(sum(10 ** (w / 10) for w in kept) / max(1, len(kept))) if kept else -120
    kept = sorted(w for w in kept if w > mean - 20)
    if not kept:
        return db(peak * peak), db(pl) - db(pr), 0.0
    pick = lambda q: kept[min(len(kept) - 1, int(q * (len(kept) - 1) + 0.5))]
    return 20 * math.log10(max(peak, 1e-9)), db(pl) - db(pr), pick(0.95) - pick(0.10)


def render_pass(mod):
    """One pass of the song, rendered as the player renders it."""
    lib.openmpt_module_set_render_param(mod, 3, 4)  # interpolation: 4 taps
    return render(mod, 0)


def main(argv):
    wavdir = None
    seconds = 0
    files = []
    want_figures = False
    it = iter(argv)
    for a in it:
        if a == "--figures":
            want_figures = True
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
            peak, balance, lra = figures(render_pass(mod))
            ok = lra >= 10 and abs(balance) <= 1.5 and peak <= -1
            print("   peak %.1f dBFS, left-right %+.1f dB, loudness range %.1f dB%s" % (
                peak, balance, lra, "" if ok else "  (misses: range >= 10, |l-r| <= 1.5, peak <= -1)"))
            lib.openmpt_module_set_position_seconds(mod, 0.0)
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
