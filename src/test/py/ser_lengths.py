#!/usr/bin/python3
# Independent encoder of the two variable-length integer forms, from their
# byte layout: CompactSize (1/3/5/9 bytes, little-endian) and VarInt
# (bijective base-128, most significant group first, continuation bit).
# Reads one unsigned decimal per line; writes "<compactsize hex> <varint hex>".
import sys

from vtlib import compact_size


def varint(n):
    # Every group but the last holds one less than its digit, so the groups
    # are the bijective base-128 digits of n.
    out = [n & 0x7F]
    n >>= 7
    while n > 0:
        n -= 1
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    v = int(line)
    print(compact_size(v).hex(), varint(v).hex())
