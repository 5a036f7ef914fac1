"""Block reference values. Reads lines, writes one result per line:

  subsidy <height> <halving interval>   the block reward in dorniels
  witcommit <nonce hex> <tx hex> ...    the witness commitment (hex, stored
                                        byte order) of a block whose
                                        non-coinbase transactions are given
                                        in witness serialization: double
                                        SHA-256 of (witness merkle root with
                                        the coinbase leaf zero) || nonce
"""
import sys

from vtlib import dsha256 as dsha

COIN = 100000000


def subsidy(height, interval):
    halvings = height // interval
    if halvings >= 64 or height == 0:
        return 0
    if height == 1:
        base = 2250000 * COIN
    elif height <= 131039:
        base = 23 * COIN
    else:
        base = 10 * COIN
    return base >> halvings


def merkle(leaves):
    level = list(leaves)
    while len(level) > 1:
        if len(level) % 2:
            level.append(level[-1])
        level = [dsha(level[i] + level[i + 1]) for i in range(0, len(level), 2)]
    return level[0]


for line in sys.stdin:
    p = line.split()
    if p[0] == "subsidy":
        print(subsidy(int(p[1]), int(p[2])))
    elif p[0] == "witcommit":
        nonce = bytes.fromhex(p[1])
        leaves = [b"\x00" * 32] + [dsha(bytes.fromhex(t)) for t in p[2:]]
        print(dsha(merkle(leaves) + nonce).hex())
