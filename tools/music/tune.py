#!/usr/bin/env python3
"""Tuning check for the IT tracks: plays one note of each pitched instrument
in a throwaway module and prints the pitch libopenmpt renders (by
autocorrelation) next to the pitch the note should have.  FM bells with
inharmonic ratios may read an octave low; the rest should agree within a
few hertz."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check  # noqa: E402
import itsong  # noqa: E402
from compose import Pat  # noqa: E402

PROBES = [("bass", 36), ("lead", 60), ("pad", 60), ("choir", 60), ("strings", 60), ("brass", 60),
          ("bell", 72), ("kalimba", 72), ("marimba", 72), ("steel", 72)]


def pitch(pcm, lo=40, hi=1000):
    x = [pcm[i] for i in range(0, len(pcm), 2)][4410:4410 + 8192]
    best, lag_best = -1e18, 1
    for lag in range(int(44100 / hi), int(44100 / lo)):
        s = sum(x[i] * x[i + lag] for i in range(0, 8192 - lag, 2))
        if s > best:
            best, lag_best = s, lag
    return 44100 / lag_best


def main():
    for tn in (4, 5):
        t = __import__("track%d" % tn)
        ins = t.instruments()
        smps = t.make_samples()
        fill = t.wind if tn == 4 else t.crash
        for name, n in PROBES:
            if name not in [a for a, _ in ins]:
                continue
            p = Pat()
            p.put(0, 0, note=n, ins=name, vol=64)
            data = itsong.build("tune", ins, smps, [p], [0], 6, 125, 1, [32], target=400000, elastic=fill)
            path = "/tmp/vesk_tune.it"
            with open(path, "wb") as f:
                f.write(data)
            mod, _, _, _ = check.load(path)
            got = pitch(check.render(mod, 0.5))
            check.lib.openmpt_module_destroy(mod)
            print("track%d %-8s note %3d  expect %6.1f Hz  got %6.1f Hz" % (
                tn, name, n, 440 * 2 ** ((n - 69) / 12), got))
    os.remove("/tmp/vesk_tune.it")


if __name__ == "__main__":
    main()
