#!/usr/bin/python3
"""Lists the destination-data records of a wallet file, read through
Berkeley DB's own db5.3_dump: one line "<address> <key> <value hex>" per
record in the file's key order.

Usage: saved_requests_dump.py <wallet file>"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "test", "py"))
import vtlib  # noqa: E402

dump = subprocess.run(["db5.3_dump", "-s", "main", sys.argv[1]], capture_output=True, check=True).stdout
lines = dump.decode().split("\n")
i = lines.index("HEADER=END") + 1
while lines[i] != "DATA=END":
    k, v = bytes.fromhex(lines[i].strip()), bytes.fromhex(lines[i + 1].strip())
    i += 2
    r = vtlib.Reader(k)
    if r.blob() != b"destdata":
        continue
    address, key = r.blob().decode(), r.blob().decode()
    assert r.done()
    vr = vtlib.Reader(v)
    value = vr.blob()
    assert vr.done()
    print(address, key, value.hex())
