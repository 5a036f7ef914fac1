#!/usr/bin/python3
# Independent base-58 and address oracle over hashlib (SHA-256, RIPEMD-160).
# Modes (first argument), one case a line:
#
#   encode:  "<hex or ->" -> "<base58> <base58check>" ("-" is no bytes)
#   decode:  "<base58 text>" -> "<hex>" or "fail"
#   address: "<network> <pubkey hex> <secret hex> <script hex>" ->
#            "<key-hash address> <script address, second prefix>
#             <script address, classic prefix> <secret text, uncompressed>
#             <secret text, compressed>"
#
# The network prefixes are written here from the chain parameter tables, not
# taken from the node.

import sys

from vtlib import dsha256, hash160

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"

# PUBKEY_ADDRESS, SCRIPT_ADDRESS, SCRIPT_ADDRESS2, SECRET_KEY
PREFIXES = {
    "main": (35, 5, 50, 176),
    "test": (111, 196, 58, 239),
    "regtest": (111, 196, 58, 239),
}


def b58encode(b):
    n = int.from_bytes(b, "big")
    s = ""
    while n:
        n, r = divmod(n, 58)
        s = ALPHABET[r] + s
    zeros = len(b) - len(b.lstrip(b"\0"))
    return "1" * zeros + s


def b58decode(s):
    s = s.strip(" \t\n\v\f\r")
    n = 0
    for c in s:
        if c not in ALPHABET:
            return None
        n = n * 58 + ALPHABET.index(c)
    body = n.to_bytes((n.bit_length() + 7) // 8, "big") if n else b""
    zeros = len(s) - len(s.lstrip("1"))
    return b"\0" * zeros + body


def check(b):
    return b + dsha256(b)[:4]


def main():
    mode = sys.argv[1]
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        if mode == "encode":
            b = b"" if f[0] == "-" else bytes.fromhex(f[0])
            out.append("%s %s" % (b58encode(b) or "-", b58encode(check(b))))
        elif mode == "decode":
            b = b58decode(f[0])
            out.append("fail" if b is None else (b.hex() or "-"))
        elif mode == "address":
            pk, sk, ss, wif = PREFIXES[f[0]]
            pub, sec, script = (bytes.fromhex(x) for x in f[1:4])
            out.append(" ".join([
                b58encode(check(bytes([pk]) + hash160(pub))),
                b58encode(check(bytes([ss]) + hash160(script))),
                b58encode(check(bytes([sk]) + hash160(script))),
                b58encode(check(bytes([wif]) + sec)),
                b58encode(check(bytes([wif]) + sec + b"\x01")),
            ]))
        else:
            sys.exit("unknown mode " + mode)
    print("\n".join(out))


if __name__ == "__main__":
    main()
