#!/usr/bin/python3
# For each line of standard input: "valid <hex payload>" when it is a
# Base58Check text with a good checksum, "plain <hex bytes>" when it is
# only plain Base58, "bad" otherwise.
import sys

import b58

for line in sys.stdin.read().splitlines():
    payload = b58.decode_check(line)
    if payload is not None:
        print("valid", payload.hex())
        continue
    raw = b58.decode(line)
    print("plain " + raw.hex() if raw is not None else "bad")
