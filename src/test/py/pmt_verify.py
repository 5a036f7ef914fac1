"""Independent verifier of partial merkle trees (merkle-block proofs).

Reads lines "<expected root hex> <serialized tree hex>" and prints per line
either "bad" or "ok <positions,...> <ids,...>" ("-" for an empty list) for the
matched leaves in block order.

The tree: level 0 holds the transaction ids; level h has (n + 2^h - 1) >> h
nodes; a node combines its two children by double SHA-256 of the 64 bytes,
the last node of an odd level paired with itself. Depth-first, each visited
node has a flag (it is or lies above a matched leaf) and each node not
descended into has a hash. Serialized: n as <I, a CompactSize count of
32-byte hashes, a CompactSize count of flag bytes, flag p in bit p % 8 of byte
p // 8.

Refused: no transactions, more than 16,666, more hashes than transactions,
fewer flags than hashes, running out of flags or hashes, equal sibling
hashes, a flag byte or a hash left unused, trailing bytes, and a root other
than the expected one.
"""
import sys

from vtlib import NonCanonical, Reader, Truncated, dsha256


class Bad(Exception):
    pass


def parse(buf):
    r = Reader(buf)
    try:
        n = r.u32()
        hashes = [r.take(32) for _ in range(r.compact())]
        flag_bytes = r.take(r.compact())
    except (Truncated, NonCanonical):
        raise Bad()
    if not r.done():
        raise Bad()
    flags = [(flag_bytes[p // 8] >> (p % 8)) & 1 == 1 for p in range(8 * len(flag_bytes))]
    return n, hashes, flags


def width(n, h):
    return (n + (1 << h) - 1) >> h


def verify(root_hex, tree_hex):
    n, hashes, flags = parse(bytes.fromhex(tree_hex))
    if n == 0 or n > 16666 or len(hashes) > n or len(flags) < len(hashes):
        raise Bad()
    height = 0
    while width(n, height) > 1:
        height += 1
    state = {"flag": 0, "hash": 0}
    matches = []

    def walk(h, p):
        if state["flag"] >= len(flags):
            raise Bad()
        parent = flags[state["flag"]]
        state["flag"] += 1
        if h == 0 or not parent:
            if state["hash"] >= len(hashes):
                raise Bad()
            value = hashes[state["hash"]]
            state["hash"] += 1
            if h == 0 and parent:
                matches.append((p, value))
            return value
        left = walk(h - 1, 2 * p)
        if 2 * p + 1 < width(n, h - 1):
            right = walk(h - 1, 2 * p + 1)
            if right == left:
                raise Bad()
        else:
            right = left
        return dsha256(left + right)

    root = walk(height, 0)
    if (state["flag"] + 7) // 8 != (len(flags) + 7) // 8 or state["hash"] != len(hashes):
        raise Bad()
    if root.hex() != root_hex:
        raise Bad()
    return matches


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    try:
        m = verify(parts[0], parts[1])
        print("ok", ",".join(str(p) for p, _ in m) or "-", ",".join(h.hex() for _, h in m) or "-")
    except Bad:
        print("bad")
