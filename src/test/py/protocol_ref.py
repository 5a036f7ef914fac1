"""Peer protocol layouts built with struct, one request per line:

  header <start hex> <command> <size> <payload hex or ->
      the 24-byte header: start, command zero-padded to 12, size as <I,
      first 4 bytes of the payload's double SHA-256
  addr <type bits> <version> <time> <services> <16-byte address hex> <port>
      a CAddress: disk streams (type bit 2) start with <i version; the time
      (<I) follows on disk streams and on other non-hash streams (bit 4
      clear) from version 31402; then <Q services, the address, >H port
  inv <type> <hash hex>
      <i type, then the 32 hash bytes

Prints the bytes as hex, one line per request.
"""
import struct
import sys

from vtlib import dsha256


for line in sys.stdin:
    p = line.split()
    if not p:
        continue
    if p[0] == "header":
        payload = b"" if p[4] == "-" else bytes.fromhex(p[4])
        cmd = p[2].encode("ascii")
        assert len(cmd) <= 12
        out = bytes.fromhex(p[1]) + struct.pack("<12sI", cmd, int(p[3])) + dsha256(payload)[:4]
    elif p[0] == "addr":
        sertype, version, t, services = int(p[1]), int(p[2]), int(p[3]), int(p[4])
        out = b""
        if sertype & 2:
            out += struct.pack("<i", version)
        if (sertype & 2) or (version >= 31402 and not sertype & 4):
            out += struct.pack("<I", t)
        out += struct.pack("<Q", services) + bytes.fromhex(p[5]) + struct.pack(">H", int(p[6]))
    elif p[0] == "inv":
        out = struct.pack("<i", int(p[1])) + bytes.fromhex(p[2])
    else:
        raise SystemExit("unknown request " + p[0])
    print(out.hex())
