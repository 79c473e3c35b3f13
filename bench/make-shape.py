#!/usr/bin/env python3
"""make-shape.py - build one of the two extreme tree shapes of the comparison.

Usage:
    make-shape.py wide N --out DIR      one folder of N files
    make-shape.py flat N --out DIR      one folder of N files, half of them with long names
                                        and one in seven not empty (a mail store, a cache)
    make-shape.py deep LEVELS FILES --out DIR
                                        a chain of LEVELS folders, FILES files in each

Names are mostly short lower-case 8.3 names, with about one in ten a long name
(mixed case, blanks, several dots), as folders of real files have them. Sizes
(0-64 KiB, small ones more often) and modification times (1995-2024) come from
a fixed seed, so the same arguments always give the same tree. DIR must not
exist or be empty. The chain is made through directory descriptors, so its
depth is not limited by the length of a path.
"""

import argparse
import os
import random

T_LO = 788918400   # 1995-01-01
T_HI = 1735689599  # 2024-12-31
WORDS = ["Report", "budget", "Holiday photos", "notes", "Final", "draft", "music",
         "invoice", "Scan", "backup", "Project plan", "readme", "Meeting minutes"]
EXTS = ["txt", "c", "h", "dat", "doc", "jpg", "htm", "log", "ini", "bak", "zip", "csv", ""]


class Shape:
    def __init__(self, seed):
        self.r = random.Random(seed).random

    def below(self, n):
        return int(self.r() * n)

    def name(self, index):
        if self.below(10) == 0:
            first = WORDS[self.below(len(WORDS))]
            second = WORDS[self.below(len(WORDS))]
            return "%s %s v%d.%d.%s" % (first, second, index, self.below(10),
                                       ["docx", "jpeg", "tar.gz", "html"][self.below(4)])
        ext = EXTS[self.below(len(EXTS))]
        base = "f%07d" % index
        return base + "." + ext if ext else base

    def size(self):
        return int(2 ** (self.r() * 16)) - 1

    def mtime(self):
        return T_LO + self.below(T_HI - T_LO)


class Flat(Shape):
    def name(self, index):
        if index % 2:
            first = WORDS[self.below(len(WORDS))]
            second = WORDS[self.below(len(WORDS))]
            return "%s %s %07d.%s" % (first, second, index,
                                      ["eml", "jpeg", "tar.gz", "html"][self.below(4)])
        ext = EXTS[self.below(len(EXTS))]
        base = "m%07d" % index
        return base + "." + ext if ext else base

    def size(self):
        return int(2 ** (self.r() * 14)) if self.below(7) == 0 else 0


def write_file(shape, dir_fd, name):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=dir_fd)
    try:
        size = shape.size()
        if size:
            os.write(fd, b"x" * size)
        mt = shape.mtime()
        os.utime(fd, (mt, mt))
    finally:
        os.close(fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shape", choices=["wide", "flat", "deep"])
    parser.add_argument("counts", type=int, nargs="+")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    shape = Flat(args.seed) if args.shape == "flat" else Shape(args.seed)
    os.makedirs(args.out, exist_ok=True)
    if os.listdir(args.out):
        parser.error("%s is not empty" % args.out)
    top = os.open(args.out, os.O_RDONLY | os.O_DIRECTORY)
    if args.shape in ("wide", "flat"):
        for i in range(args.counts[0]):
            write_file(shape, top, shape.name(i))
        mt = shape.mtime()
        os.utime(top, (mt, mt))
        os.close(top)
        return
    levels, files = args.counts[0], args.counts[1]
    fd = top
    for level in range(levels):
        for i in range(files):
            write_file(shape, fd, shape.name(level * files + i))
        last = level + 1 == levels
        if not last:
            os.mkdir("d", dir_fd=fd)
        # The folder's time last, since making an entry in it changes its time.
        mt = shape.mtime()
        os.utime(fd, (mt, mt))
        if not last:
            child = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
            os.close(fd)
            fd = child
    os.close(fd)

if __name__ == "__main__":
    main()
