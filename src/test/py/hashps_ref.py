"""The network hash-rate estimate computed from the headers alone.

Input: one line "time bits" per block of the active chain from the genesis
block up, a line "--", then one line "lookup height" per question. Output:
one line per question, the hashes per second as a float's repr, or 0.

A block's work is 2^256 / (target + 1) for the target its compact bits
expand to; the window of `lookup` blocks ends at the block at `height` (the
tip for a negative height or one at or above the tip's); 0 or less means
the blocks since the last retarget boundary (300 s / 60 s = every 5 blocks).
"""
import sys

import vtlib

INTERVAL = 300 // 60


def estimate(blocks, lookup, height):
    tip = len(blocks) - 1
    end = height if 0 <= height < tip else tip
    if end == 0:
        return 0
    if lookup <= 0:
        lookup = end % INTERVAL + 1
    lookup = min(lookup, end)
    start = end - lookup
    times = [blocks[h][0] for h in range(start, end + 1)]
    if min(times) == max(times):
        return 0
    work = sum((1 << 256) // (vtlib.compact_to_target(blocks[h][1])[0] + 1) for h in range(start + 1, end + 1))
    return float(work) / (max(times) - min(times))


def main():
    lines = sys.stdin.read().split("\n")
    sep = lines.index("--")
    blocks = [tuple(int(x) for x in l.split()) for l in lines[:sep] if l]
    for l in lines[sep + 1:]:
        if l:
            lookup, height = (int(x) for x in l.split())
            print(repr(estimate(blocks, lookup, height)))


if __name__ == "__main__":
    main()
