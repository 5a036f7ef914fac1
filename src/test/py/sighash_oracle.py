#!/usr/bin/python3
# Transaction signature digests, legacy and version-0 witness, written from
# the digest rules alone (own transaction parser, own script reader), as an
# independent reference for the node's SignatureHash.
#
# One case a line: "<tx hex> <script code hex, '-' for empty> <nIn> <hash type>
# <amount> <sigversion 0|1>" -> "<digest hex>" (the 32 digest bytes in order).

import hashlib
import struct
import sys


def dsha(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def compact(n):
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


class Reader:
    def __init__(self, b):
        self.b, self.p = b, 0

    def take(self, n):
        assert self.p + n <= len(self.b)
        r = self.b[self.p:self.p + n]
        self.p += n
        return r

    def u8(self):
        return self.take(1)[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def i64(self):
        return struct.unpack("<q", self.take(8))[0]

    def compact(self):
        c = self.u8()
        if c < 253:
            return c
        return {253: lambda: struct.unpack("<H", self.take(2))[0],
                254: lambda: struct.unpack("<I", self.take(4))[0],
                255: lambda: struct.unpack("<Q", self.take(8))[0]}[c]()

    def blob(self):
        return self.take(self.compact())


def parse_tx(b):
    r = Reader(b)
    tx = {"version": r.i32()}
    n = r.compact()
    witness = False
    if n == 0:
        flag = r.u8()
        assert flag == 1
        witness = True
        n = r.compact()
    tx["vin"] = []
    for _ in range(n):
        txid = r.take(32)
        idx = r.u32()
        script = r.blob()
        seq = r.u32()
        tx["vin"].append({"outpoint": txid + struct.pack("<I", idx), "script": script, "seq": seq})
    tx["vout"] = []
    for _ in range(r.compact()):
        value = r.i64()
        tx["vout"].append({"value": value, "script": r.blob()})
    if witness:
        for vin in tx["vin"]:
            for _ in range(r.compact()):
                r.blob()
    tx["locktime"] = r.u32()
    assert r.p == len(b)
    return tx


def ser_out(o):
    return struct.pack("<q", o["value"]) + compact(len(o["script"])) + o["script"]


def next_op(s, pc):
    """(ok, opcode, new pc). A push that runs past the end fails; pc then
    stands after the opcode byte, and after its length bytes when all of
    those were present."""
    if pc >= len(s):
        return False, None, pc
    op = s[pc]
    pc += 1
    if op <= 0x4e:
        if op < 0x4c:
            n = op
        else:
            width = {0x4c: 1, 0x4d: 2, 0x4e: 4}[op]
            if len(s) - pc < width:
                return False, None, pc
            n = int.from_bytes(s[pc:pc + width], "little")
            pc += width
        if len(s) - pc < n:
            return False, None, pc
        pc += n
    return True, op, pc


def strip_separators(s):
    """Length prefix and bytes of the legacy script code."""
    count, pc = 0, 0
    while True:
        ok, op, pc = next_op(s, pc)
        if not ok:
            break
        if op == 0xab:
            count += 1
    out = bytearray()
    start, pc = 0, 0
    while True:
        ok, op, pc = next_op(s, pc)
        if not ok:
            break
        if op == 0xab:
            out += s[start:pc - 1]
            start = pc
    out += s[start:pc]
    return compact(len(s) - count) + bytes(out)


ONE = b"\x01" + b"\x00" * 31


def legacy(tx, code, nin, ht):
    base = ht & 0x1f
    acp = bool(ht & 0x80)
    if nin >= len(tx["vin"]):
        return ONE
    if base == 3 and nin >= len(tx["vout"]):
        return ONE
    b = struct.pack("<i", tx["version"])
    ins = [nin] if acp else range(len(tx["vin"]))
    b += compact(len(ins))
    for i in ins:
        vin = tx["vin"][i]
        b += vin["outpoint"]
        b += strip_separators(code) if i == nin else b"\x00"
        b += struct.pack("<I", 0 if (i != nin and base in (2, 3)) else vin["seq"])
    if base == 2:
        outs = []
    elif base == 3:
        outs = list(range(nin + 1))
    else:
        outs = list(range(len(tx["vout"])))
    b += compact(len(outs))
    for o in outs:
        if base == 3 and o != nin:
            b += b"\xff" * 8 + b"\x00"
        else:
            b += ser_out(tx["vout"][o])
    b += struct.pack("<I", tx["locktime"]) + struct.pack("<i", ht)
    return dsha(b)


def witness_v0(tx, code, nin, ht, amount):
    base = ht & 0x1f
    acp = bool(ht & 0x80)
    zero = b"\x00" * 32
    prevouts = zero if acp else dsha(b"".join(v["outpoint"] for v in tx["vin"]))
    seqs = zero if (acp or base in (2, 3)) else dsha(b"".join(struct.pack("<I", v["seq"]) for v in tx["vin"]))
    if base not in (2, 3):
        outs = dsha(b"".join(ser_out(o) for o in tx["vout"]))
    elif base == 3 and nin < len(tx["vout"]):
        outs = dsha(ser_out(tx["vout"][nin]))
    else:
        outs = zero
    vin = tx["vin"][nin]
    b = struct.pack("<i", tx["version"]) + prevouts + seqs + vin["outpoint"]
    b += compact(len(code)) + code + struct.pack("<q", amount) + struct.pack("<I", vin["seq"])
    b += outs + struct.pack("<I", tx["locktime"]) + struct.pack("<i", ht)
    return dsha(b)


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        tx = parse_tx(bytes.fromhex(f[0]))
        code = b"" if f[1] == "-" else bytes.fromhex(f[1])
        nin, ht, amount, sv = int(f[2]), int(f[3]), int(f[4]), int(f[5])
        d = legacy(tx, code, nin, ht) if sv == 0 else witness_v0(tx, code, nin, ht, amount)
        out.append(d.hex())
    print("\n".join(out))


if __name__ == "__main__":
    main()
