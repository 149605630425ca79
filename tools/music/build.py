#!/usr/bin/env python3
"""Write the five modules into issues/01/ (run from anywhere).

usage: build.py [track numbers...]   (default: all five)
"""
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
OUT = os.path.join(HERE, "..", "..", "issues", "01")
FILES = {1: "music1.mod", 2: "music2.mod", 3: "music3.mod", 4: "music4.it", 5: "music5.it"}


def main(argv):
    which = [int(a) for a in argv] or sorted(FILES)
    for n in which:
        mod = importlib.import_module("track%d" % n)
        data = mod.build()
        path = os.path.normpath(os.path.join(OUT, FILES[n]))
        with open(path, "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (path, len(data)))


if __name__ == "__main__":
    main(sys.argv[1:])
