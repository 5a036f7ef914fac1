#!/usr/bin/python3
# secp256k1 keys and signatures from python3-cryptography (OpenSSL), so that
# spends in the tests are signed by an implementation other than the node's.
# One request a line, answered in order:
#
#   "pub <secret hex>"                -> "<compressed hex> <uncompressed hex>"
#   "sign <secret hex> <digest hex>"  -> "<DER hex>" with S in the lower half
#   "high <secret hex> <digest hex>"  -> "<DER hex>" with S in the upper half
#
# Digests are the 32 signed bytes in order, used as they are (prehashed).

import sys

from key_ecdsa import public_forms, sign


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        if f[0] == "pub":
            out.append("%s %s" % public_forms(f[1]))
        elif f[0] in ("sign", "high"):
            out.append(sign(f[1], f[2], f[0] == "high"))
        else:
            sys.exit("unknown request " + f[0])
    print("\n".join(out))


if __name__ == "__main__":
    main()
