#!/usr/bin/python3
# Hierarchical deterministic key derivation written independently over
# hashlib/hmac and python3-ecdsa's curve arithmetic.
#
# Input lines: "<seed hex> <index>,<index>,..." (decimal child indexes, bit 31
# marks hardened derivation). For each input line the output line holds, for
# the master key and then after each step, "<74-byte private encoding hex>/
# <74-byte public encoding hex>", separated by spaces. The master key comes
# from HMAC-SHA512 keyed with "Korvane seed". Public children are derived
# from the parent's public key only (for non-hardened steps) and must equal
# the public form of the private child; a mismatch exits non-zero.

import hashlib
import hmac
import sys

import ecdsa

from vtlib import hash160

CURVE = ecdsa.SECP256k1
G = CURVE.generator
N = CURVE.order


def ser_p(P):
    return bytes([2 + (P.y() & 1)]) + P.x().to_bytes(32, "big")


def encode(depth, fpr, child, cc, keydata):
    return bytes([depth]) + fpr + child.to_bytes(4, "big") + cc + keydata


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        seed = bytes.fromhex(f[0])
        path = [int(x) for x in f[1].split(",")] if len(f) > 1 else []
        I = hmac.new(b"Korvane seed", seed, hashlib.sha512).digest()
        k = int.from_bytes(I[:32], "big")
        cc = I[32:]
        assert 0 < k < N
        depth, fpr, child = 0, b"\0\0\0\0", 0
        P = G * k
        items = [encode(depth, fpr, child, cc, b"\0" + k.to_bytes(32, "big")).hex() + "/" +
                 encode(depth, fpr, child, cc, ser_p(P)).hex()]
        for i in path:
            if i >= 0x80000000:
                data = b"\0" + k.to_bytes(32, "big")
            else:
                data = ser_p(P)
            I = hmac.new(cc, data + i.to_bytes(4, "big"), hashlib.sha512).digest()
            il = int.from_bytes(I[:32], "big")
            assert il < N
            k2 = (k + il) % N
            assert k2 != 0
            P2 = G * k2
            if i < 0x80000000:
                # public-only derivation of the same child
                Q = G * il + P
                if (Q.x(), Q.y()) != (P2.x(), P2.y()):
                    sys.exit("public derivation mismatch")
            fpr = hash160(ser_p(P))[:4]
            depth = (depth + 1) & 0xff
            child, cc, k, P = i, I[32:], k2, P2
            items.append(encode(depth, fpr, child, cc, b"\0" + k.to_bytes(32, "big")).hex() + "/" +
                         encode(depth, fpr, child, cc, ser_p(P)).hex())
        out.append(" ".join(items))
    print("\n".join(out))


if __name__ == "__main__":
    main()
