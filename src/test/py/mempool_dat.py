#!/usr/bin/python3
"""Independent reader of mempool.dat, from its byte layout alone.

  mempool_dat.py <path>

prints
  "version <n>"
  "count <n>"
  per record, in file order:
    "tx <txid hex, display order> <entry time> <fee delta> <input txids, display order, comma-separated or ->"
  "deltas <n>"
  per delta: "delta <txid hex, display order> <fee delta>"
  "end <bytes read> <file size>"
A record or delta map that is cut short prints "truncated" in place of the
rest and exits 0, so that the caller sees how far the file reads.
"""
import struct
import sys

from vtlib import Reader, Truncated, dsha256, ser_tx, read_tx


def display(h):
    return h[::-1].hex()


def main():
    data = open(sys.argv[1], "rb").read()
    r = Reader(data)
    out = []
    try:
        version = struct.unpack("<Q", r.take(8))[0]
        out.append("version %d" % version)
        count = struct.unpack("<Q", r.take(8))[0]
        out.append("count %d" % count)
        for _ in range(count):
            tx = read_tx(r)
            # The txid is the double SHA-256 of the form without witness data.
            txid = dsha256(ser_tx(tx, with_witness=False))
            t = r.i64()
            d = r.i64()
            ins = ",".join(display(i["outpoint"][:32]) for i in tx["vin"]) or "-"
            out.append("tx %s %d %d %s" % (display(txid), t, d, ins))
        n = r.compact()
        out.append("deltas %d" % n)
        for _ in range(n):
            txid = r.take(32)
            out.append("delta %s %d" % (display(txid), r.i64()))
        out.append("end %d %d" % (r.p, len(data)))
    except Truncated:
        out.append("truncated")
    print("\n".join(out))


if __name__ == "__main__":
    main()
