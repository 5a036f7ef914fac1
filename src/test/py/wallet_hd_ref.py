#!/usr/bin/python3
# The wallet's deterministic key chain, written independently over
# hashlib/hmac and python3-ecdsa: the master key's 32 secret bytes are the
# seed, HMAC-SHA512 keyed with "Korvane seed" gives the extended master key,
# and keys are the hardened children m/0'/0'/i'.
#
# Input lines:
#   "<master secret hex> table <n>"  -> n lines "<i> <child secret hex> <compressed pubkey hex>"
#   "<master secret hex> wallet <count> <present indexes, comma separated or ->"
#       -> the wallet's generation of <count> keys when the keys of the
#          present indexes are already held: one line "<path> <pubkey hex>"
#          per key, then "next <counter>".

import hashlib
import hmac
import sys

import ecdsa

CURVE = ecdsa.SECP256k1
G = CURVE.generator
N = CURVE.order
H = 0x80000000


def ser_p(k):
    P = G * k
    return bytes([2 + (P.y() & 1)]) + P.x().to_bytes(32, "big")


def ckd_hardened(k, cc, i):
    I = hmac.new(cc, b"\0" + k.to_bytes(32, "big") + (i | H).to_bytes(4, "big"), hashlib.sha512).digest()
    il = int.from_bytes(I[:32], "big")
    assert il < N
    k2 = (k + il) % N
    assert k2 != 0
    return k2, I[32:]


def external_chain(secret):
    I = hmac.new(b"Korvane seed", secret, hashlib.sha512).digest()
    k, cc = int.from_bytes(I[:32], "big"), I[32:]
    k, cc = ckd_hardened(k, cc, 0)  # m/0'
    return ckd_hardened(k, cc, 0)   # m/0'/0'


def child(chain, i):
    k, _ = ckd_hardened(chain[0], chain[1], i)
    return k


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        chain = external_chain(bytes.fromhex(f[0]))
        if f[1] == "table":
            for i in range(int(f[2])):
                k = child(chain, i)
                out.append("%d %s %s" % (i, k.to_bytes(32, "big").hex(), ser_p(k).hex()))
        elif f[1] == "wallet":
            present = set() if f[3] == "-" else {int(x) for x in f[3].split(",")}
            nxt = 0
            for _ in range(int(f[2])):
                while True:
                    i = nxt
                    nxt += 1
                    if i not in present:
                        break
                out.append("m/0'/0'/%d' %s" % (i, ser_p(child(chain, i)).hex()))
            out.append("next %d" % nxt)
    print("\n".join(out))


if __name__ == "__main__":
    main()
