"""Searches every file below a directory for copies of secrets.

Usage: wallet_key_scan.py <directory> <secret-key prefix hex>
Standard input, one secret per line:
  key <32-byte secret hex> <1 compressed | 0 uncompressed>
      looked for as its raw 32 bytes, inside a DER private key record
      (02 01 01 04 20 then the secret) and as its WIF text (Base58Check of
      the prefix, the secret and, when compressed, the byte 01);
  raw <hex>
      looked for as these bytes.
Output: one line per hit, "<kind> <file> <offset>", then "hits <count>".
"""
import hashlib
import os
import re
import sys

B58 = b"123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
DER_PREFIX = bytes.fromhex("0201010420")
ZEROS = re.compile(b"\\x00{32,}")


def b58check(payload):
    data = payload + hashlib.sha256(hashlib.sha256(payload).digest()).digest()[:4]
    n = int.from_bytes(data, "big")
    out = b""
    while n:
        n, r = divmod(n, 58)
        out = B58[r:r + 1] + out
    pad = len(data) - len(data.lstrip(b"\0"))
    return B58[0:1] * pad + out


def main():
    root, prefix = sys.argv[1], bytes.fromhex(sys.argv[2])
    secrets, raws, wifs = set(), [], set()
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "key":
            s = bytes.fromhex(f[1])
            secrets.add(s)
            wifs.add(b58check(prefix + s + (b"\x01" if f[2] == "1" else b"")))
        elif f[0] == "raw":
            raws.append(bytes.fromhex(f[1]))
    wif_lengths = sorted({len(w) for w in wifs})
    run = re.compile(b"[" + re.escape(B58) + b"]{%d,}" % (min(wif_lengths) if wif_lengths else 1))

    hits = 0

    def hit(kind, path, offset):
        nonlocal hits
        hits += 1
        print(kind, path, offset)

    for dirpath, _, names in os.walk(root):
        for name in sorted(names):
            path = os.path.join(dirpath, name)
            if not os.path.isfile(path):
                continue
            with open(path, "rb") as fh:
                data = fh.read()
            if secrets:
                # A secret cannot lie inside 32 zero bytes in a row: only the
                # stretches between such runs (block files are mostly zeros)
                # are searched, each widened by 31 bytes at both ends.
                start = 0
                stretches = []
                for z in ZEROS.finditer(data):
                    stretches.append((start, z.start()))
                    start = z.end()
                stretches.append((start, len(data)))
                for a, b in stretches:
                    for i in range(max(0, a - 31), min(b, len(data) - 31)):
                        if data[i:i + 32] in secrets:
                            hit("der" if data[max(0, i - 5):i] == DER_PREFIX else "raw", path, i)
            for r in raws:
                i = data.find(r)
                while i >= 0:
                    hit("bytes", path, i)
                    i = data.find(r, i + 1)
            if wifs:
                for m in run.finditer(data):
                    text = m.group(0)
                    for n in wif_lengths:
                        for i in range(len(text) - n + 1):
                            if text[i:i + n] in wifs:
                                hit("wif", path, m.start() + i)
    print("hits", hits)


main()
