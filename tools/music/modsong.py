"""Turn composed patterns (compose.Pat) into a 4-channel module.

Instruments for MOD tracks are dicts:
  smp   1-based sample number
  tr    semitones added to the written (sounding) pitch to get the stored note
  tail  optional function(k) -> (effect, param) or None, for the k-th empty
        row after a note (volume decays, vibrato)

`layout` maps each composed channel to the module channel it plays on: channels 0 and 3 sound on the left, 1 and 2 on
the right, so the layout sets the stereo balance.
"""
import modfile


def to_mod_pattern(pat, instruments, first=False, speed=6, tempo=125, layout=(0, 1, 2, 3)):
    mp = modfile.ModPattern()
    for ch in range(4):
        cur = None
        k = 0
        for row in range(64):
            e = pat.get(row, ch)
            note = None
            smp = 0
            eff = par = 0
            if e:
                if "note" in e:
                    ins = instruments[e["ins"]]
                    cur = ins
                    k = 0
                    note = e["note"] + ins.get("tr", 0)
                    smp = ins["smp"]
                if e.get("off") or e.get("cut"):
                    cur = None
                    eff, par = 0xC, 0
                if "fx" in e:
                    eff, par = e["fx"], e.get("param", 0)
                elif "vol" in e:
                    eff, par = 0xC, e["vol"]
            if cur is not None and not (e and ("note" in e or "fx" in e or "vol" in e)):
                k += 1
                t = cur.get("tail")
                if t:
                    r = t(k)
                    if r:
                        eff, par = r
            mp.set(row, layout[ch], note, smp, eff, par)
    if first:
        placed = 0
        # cells with no note first, so that a note keeps its volume
        for ch in sorted(range(4), key=lambda c: mp.get(0, c)[0] is not None):
            n, s, eff, par = mp.get(0, ch)
            if eff == 0 and par == 0:
                mp.set(0, ch, n, s, 0xF, speed if placed == 0 else tempo)
                placed += 1
                if placed == 2:
                    break
        if placed < 2:
            raise ValueError("no room for speed and tempo on the first row")
    return mp


def build(title, samples, pats, orders, instruments, speed, tempo, layout=(0, 1, 2, 3)):
    mps = [to_mod_pattern(p, instruments, first=(i == orders[0]), speed=speed, tempo=tempo, layout=layout)
           for i, p in enumerate(pats)]
    return modfile.write_mod(title, samples, mps, orders)
