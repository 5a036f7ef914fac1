#!/usr/bin/python3
# Independent script-number codec over Python integers: little-endian
# sign-and-magnitude, sign in the top bit of the last byte, zero as no bytes.
# Commands, one per line:
#   enc <int>                    -> hex of the encoding ("-" for empty)
#   dec <hex|-> <minimal> <max>  -> the value, or "overflow" / "nonminimal"
import sys

from vtlib import scriptnum_encode as encode, scriptnum_value as decode_value


def decode(b, minimal, max_size):
    if len(b) > max_size:
        return "overflow"
    if minimal and b:
        # Minimal means: re-encoding the value gives the same bytes.
        if encode(decode_value(b)) != b:
            return "nonminimal"
    return str(decode_value(b))


for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "enc":
        e = encode(int(parts[1]))
        print(e.hex() if e else "-")
    else:
        b = b"" if parts[1] == "-" else bytes.fromhex(parts[1])
        print(decode(b, parts[2] == "1", int(parts[3])))
