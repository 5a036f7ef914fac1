#!/usr/bin/python3
# References for the evaluator's hash and arithmetic opcodes, from Python's
# hashlib and integers. One case a line:
#
#   "hash <NAME> <data hex or ->"            -> "<digest hex>"
#   "num <NAME> <minimal 0|1> <operand hex or -> ..."
#                                            -> "<result hex or ->" or "error"
#
# Script numbers are little-endian sign-and-magnitude (sign in the top bit of
# the last byte), at most 4 bytes as operands, zero as no bytes. Under the
# minimal rule a last byte without magnitude bits is refused unless the byte
# before it needs its top bit for magnitude.

import hashlib
import sys

from vtlib import dsha256, hash160, scriptnum_encode, scriptnum_value, sha256


def hashes(name, data):
    return {
        "RIPEMD160": lambda: hashlib.new("ripemd160", data).digest(),
        "SHA1": lambda: hashlib.sha1(data).digest(),
        "SHA256": lambda: sha256(data),
        "HASH160": lambda: hash160(data),
        "HASH256": lambda: dsha256(data),
    }[name]()


class NumError(Exception):
    pass


def decode(b, minimal):
    if len(b) > 4:
        raise NumError("overflow")
    if minimal and b and (b[-1] & 0x7F) == 0 and (len(b) == 1 or (b[-2] & 0x80) == 0):
        raise NumError("non-minimal")
    return scriptnum_value(b)


UNARY = {
    "1ADD": lambda a: a + 1,
    "1SUB": lambda a: a - 1,
    "NEGATE": lambda a: -a,
    "ABS": abs,
    "NOT": lambda a: int(a == 0),
    "0NOTEQUAL": lambda a: int(a != 0),
}
BINARY = {
    "ADD": lambda a, b: a + b,
    "SUB": lambda a, b: a - b,
    "BOOLAND": lambda a, b: int(a != 0 and b != 0),
    "BOOLOR": lambda a, b: int(a != 0 or b != 0),
    "NUMEQUAL": lambda a, b: int(a == b),
    "NUMNOTEQUAL": lambda a, b: int(a != b),
    "LESSTHAN": lambda a, b: int(a < b),
    "GREATERTHAN": lambda a, b: int(a > b),
    "LESSTHANOREQUAL": lambda a, b: int(a <= b),
    "GREATERTHANOREQUAL": lambda a, b: int(a >= b),
    "MIN": min,
    "MAX": max,
}


def num(name, minimal, operands):
    try:
        vals = [decode(b, minimal) for b in operands]
    except NumError:
        return "error"
    if name in UNARY:
        r = UNARY[name](vals[0])
    elif name in BINARY:
        r = BINARY[name](vals[0], vals[1])
    elif name == "WITHIN":
        r = int(vals[1] <= vals[0] < vals[2])
    else:
        sys.exit("unknown opcode " + name)
    return scriptnum_encode(r).hex() or "-"


def unhex(t):
    return b"" if t == "-" else bytes.fromhex(t)


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        if f[0] == "hash":
            out.append(hashes(f[1], unhex(f[2])).hex())
        elif f[0] == "num":
            out.append(num(f[1], f[2] == "1", [unhex(t) for t in f[3:]]))
        else:
            sys.exit("unknown mode " + f[0])
    print("\n".join(out))


if __name__ == "__main__":
    main()
