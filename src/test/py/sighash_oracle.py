#!/usr/bin/python3
# Transaction signature digests, legacy and version-0 witness, written from
# the digest rules alone (the transaction reader and the digests of vtlib,
# which share nothing with the node), as an independent reference for the
# node's SignatureHash.
#
# One case a line: "<tx hex> <script code hex, '-' for empty> <nIn> <hash type>
# <amount> <sigversion 0|1>" -> "<digest hex>" (the 32 digest bytes in order).

import sys

from vtlib import parse_tx, sighash_legacy, sighash_witness_v0


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        tx = parse_tx(bytes.fromhex(f[0]))
        code = b"" if f[1] == "-" else bytes.fromhex(f[1])
        nin, ht, amount, sv = int(f[2]), int(f[3]), int(f[4]), int(f[5])
        d = sighash_legacy(tx, code, nin, ht) if sv == 0 else sighash_witness_v0(tx, code, nin, ht, amount)
        out.append(d.hex())
    print("\n".join(out))


if __name__ == "__main__":
    main()
