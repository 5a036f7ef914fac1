"""A model of the peer time offset, written from the rules of the node's
clock correction, in Python's unbounded integers (so values near the 64-bit
limits are exact).

Input: the first line is the cap in seconds (the -maxtimeadjustment value,
possibly negative); every other line is "<address id> <sample>". Output: one
line per sample, "<offset> <warn>", where warn is 1 when this sample raised
the clock warning.
"""
import sys


def main():
    lines = sys.stdin.read().split("\n")
    cap = max(0, int(lines[0]))
    known = set()
    window = [0]
    offset = 0
    done = False
    for line in lines[1:]:
        if not line.strip():
            continue
        addr, sample = line.split()
        sample = int(sample)
        warn = 0
        if len(known) < 200 and addr not in known:
            known.add(addr)
            if len(window) == 200:
                window.pop(0)
            window.append(sample)
            n = len(window)
            if n >= 5 and n % 2 == 1:
                s = sorted(window)
                median = s[n // 2]
                if abs(median) <= cap:
                    offset = median
                else:
                    offset = 0
                    if not done and not any(v != 0 and abs(v) < 300 for v in s):
                        done = True
                        warn = 1
        print(offset, warn)


main()
