#!/usr/bin/python3
# Independent reader of block (blk*.dat) and undo (rev*.dat) files, written
# from the byte layout in doc/block-files.md:
#   blk record: magic(4) N(4, LE) block(N)
#   rev record: magic(4) N(4, LE) CBlockUndo(N) sha256d(parent hash || undo)(32)
# Usage: blockfile_reader.py <magic hex> <blk path> [<rev path>]
# Output, one line per record:
#   blk <payload offset> <N> <block id> <parent id> <tx count>
#   rev <payload offset> <N> <parent id whose checksum matches, or "mismatch"> <tx count>
#   in <tx index> <height> <coinbase 0/1> <version> <amount> <script hex>
# Ids are shown most significant byte first. A run of zero bytes where the
# next record would start is pre-allocated space and ends the file. Anything
# else that does not parse exits with status 1 and a message.
import hashlib
import struct
import sys

P = 2**256 - 2**32 - 977  # secp256k1 field prime


def fail(msg):
    sys.stderr.write(msg + "\n")
    sys.exit(1)


def dsha256(b):
    return hashlib.sha256(hashlib.sha256(b).digest()).digest()


def show(h):
    return h[::-1].hex()


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.data):
            fail("end of data at %d (wanted %d)" % (self.pos, n))
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.take(1)[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def compact(self):
        b = self.u8()
        if b < 253:
            return b
        if b == 253:
            n = struct.unpack("<H", self.take(2))[0]
            lo = 253
        elif b == 254:
            n = struct.unpack("<I", self.take(4))[0]
            lo = 0x10000
        else:
            n = struct.unpack("<Q", self.take(8))[0]
            lo = 0x100000000
        if n < lo:
            fail("non-canonical CompactSize")
        return n

    def varint(self):
        n = 0
        while True:
            b = self.u8()
            n = (n << 7) | (b & 0x7F)
            if b & 0x80:
                n += 1
            else:
                return n


def skip_tx(r):
    r.take(4)  # version
    n_in = r.compact()
    witness = False
    if n_in == 0:
        flag = r.u8()
        if flag != 1:
            fail("bad witness flag")
        witness = True
        n_in = r.compact()
    for _ in range(n_in):
        r.take(36)
        r.take(r.compact())
        r.take(4)
    for _ in range(r.compact()):
        r.take(8)
        r.take(r.compact())
    if witness:
        for _ in range(n_in):
            for _ in range(r.compact()):
                r.take(r.compact())
    r.take(4)  # lock time


def decompress_amount(x):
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
    return n * 10**e


def decompress_script(kind, r):
    if kind == 0:
        return bytes([0x76, 0xA9, 0x14]) + r.take(20) + bytes([0x88, 0xAC])
    if kind == 1:
        return bytes([0xA9, 0x14]) + r.take(20) + bytes([0x87])
    if kind in (2, 3):
        return bytes([0x21, kind]) + r.take(32) + bytes([0xAC])
    if kind in (4, 5):
        x = int.from_bytes(r.take(32), "big")
        y = pow((x * x * x + 7) % P, (P + 1) // 4, P)
        if (y * y - (x * x * x + 7)) % P != 0:
            return b""  # not on the curve: the writer never produces this
        if y % 2 != kind - 4:
            y = P - y
        return bytes([0x41, 0x04]) + x.to_bytes(32, "big") + y.to_bytes(32, "big") + bytes([0xAC])
    size = kind - 6
    if size > 10000:
        r.take(size)
        return bytes([0x6A])
    return r.take(size)


def records(data, magic, trailer):
    pos = 0
    while pos + 8 <= len(data):
        head = data[pos:pos + 4]
        if head == b"\0\0\0\0":
            if any(data[pos:]):
                fail("data after pre-allocated space at %d" % pos)
            return
        if head != magic:
            fail("bad start bytes at %d" % pos)
        n = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        end = pos + 8 + n + trailer
        if end > len(data):
            fail("record at %d runs past the end of the file" % pos)
        yield pos + 8, data[pos + 8:pos + 8 + n], data[pos + 8 + n:end]
        pos = end
    if any(data[pos:]):
        fail("stray bytes at %d" % pos)


def main():
    magic = bytes.fromhex(sys.argv[1])
    parents = []
    with open(sys.argv[2], "rb") as f:
        blk = f.read()
    for off, payload, _ in records(blk, magic, 0):
        r = Reader(payload)
        header = r.take(80)
        ntx = r.compact()
        for _ in range(ntx):
            skip_tx(r)
        if r.pos != len(payload):
            fail("block at %d is %d bytes, its size field says %d" % (off, r.pos, len(payload)))
        parents.append(header[4:36])
        print("blk %d %d %s %s %d" % (off, len(payload), show(dsha256(header)), show(header[4:36]), ntx))
    if len(sys.argv) < 4:
        return
    with open(sys.argv[3], "rb") as f:
        rev = f.read()
    for off, payload, checksum in records(rev, magic, 32):
        match = "mismatch"
        for parent in parents:
            if dsha256(parent + payload) == checksum:
                match = show(parent)
                break
        r = Reader(payload)
        ntx = r.compact()
        lines = []
        for t in range(ntx):
            for _ in range(r.compact()):
                code = r.varint()
                height = code >> 1
                version = 0
                if height > 0:
                    version = r.varint()
                    if version >= 2**32:
                        fail("version does not fit 32 bits")
                    version = struct.unpack("<i", struct.pack("<I", version))[0]
                amount = decompress_amount(r.varint())
                script = decompress_script(r.varint(), r)
                lines.append("in %d %d %d %d %d %s" % (t, height, code & 1, version, amount, script.hex()))
        if r.pos != len(payload):
            fail("undo record at %d is %d bytes, its size field says %d" % (off, r.pos, len(payload)))
        print("rev %d %d %s %d" % (off, len(payload), match, ntx))
        for line in lines:
            print(line)


main()
