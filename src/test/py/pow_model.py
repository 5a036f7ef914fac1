"""Difficulty model in Python integers. Each input line is one case:

  <spacing> <timespan> <limit hex> <allowmin 0/1> <noretarget 0/1> <new time> <time>:<bits hex> ...

the chain from genesis (height 0) to the last block; prints the compact
target (hex, 8 digits) the next block must carry.
"""
import sys

from vtlib import compact_to_target, target_to_compact as to_compact


def from_compact(c):
    return compact_to_target(c)[0]


def next_work(spacing, timespan, limit, allowmin, noretarget, new_time, chain):
    lim_c = to_compact(limit)
    if not chain:
        return lim_c
    interval = timespan // spacing
    last_h = len(chain) - 1
    last_t, last_b = chain[-1]
    if (last_h + 1) % interval != 0:
        if not allowmin:
            return last_b
        if new_time > last_t + 2 * spacing:
            return lim_c
        h = last_h
        while h > 0 and h % interval != 0 and chain[h][1] == lim_c:
            h -= 1
        return chain[h][1]
    back = interval - 1 if last_h + 1 == interval else interval
    first_t = chain[last_h - back][0]
    if noretarget:
        return last_b
    actual = last_t - first_t
    actual = max(actual, timespan // 4)
    actual = min(actual, timespan * 4)
    target = from_compact(last_b)
    shift = target.bit_length() > limit.bit_length() - 1
    if shift:
        target >>= 1
    target = (target * actual) % (1 << 256)
    target //= timespan
    if shift:
        target = (target << 1) % (1 << 256)
    target = min(target, limit)
    return to_compact(target)


for line in sys.stdin:
    p = line.split()
    spacing, timespan = int(p[0]), int(p[1])
    limit = int(p[2], 16)
    allowmin, noretarget = p[3] == "1", p[4] == "1"
    new_time = int(p[5])
    chain = []
    for item in p[6:]:
        t, b = item.split(":")
        chain.append((int(t), int(b, 16)))
    print("%08x" % next_work(spacing, timespan, limit, allowmin, noretarget, new_time, chain))
