#!/usr/bin/python3
# Independent writer of block files (blk*.dat), from the record layout in
# doc/block-files.md:  magic(4) N(4, little-endian) block(N).
# It writes damaged files too, for the tests of block-file import.
#
# Commands on standard input, one a line:
#   file <path>              start writing <path> (created or truncated)
#   magic <hex>              the 4 message-start bytes of the records
#   garbage <n>              n random bytes (seeded, so every run is alike)
#   record <hex> [<N>]       a record of the block bytes, its size field N
#                            (default: the true length)
#   fake <N> <n>             a record header with size N and n random bytes
#   truncated <hex> <k>      a record of the block whose file stops after k
#                            bytes of the block
# Output: one line per record written, "<path> <payload offset> <N>".
import random
import struct
import sys

rng = random.Random(20261226)
magic = None
out = None
path = None


def write_header(size):
    out.write(magic)
    out.write(struct.pack("<I", size))
    print("%s %d %d" % (path, out.tell(), size))


for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    cmd = words[0]
    if cmd == "file":
        if out:
            out.close()
        path = words[1]
        out = open(path, "wb")
    elif cmd == "magic":
        magic = bytes.fromhex(words[1])
        assert len(magic) == 4
    elif cmd == "garbage":
        out.write(bytes(rng.getrandbits(8) for _ in range(int(words[1]))))
    elif cmd == "record":
        block = bytes.fromhex(words[1])
        write_header(int(words[2]) if len(words) > 2 else len(block))
        out.write(block)
    elif cmd == "fake":
        write_header(int(words[1]))
        out.write(bytes(rng.getrandbits(8) for _ in range(int(words[2]))))
    elif cmd == "truncated":
        block = bytes.fromhex(words[1])
        keep = int(words[2])
        assert keep < len(block)
        write_header(len(block))
        out.write(block[:keep])
    else:
        sys.stderr.write("unknown command: %s\n" % cmd)
        sys.exit(1)

if out:
    out.close()
