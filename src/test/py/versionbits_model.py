"""Version-bits model, window by window from genesis. Each input line:

  <period> <threshold> <start> <timeout> <bit> <time>:<version hex> ...

the blocks from genesis on (times non-decreasing). Prints, for every height
h from 0 to the block count, "<state>/<since>" of the block at height h
(whose parent is h - 1): state 0 defined, 1 started, 2 locked in, 3 active,
4 failed; since is the first height of the run of windows in that state
(0 for defined).
"""
import sys


def mtp(times, h):
    window = sorted(times[max(0, h - 10):h + 1])
    return window[len(window) // 2]


def signals(version, bit):
    return (version & 0xE0000000) == 0x20000000 and (version >> bit) & 1 == 1


for line in sys.stdin:
    p = line.split()
    period, threshold, start, timeout, bit = (int(x) for x in p[:5])
    blocks = [x.split(":") for x in p[5:]]
    times = [int(t) for t, _ in blocks]
    versions = [int(v, 16) for _, v in blocks]
    n = len(blocks)
    # state[w]: the state of window w (heights w*period .. w*period+period-1).
    state = [0]
    for w in range(1, n // period + 2):
        last = w * period - 1
        s = state[-1]
        if last >= n:
            break
        m = mtp(times, last)
        if s == 0:
            # A window before the start is defined, whatever the time-out
            # (times are non-decreasing, so every earlier one is too).
            if m < start:
                pass
            elif m >= timeout:
                s = 4
            else:
                s = 1
        elif s == 1:
            if m >= timeout:
                s = 4
            else:
                count = sum(1 for h in range(last - period + 1, last + 1) if signals(versions[h], bit))
                if count >= threshold:
                    s = 2
        elif s == 2:
            s = 3
        state.append(s)
    out = []
    for h in range(0, n + 1):
        w = h // period
        s = state[w]
        if s == 0:
            since = 0
        else:
            first = w
            while first - 1 >= 1 and state[first - 1] == s:
                first -= 1
            since = first * period
        out.append("%d/%d" % (s, since))
    print(" ".join(out))
