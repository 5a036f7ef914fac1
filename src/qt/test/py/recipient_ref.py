#!/usr/bin/python3
"""The stored form of a payment recipient, built with struct: reads JSON
{"version", "address", "label", "amount", "message", "request_hex",
"merchant"} on standard input and prints the bytes as hex. Optionally
prefixed (key "prefix": [version, id, date]) by the saved request's header
(int32, int64, uint32)."""

import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "test", "py"))
from vtlib import compact_size  # noqa: E402


def string(b):
    return compact_size(len(b)) + b


r = json.load(sys.stdin)
out = b""
if "prefix" in r:
    out += struct.pack("<iqI", *r["prefix"])
out += struct.pack("<i", r["version"])
out += string(r["address"].encode("utf-8"))
out += string(r["label"].encode("utf-8"))
out += struct.pack("<q", r["amount"])
out += string(r["message"].encode("utf-8"))
out += string(bytes.fromhex(r["request_hex"]))
out += string(r["merchant"].encode("utf-8"))
print(out.hex())
