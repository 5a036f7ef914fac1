"""Bucket and slot hashes of the address manager, written from the layout
alone. Each input line: key (64 hex), address key (16 address bytes and the
big-endian port, 36 hex), address group (hex), source group (hex). Each
output line: tried bucket, new bucket for that source, the tried slot in
that tried bucket and the new slot in that new bucket."""
import struct
import sys

from vtlib import compact_size, dsha256


def low64(digest):
    return struct.unpack("<Q", digest[:8])[0]


def vec(b):
    return compact_size(len(b)) + b


def tried_bucket(key, addr_key, group):
    h1 = low64(dsha256(key + vec(addr_key)))
    h2 = low64(dsha256(key + vec(group) + struct.pack("<Q", h1 % 8)))
    return h2 % 256


def new_bucket(key, group, src_group):
    h1 = low64(dsha256(key + vec(group) + vec(src_group)))
    h2 = low64(dsha256(key + vec(src_group) + struct.pack("<Q", h1 % 64)))
    return h2 % 1024


def bucket_position(key, new, bucket, addr_key):
    h = low64(dsha256(key + (b"N" if new else b"K") + struct.pack("<I", bucket) + vec(addr_key)))
    return h % 64


def main():
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        key, addr_key, group, src_group = (bytes.fromhex(p) for p in parts)
        tb = tried_bucket(key, addr_key, group)
        nb = new_bucket(key, group, src_group)
        print(tb, nb, bucket_position(key, False, tb, addr_key), bucket_position(key, True, nb, addr_key))


if __name__ == "__main__":
    main()
