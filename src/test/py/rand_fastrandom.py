#!/usr/bin/python3
# Reference for FastRandomContext: two 16-bit multiply-with-carry generators.
# Reads lines "z w count" on stdin and prints, for each, the count outputs as
# one line of decimal numbers separated by spaces.
import sys

M32 = 0xFFFFFFFF

for line in sys.stdin:
    if not line.strip():
        continue
    z, w, count = (int(x) for x in line.split())
    out = []
    for _ in range(count):
        z = (36969 * (z & 0xFFFF) + (z >> 16)) & M32
        w = (18000 * (w & 0xFFFF) + (w >> 16)) & M32
        out.append(((w << 16) + z) & M32)
    print(" ".join(str(v) for v in out))
