"""Byte layouts shared by the test oracles, written from the formats alone
(nothing here is taken from the node): hashes, CompactSize, data pushes and
script numbers, the transaction wire form and its reader, and the two
signature digests.

Transactions are handled in one plain form, a dict
  {"version": int, "locktime": int,
   "vin": [{"outpoint": 36 bytes (hash as stored, then n), "script": bytes,
            "seq": int, "witness": [bytes, ...]}],
   "vout": [{"value": int, "script": bytes}]}
in which "script" and "witness" of an input may be left out (empty).
"""
import hashlib
import struct


def sha256(b):
    return hashlib.sha256(b).digest()


def dsha256(b):
    return sha256(sha256(b))


def hash160(b):
    return hashlib.new("ripemd160", sha256(b)).digest()


def compact_size(n):
    """1, 3, 5 or 9 bytes, little-endian after the 0xfd/0xfe/0xff marker."""
    if n < 253:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + struct.pack("<H", n)
    if n <= 0xFFFFFFFF:
        return b"\xfe" + struct.pack("<I", n)
    return b"\xff" + struct.pack("<Q", n)


def var_bytes(b):
    return compact_size(len(b)) + b


OP_PUSHDATA1, OP_PUSHDATA2, OP_PUSHDATA4 = 0x4C, 0x4D, 0x4E


def push(data):
    """The shortest data push of the bytes (no small-number opcodes)."""
    n = len(data)
    if n < OP_PUSHDATA1:
        return bytes([n]) + data
    if n <= 0xFF:
        return bytes([OP_PUSHDATA1, n]) + data
    if n <= 0xFFFF:
        return bytes([OP_PUSHDATA2]) + struct.pack("<H", n) + data
    return bytes([OP_PUSHDATA4]) + struct.pack("<I", n) + data


def scriptnum_encode(n):
    """Little-endian sign-and-magnitude, sign in the top bit of the last
    byte, zero as no bytes."""
    if n == 0:
        return b""
    mag = abs(n)
    out = bytearray(mag.to_bytes((mag.bit_length() + 7) // 8, "little"))
    if out[-1] & 0x80:
        out.append(0x80 if n < 0 else 0x00)
    elif n < 0:
        out[-1] |= 0x80
    return bytes(out)


def scriptnum_value(b):
    """The value of a script number of any length (no limits checked)."""
    if not b:
        return 0
    v = int.from_bytes(b, "little")
    sign = 0x80 << (8 * (len(b) - 1))
    return -(v & ~sign) if v & sign else v


class Reader:
    """Reads little-endian fields from bytes; running past the end fails an
    assertion."""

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


def outpoint(txid, n):
    return txid + struct.pack("<I", n)


def ser_txout(o):
    return struct.pack("<q", o["value"]) + var_bytes(o["script"])


def ser_tx(tx, with_witness=True):
    """The wire form: version, [00 01 when witness data is written], inputs,
    outputs, [one witness stack per input], lock time. Witness data is
    written only when asked for and some input has any."""
    extended = with_witness and any(i.get("witness") for i in tx["vin"])
    out = struct.pack("<i", tx["version"])
    if extended:
        out += b"\x00\x01"
    out += compact_size(len(tx["vin"]))
    for i in tx["vin"]:
        out += i["outpoint"] + var_bytes(i.get("script", b"")) + struct.pack("<I", i["seq"])
    out += compact_size(len(tx["vout"]))
    for o in tx["vout"]:
        out += ser_txout(o)
    if extended:
        for i in tx["vin"]:
            stack = i.get("witness", [])
            out += compact_size(len(stack)) + b"".join(var_bytes(item) for item in stack)
    out += struct.pack("<I", tx["locktime"])
    return out


def parse_tx(b):
    """The plain form of a wire-form transaction (with or without witness
    data); trailing bytes fail an assertion."""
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
        tx["vin"].append({"outpoint": outpoint(txid, idx), "script": script, "seq": seq, "witness": []})
    tx["vout"] = []
    for _ in range(r.compact()):
        value = r.i64()
        tx["vout"].append({"value": value, "script": r.blob()})
    if witness:
        for vin in tx["vin"]:
            vin["witness"] = [r.blob() for _ in range(r.compact())]
    tx["locktime"] = r.u32()
    assert r.p == len(b)
    return tx


def next_op(s, pc):
    """(ok, opcode, new pc). A push that runs past the end fails; pc then
    stands after the opcode byte, and after its length bytes when all of
    those were present."""
    if pc >= len(s):
        return False, None, pc
    op = s[pc]
    pc += 1
    if op <= OP_PUSHDATA4:
        if op < OP_PUSHDATA1:
            n = op
        else:
            width = {OP_PUSHDATA1: 1, OP_PUSHDATA2: 2, OP_PUSHDATA4: 4}[op]
            if len(s) - pc < width:
                return False, None, pc
            n = int.from_bytes(s[pc:pc + width], "little")
            pc += width
        if len(s) - pc < n:
            return False, None, pc
        pc += n
    return True, op, pc


OP_CODESEPARATOR = 0xAB


def legacy_script_code(s):
    """Length prefix and bytes of the legacy script code: the script without
    its OP_CODESEPARATOR opcodes (the length counts every byte but those)."""
    count, pc = 0, 0
    while True:
        ok, op, pc = next_op(s, pc)
        if not ok:
            break
        if op == OP_CODESEPARATOR:
            count += 1
    out = bytearray()
    start, pc = 0, 0
    while True:
        ok, op, pc = next_op(s, pc)
        if not ok:
            break
        if op == OP_CODESEPARATOR:
            out += s[start:pc - 1]
            start = pc
    out += s[start:pc]
    return compact_size(len(s) - count) + bytes(out)


ONE = b"\x01" + b"\x00" * 31


def sighash_legacy(tx, code, nin, ht):
    """The legacy signature digest (32 bytes, as stored)."""
    base = ht & 0x1f
    acp = bool(ht & 0x80)
    if nin >= len(tx["vin"]):
        return ONE
    if base == 3 and nin >= len(tx["vout"]):
        return ONE
    b = struct.pack("<i", tx["version"])
    ins = [nin] if acp else range(len(tx["vin"]))
    b += compact_size(len(ins))
    for i in ins:
        vin = tx["vin"][i]
        b += vin["outpoint"]
        b += legacy_script_code(code) if i == nin else b"\x00"
        b += struct.pack("<I", 0 if (i != nin and base in (2, 3)) else vin["seq"])
    if base == 2:
        outs = []
    elif base == 3:
        outs = list(range(nin + 1))
    else:
        outs = list(range(len(tx["vout"])))
    b += compact_size(len(outs))
    for o in outs:
        if base == 3 and o != nin:
            b += b"\xff" * 8 + b"\x00"
        else:
            b += ser_txout(tx["vout"][o])
    b += struct.pack("<I", tx["locktime"]) + struct.pack("<i", ht)
    return dsha256(b)


def sighash_witness_v0(tx, code, nin, ht, amount):
    """The version-0 witness signature digest (32 bytes, as stored)."""
    base = ht & 0x1f
    acp = bool(ht & 0x80)
    zero = b"\x00" * 32
    prevouts = zero if acp else dsha256(b"".join(v["outpoint"] for v in tx["vin"]))
    seqs = zero if (acp or base in (2, 3)) else dsha256(b"".join(struct.pack("<I", v["seq"]) for v in tx["vin"]))
    if base not in (2, 3):
        outs = dsha256(b"".join(ser_txout(o) for o in tx["vout"]))
    elif base == 3 and nin < len(tx["vout"]):
        outs = dsha256(ser_txout(tx["vout"][nin]))
    else:
        outs = zero
    vin = tx["vin"][nin]
    b = struct.pack("<i", tx["version"]) + prevouts + seqs + vin["outpoint"]
    b += var_bytes(code) + struct.pack("<q", amount) + struct.pack("<I", vin["seq"])
    b += outs + struct.pack("<I", tx["locktime"]) + struct.pack("<i", ht)
    return dsha256(b)
