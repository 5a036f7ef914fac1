"""A ZeroMQ subscriber, independent of the node's code: connects a SUB
socket to every endpoint given, touches the ready file, then receives the
given number of multipart messages (10 s time-out each) and prints one line
per message:

    <topic> <frame count> <body hex> <sequence> <check>

where sequence is frame 3 read as unsigned 32-bit little-endian and check is
what hashlib computes from the body: for "rawblock" the block hash (double
SHA-256 of the 80-byte header, reversed), a colon-joined list of the txids
and "reser" when re-serializing the parsed block gives the body back; for
"rawtx" the txid (double SHA-256 of the form without witness data, reversed)
and "reser" likewise; "-" otherwise.

usage: zmq_sub.py READY_FILE COUNT ENDPOINT..."""
import struct
import sys

import zmq

from vtlib import Reader, dsha256, read_tx, ser_tx, compact_size


def txid(tx):
    return dsha256(ser_tx(tx, with_witness=False))[::-1].hex()


def check(topic, body):
    if topic == "rawtx":
        r = Reader(body)
        tx = read_tx(r)
        ok = r.done() and ser_tx(tx) == body
        return txid(tx) + ("" if ok else " bad-reser")
    if topic == "rawblock":
        r = Reader(body)
        header = r.take(80)
        txs = [read_tx(r) for _ in range(r.compact())]
        reser = header + compact_size(len(txs)) + b"".join(ser_tx(t) for t in txs)
        ok = r.done() and reser == body
        return "%s %s%s" % (dsha256(header)[::-1].hex(), ":".join(txid(t) for t in txs),
                            "" if ok else " bad-reser")
    return "-"


def main():
    ready, count, endpoints = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    ctx = zmq.Context()
    sock = ctx.socket(zmq.SUB)
    sock.setsockopt(zmq.SUBSCRIBE, b"")
    sock.setsockopt(zmq.RCVTIMEO, 10000)
    for e in endpoints:
        sock.connect(e)
    open(ready, "w").close()
    for _ in range(count):
        try:
            frames = sock.recv_multipart()
        except zmq.Again:
            print("timeout")
            break
        topic = frames[0].decode("ascii")
        body = frames[1] if len(frames) > 1 else b""
        seq = struct.unpack("<I", frames[2])[0] if len(frames) > 2 and len(frames[2]) == 4 else -1
        print(topic, len(frames), body.hex(), seq, check(topic, body))
    sock.close(0)
    ctx.term()


if __name__ == "__main__":
    main()
