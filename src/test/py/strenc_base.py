#!/usr/bin/python3
# Reads one hex-encoded byte string per line on stdin and writes, per line,
# its base-64 and its lower-case base-32 (RFC 4648) separated by a space.
# An empty input line stands for the empty byte string; an empty encoding
# is written as "-".
import base64
import sys

for line in sys.stdin.read().split("\n")[:-1]:
    data = bytes.fromhex(line)
    b64 = base64.b64encode(data).decode("ascii") or "-"
    b32 = base64.b32encode(data).decode("ascii").lower() or "-"
    print(b64, b32)
