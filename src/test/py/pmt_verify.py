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
import hashlib
import struct
import sys


class Bad(Exception):
    pass


def dsha(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def compact(buf, pos):
    if pos >= len(buf):
        raise Bad()
    first = buf[pos]
    if first < 253:
        return first, pos + 1
    size = {253: 2, 254: 4, 255: 8}[first]
    if pos + 1 + size > len(buf):
        raise Bad()
    value = int.from_bytes(buf[pos + 1:pos + 1 + size], "little")
    minimum = {2: 253, 4: 0x10000, 8: 0x100000000}[size]
    if value < minimum:
        raise Bad()
    return value, pos + 1 + size


def parse(buf):
    if len(buf) < 4:
        raise Bad()
    (n,) = struct.unpack_from("<I", buf, 0)
    count, pos = compact(buf, 4)
    if pos + 32 * count > len(buf):
        raise Bad()
    hashes = [bytes(buf[pos + 32 * i:pos + 32 * i + 32]) for i in range(count)]
    pos += 32 * count
    nbytes, pos = compact(buf, pos)
    if pos + nbytes != len(buf):
        raise Bad()
    flags = [(buf[pos + p // 8] >> (p % 8)) & 1 == 1 for p in range(8 * nbytes)]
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
        return dsha(left + right)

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
