#!/usr/bin/python3
# Copyright (c) 2026 The Vestralon developers
# Distributed under the MIT software license.
"""An independent model of compact blocks: SipHash-2-4 written from its
paper (checked against the paper's test vectors on every run), the short-id
keys (first 16 bytes of SHA-256 of header and nonce) and the 48-bit short
ids, and the "cmpctblock" payload built from a block.

Reads lines from standard input, one answer line each:
  block <hex of a serialized block> <nonce>
      -> "<k0> <k1> <cmpctblock payload hex> <short id>..." (ids in hex)
  build <hex of a serialized block> <nonce> <prefill positions, comma list or ->
      -> "<cmpctblock payload hex>" with those transactions prefilled
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vtlib  # noqa: E402

M64 = (1 << 64) - 1


def _rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & M64


def siphash24(k0, k1, data):
    v0 = k0 ^ 0x736F6D6570736575
    v1 = k1 ^ 0x646F72616E646F6D
    v2 = k0 ^ 0x6C7967656E657261
    v3 = k1 ^ 0x7465646279746573

    def rounds(n):
        nonlocal v0, v1, v2, v3
        for _ in range(n):
            v0 = (v0 + v1) & M64; v1 = _rotl(v1, 13); v1 ^= v0; v0 = _rotl(v0, 32)
            v2 = (v2 + v3) & M64; v3 = _rotl(v3, 16); v3 ^= v2
            v0 = (v0 + v3) & M64; v3 = _rotl(v3, 21); v3 ^= v0
            v2 = (v2 + v1) & M64; v1 = _rotl(v1, 17); v1 ^= v2; v2 = _rotl(v2, 32)

    full = len(data) // 8 * 8
    for i in range(0, full, 8):
        m = struct.unpack("<Q", data[i:i + 8])[0]
        v3 ^= m
        rounds(2)
        v0 ^= m
    last = (len(data) & 0xFF) << 56
    for j, b in enumerate(data[full:]):
        last |= b << (8 * j)
    v3 ^= last
    rounds(2)
    v0 ^= last
    v2 ^= 0xFF
    rounds(4)
    return v0 ^ v1 ^ v2 ^ v3


def _paper_vectors():
    # Key 00 01 .. 0f; messages 00 01 .. (n-1). The paper's Appendix A
    # worked example is the 15-byte message; the first entries of its
    # 64-vector table are the empty message and 00.
    key = bytes(range(16))
    k0, k1 = struct.unpack("<QQ", key)
    expect = {0: 0x726FDB47DD0E0E31, 1: 0x74F839C593DC67FD, 15: 0xA129CA6149BE45E5}
    for n, want in expect.items():
        got = siphash24(k0, k1, bytes(range(n)))
        if got != want:
            raise SystemExit("siphash vector %d: %016x != %016x" % (n, got, want))


def parse_block(raw):
    r = vtlib.Reader(raw)
    header = r.take(80)
    txs = []
    for _ in range(r.compact()):
        start = r.p
        tx = vtlib.read_tx(r)
        txs.append((raw[start:r.p], tx))
    return header, txs


def keys(header, nonce):
    d = vtlib.sha256(header + struct.pack("<Q", nonce))
    return struct.unpack("<QQ", d[:16])


def short_id(k0, k1, hash32):
    return siphash24(k0, k1, hash32) & 0xFFFFFFFFFFFF


def cmpct_payload(header, nonce, txs, prefill):
    k0, k1 = keys(header, nonce)
    ids, pre = [], []
    for i, (wire, _tx) in enumerate(txs):
        if i in prefill:
            pre.append((i, wire))
        else:
            ids.append(short_id(k0, k1, vtlib.dsha256(wire)))  # the witness id
    out = header + struct.pack("<Q", nonce) + vtlib.compact_size(len(ids))
    out += b"".join(struct.pack("<IH", i & 0xFFFFFFFF, i >> 32) for i in ids)
    out += vtlib.compact_size(len(pre))
    last = -1
    for i, wire in pre:
        out += vtlib.compact_size(i - last - 1) + wire
        last = i
    return k0, k1, ids, out


def main():
    _paper_vectors()
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        header, txs = parse_block(bytes.fromhex(f[1]))
        nonce = int(f[2])
        if f[0] == "block":
            k0, k1, ids, out = cmpct_payload(header, nonce, txs, {0})
            print("%d %d %s %s" % (k0, k1, out.hex(), " ".join("%x" % i for i in ids)))
        elif f[0] == "build":
            prefill = set() if f[3] == "-" else {int(x) for x in f[3].split(",")}
            print(cmpct_payload(header, nonce, txs, prefill)[3].hex())
        else:
            raise SystemExit("unknown command " + f[0])


if __name__ == "__main__":
    main()
