"""Wire frames of peer messages, built from the header layout alone: the 4
start bytes, the command in 12 bytes padded with zero bytes, the payload
size as 32-bit little-endian, the first 4 bytes of the payload's double
SHA-256, then the payload.

Argument: the network's start bytes in hex. Input lines
"<command> <payload hex or ->" ("-" for an empty payload); output, per line,
"<frame hex> <payload double SHA-256 hex, bytes in hash order>".
"""
import struct
import sys

from vtlib import dsha256


def frame(magic, command, payload):
    cmd = command.encode("ascii")
    assert len(cmd) <= 12
    header = magic + cmd + b"\0" * (12 - len(cmd)) + struct.pack("<I", len(payload)) + dsha256(payload)[:4]
    return header + payload


def main():
    magic = bytes.fromhex(sys.argv[1])
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        payload = b"" if parts[1] == "-" else bytes.fromhex(parts[1])
        print(frame(magic, parts[0], payload).hex(), dsha256(payload)[::-1].hex())


main()
