"""Block-index reference: reads lines and answers each with one line.

  skip <h>           the skip height of an entry at height h
  locator <h>        the heights a locator of a chain tip at height h lists
  mtp <t0> <t1> ...  the median time past of the last of these block times
                     (oldest first): median of the last 11, upper middle
  proof <nBits hex>  the work of one block, decimal (0 for a bad target)

Skip heights follow the definition by bit clearing: even h clears its lowest
set bit, odd h clears the two lowest set bits of h - 1 and adds one.
"""
import sys

from vtlib import compact_to_target


def lowest_off(n):
    return n & (n - 1)


def skip(h):
    if h < 2:
        return 0
    if h & 1:
        return lowest_off(lowest_off(h - 1)) + 1
    return lowest_off(h)


def locator(h):
    out = []
    step = 1
    while True:
        out.append(h)
        if h == 0:
            break
        h = max(h - step, 0)
        if len(out) > 10:
            step *= 2
    return out


for line in sys.stdin:
    parts = line.split()
    if parts[0] == "skip":
        print(skip(int(parts[1])))
    elif parts[0] == "locator":
        print(" ".join(str(x) for x in locator(int(parts[1]))))
    elif parts[0] == "mtp":
        times = [int(x) for x in parts[1:]][-11:]
        times.sort()
        print(times[len(times) // 2])
    elif parts[0] == "proof":
        t, neg, ovf = compact_to_target(int(parts[1], 16))
        if neg or ovf or t == 0:
            print(0)
        else:
            print((1 << 256) // (t + 1))
