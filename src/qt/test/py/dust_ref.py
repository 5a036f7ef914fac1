#!/usr/bin/python3
# Reimplementation of the GUI's dust test for a payment to an address text.
# Arguments: the network's key-hash prefix, script-hash prefix and second
# script-hash prefix (hex), and the dust relay fee rate per 1000 bytes.
# Standard input: lines "address amount" (the address may be "-" for an
# empty text). Output: one line per input, 1 for dust, 0 otherwise.
import sys

import b58

pkh, sh, sh2 = (bytes.fromhex(a) for a in sys.argv[1:4])
rate = int(sys.argv[4])


def script_for(text):
    payload = b58.decode_check(text)
    if payload is None:
        return b""
    for prefix, kind in ((pkh, "pkh"), (sh, "sh"), (sh2, "sh")):
        if payload.startswith(prefix) and len(payload) == len(prefix) + 20:
            h = payload[len(prefix):]
            if kind == "pkh":
                return b"\x76\xa9\x14" + h + b"\x88\xac"  # DUP HASH160 <20> EQUALVERIFY CHECKSIG
            return b"\xa9\x14" + h + b"\x87"  # HASH160 <20> EQUAL
    return b""


def fee(size):
    f = rate * size // 1000
    if f == 0 and size != 0 and rate > 0:
        f = 1
    return f


for line in sys.stdin.read().splitlines():
    addr, amount = line.split()
    script = script_for("" if addr == "-" else addr)
    # Output: amount (8), length prefix (1 for these short scripts), script;
    # plus the 148 bytes of the input that would spend it.
    size = 8 + 1 + len(script) + 148
    threshold = 3 * fee(size)
    print(1 if int(amount) < threshold else 0)
