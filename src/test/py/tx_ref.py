#!/usr/bin/python3
# Reference transaction serializer written from the byte layout:
#   version(4) [00 01] CompactSize(#in) {hash(32) n(4) script seq(4)}
#   CompactSize(#out) {value(8, signed) script} [witness stacks] locktime(4)
# One JSON transaction per input line; output line:
#   <plain hex> <wire hex> <txid> <wtxid> <total size> <weight>
# where ids are shown most significant byte first (the reverse of the
# digest bytes).
import hashlib
import json
import struct
import sys


def compact_size(n):
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


def var_bytes(b):
    return compact_size(len(b)) + b


def serialize(tx, with_witness):
    has_witness = any(len(i["wit"]) > 0 for i in tx["vin"])
    extended = with_witness and has_witness
    out = struct.pack("<i", tx["version"])
    if extended:
        out += b"\x00\x01"
    out += compact_size(len(tx["vin"]))
    for i in tx["vin"]:
        out += bytes.fromhex(i["hash"]) + struct.pack("<I", i["n"])
        out += var_bytes(bytes.fromhex(i["script"])) + struct.pack("<I", i["seq"])
    out += compact_size(len(tx["vout"]))
    for o in tx["vout"]:
        out += struct.pack("<q", o["value"]) + var_bytes(bytes.fromhex(o["script"]))
    if extended:
        for i in tx["vin"]:
            out += compact_size(len(i["wit"]))
            for item in i["wit"]:
                out += var_bytes(bytes.fromhex(item))
    out += struct.pack("<I", tx["locktime"])
    return out


def dsha256(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


for line in sys.stdin:
    if not line.strip():
        continue
    tx = json.loads(line)
    plain = serialize(tx, False)
    wire = serialize(tx, True)
    txid = dsha256(plain)[::-1].hex()
    wtxid = dsha256(wire)[::-1].hex()
    weight = 3 * len(plain) + len(wire)
    print(plain.hex(), wire.hex(), txid, wtxid, len(wire), weight)
