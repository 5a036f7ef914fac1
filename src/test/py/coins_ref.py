#!/usr/bin/python3
"""Independent reader of the compact coin format (chain-state values and
undo outputs), with public-key decompression over python3-ecdsa's curve.

Modes (first argument), one case a line on standard input:

  point:  "<kind> <x hex>" -> "<65-byte key hex>" or "invalid"; kind 4 or 5
          gives the parity of y; "invalid" when x is not on the curve
  coins:  "<record hex>"   -> "<version> <coinbase> <height> <outputs>"
          outputs: "-" or "<index>:<value>:<script hex>" joined by ","
          or "error <what>" when the record does not parse completely

Used as a module by leveldb_ref.py (parse_coins, read_varint).
"""
import sys

import ecdsa
from ecdsa import numbertheory

from vtlib import Reader, Truncated, decompress_amount, decompress_script

CURVE = ecdsa.SECP256k1.curve


def read_varint(r):
    return r.varint()


def point(kind, x):
    """The 65-byte key for x with y of parity kind & 1, or None."""
    p = CURVE.p()
    if x >= p:
        return None
    rhs = (pow(x, 3, p) + CURVE.a() * x + CURVE.b()) % p
    try:
        y = numbertheory.square_root_mod_prime(rhs, p)
    except Exception:
        return None
    if (y * y) % p != rhs:
        return None
    if (y & 1) != (kind & 1):
        y = p - y
    if not CURVE.contains_point(x, y):
        return None
    return b"\x04" + x.to_bytes(32, "big") + y.to_bytes(32, "big")


def read_script(r):
    return decompress_script(read_varint(r), r, point)


def parse_coins(data):
    """(version as signed 32-bit, coinbase, height, [(index, value, script)])."""
    r = Reader(data)
    version = read_varint(r) & 0xFFFFFFFF
    if version >= 1 << 31:
        version -= 1 << 32
    code = read_varint(r)
    avail = [bool(code & 2), bool(code & 4)]
    nonzero = code // 8 + (0 if code & 6 else 1)
    while nonzero > 0:
        b = r.take(1)[0]
        avail.extend(bool(b >> i & 1) for i in range(8))
        if b:
            nonzero -= 1
    outs = []
    for i, a in enumerate(avail):
        if a:
            value = decompress_amount(read_varint(r))
            outs.append((i, value, read_script(r)))
    height = read_varint(r)
    if not r.done():
        raise Truncated("trailing bytes")
    return version, code & 1, height, outs


def format_coins(rec):
    version, coinbase, height, outs = rec
    text = ",".join("%d:%d:%s" % (i, v, s.hex()) for i, v, s in outs) or "-"
    return "%d %d %d %s" % (version, coinbase, height, text)


def main():
    mode = sys.argv[1]
    out = []
    for line in sys.stdin.read().split("\n"):
        if not line.strip():
            continue
        if mode == "point":
            kind, xhex = line.split()
            key = point(int(kind), int(xhex, 16))
            out.append(key.hex() if key else "invalid")
        elif mode == "coins":
            try:
                out.append(format_coins(parse_coins(bytes.fromhex(line.strip()))))
            except Truncated as e:
                out.append("error %s" % e)
        else:
            raise SystemExit("unknown mode " + mode)
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
