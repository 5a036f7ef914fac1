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
import struct
import sys

from vtlib import NonCanonical, Reader, Truncated, decompress_amount, decompress_script, dsha256, read_tx


def fail(msg):
    sys.stderr.write(msg + "\n")
    sys.exit(1)


def show(h):
    return h[::-1].hex()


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
            read_tx(r)
        if r.p != len(payload):
            fail("block at %d is %d bytes, its size field says %d" % (off, r.p, len(payload)))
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
        if r.p != len(payload):
            fail("undo record at %d is %d bytes, its size field says %d" % (off, r.p, len(payload)))
        print("rev %d %d %s %d" % (off, len(payload), match, ntx))
        for line in lines:
            print(line)


try:
    main()
except (Truncated, NonCanonical, ValueError) as e:
    fail(str(e))
