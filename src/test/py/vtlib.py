"""Byte layouts shared by the test oracles, written from the formats alone
(nothing here is taken from the node): hashes, CompactSize and VarInt, data
pushes and script numbers, the transaction wire form and its reader, the two
signature digests, and the compressed amounts and scripts of the coin
records.

Transactions are handled in one plain form, a dict
  {"version": int, "locktime": int,
   "vin": [{"outpoint": 36 bytes (hash as stored, then n), "script": bytes,
            "seq": int, "witness": [bytes, ...]}],
   "vout": [{"value": int, "script": bytes}]}
in which "script" and "witness" of an input may be left out (empty).
"""
import hashlib
import struct
import threading


def die_with_parent():
    """For subprocess.Popen's preexec_fn: the child gets SIGKILL when this
    process ends, whatever ends it (the test above it killed at its time
    limit, a crash), so no node outlives its driver."""
    import ctypes
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, 9)  # SIGKILL


def compact_to_target(bits):
    """The compact form of a 256-bit target: a size byte, then a 23-bit word
    with a sign bit above it. Returns (value, negative, overflow); the value
    is the word shifted to its size and ignores the sign."""
    size = bits >> 24
    word = bits & 0x007FFFFF
    if size <= 3:
        value = word >> (8 * (3 - size))
    else:
        value = word << (8 * (size - 3))
    negative = word != 0 and (bits & 0x00800000) != 0
    overflow = word != 0 and (size > 34 or (word > 0xFF and size > 33) or (word > 0xFFFF and size > 32))
    return value, negative, overflow


def target_to_compact(n):
    """The compact form of a non-negative target: its three leading bytes,
    one byte more when the top one would read as the sign bit."""
    size = (n.bit_length() + 7) // 8
    if size <= 3:
        word = n << (8 * (3 - size))
    else:
        word = n >> (8 * (size - 3))
    if word & 0x00800000:
        word >>= 8
        size += 1
    return (size << 24) | word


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


class Truncated(Exception):
    """The data ended inside a field."""


class NonCanonical(Exception):
    """A CompactSize written longer than it needs to be."""


class Reader:
    """Reads little-endian fields from bytes. Running past the end raises
    Truncated, a CompactSize in a longer form than needed NonCanonical."""

    def __init__(self, b):
        self.b, self.p = b, 0

    def take(self, n):
        if n > len(self.b) - self.p:
            raise Truncated("end of data")
        r = self.b[self.p:self.p + n]
        self.p += n
        return r

    def done(self):
        return self.p == len(self.b)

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
        width, least = {253: (2, 253), 254: (4, 0x10000), 255: (8, 0x100000000)}[c]
        n = int.from_bytes(self.take(width), "little")
        if n < least:
            raise NonCanonical("non-canonical CompactSize")
        return n

    def varint(self):
        """Base-128, most significant group first, each continued group one
        less than its digit."""
        n = 0
        while True:
            b = self.u8()
            n = (n << 7) | (b & 0x7F)
            if b & 0x80:
                n += 1
            else:
                return n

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


def read_tx(r):
    """The plain form of the wire-form transaction (with or without witness
    data) at the reader's position."""
    tx = {"version": r.i32()}
    n = r.compact()
    witness = False
    if n == 0:
        if r.u8() != 1:
            raise ValueError("bad witness flag")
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
    return tx


def parse_tx(b):
    """read_tx of the whole of b; trailing bytes raise ValueError."""
    r = Reader(b)
    tx = read_tx(r)
    if not r.done():
        raise ValueError("trailing bytes after the transaction")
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
    count, out = 0, bytearray()
    start, pc = 0, 0
    while True:
        ok, op, pc = next_op(s, pc)
        if not ok:
            break
        if op == OP_CODESEPARATOR:
            count += 1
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


def decompress_amount(x):
    """The amount of its compressed form: 0 stays 0; otherwise x - 1 holds
    the exponent e (of ten) in its last decimal digit and, for e < 9, the
    last non-zero digit d - 1 in base nine above it."""
    if x == 0:
        return 0
    x -= 1
    e = x % 10
    x //= 10
    if e < 9:
        d = x % 9 + 1
        x //= 9
        n = x * 10 + d
    else:
        n = x + 1
    return n * 10 ** e


SECP256K1_P = 2**256 - 2**32 - 977


def uncompressed_point(parity, x):
    """The 65-byte uncompressed key with coordinate x and a y of the given
    parity, or None when x is no curve point's coordinate."""
    p = SECP256K1_P
    if x >= p:
        return None
    rhs = (pow(x, 3, p) + 7) % p
    y = pow(rhs, (p + 1) // 4, p)  # p = 3 (mod 4): the square root, if any
    if y * y % p != rhs:
        return None
    if y & 1 != parity & 1:
        y = p - y
    return b"\x04" + x.to_bytes(32, "big") + y.to_bytes(32, "big")


def decompress_script(kind, r, point=uncompressed_point):
    """The output script of its compressed form, whose kind (a VarInt) the
    caller has read: 0 key hash, 1 script hash (20 bytes each), 2 and 3 a
    compressed key, 4 and 5 an uncompressed key by x and parity (32 bytes
    each, the key made by point(parity, x); an x off the curve gives the
    empty script), otherwise kind - 6 raw bytes, of which more than 10,000
    stand for OP_RETURN alone."""
    if kind == 0:
        return bytes([0x76, 0xA9, 0x14]) + r.take(20) + bytes([0x88, 0xAC])
    if kind == 1:
        return bytes([0xA9, 0x14]) + r.take(20) + bytes([0x87])
    if kind in (2, 3):
        return bytes([0x21, kind]) + r.take(32) + bytes([0xAC])
    if kind in (4, 5):
        key = point(kind, int.from_bytes(r.take(32), "big"))
        return bytes([0x41]) + key + bytes([0xAC]) if key else b""
    size = kind - 6
    if size > 10000:
        r.take(size)
        return bytes([0x6A])
    return r.take(size)



def follow_output(node, watch=None, on_watch=None):
    """Reads node.proc's output lines into node.lines (None at its end) under
    node.cond, on a thread of its own; on_watch(node) runs at the first line
    that contains watch."""
    def reader():
        fired = False
        for raw in node.proc.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            if watch and not fired and watch in line:
                fired = True
                on_watch(node)
            with node.cond:
                node.lines.append(line)
                node.cond.notify_all()
        with node.cond:
            node.lines.append(None)
            node.cond.notify_all()
    threading.Thread(target=reader, daemon=True).start()
