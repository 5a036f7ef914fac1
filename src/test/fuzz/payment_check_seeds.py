#!/usr/bin/python3
"""Unsigned payment requests for the fuzz_payment_check harness, one for
each of the payment server's checks and one that passes them all.

Usage: payment_check_seeds.py PROTO_DIR OUT_DIR"""

import hashlib
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "qt", "test", "py"))
import payproto  # noqa: E402

proto_dir, out = sys.argv[1], sys.argv[2]
pb = payproto.load(proto_dir, os.path.join(out, "proto"))

P2PKH = bytes.fromhex("76a914" + "11" * 20 + "88ac")
P2SH = bytes.fromhex("a914" + "22" * 20 + "87")
NOW = int(time.time())
COIN = 100000000


def request(outputs, network="regtest", expires=None, memo="Order 42"):
    d = pb.PaymentDetails(network=network, time=NOW, memo=memo)
    if expires is not None:
        d.expires = expires
    for amount, script in outputs:
        d.outputs.add(amount=amount, script=script)
    return pb.PaymentRequest(pki_type="none", serialized_payment_details=d.SerializeToString()).SerializeToString()


cases = [
    request([(150000000, P2PKH)]),
    request([(COIN, P2PKH), (2 * COIN, P2SH)], expires=NOW + 86400 * 3650),
    request([(COIN, P2PKH)], network="main"),
    request([(COIN, P2PKH)], expires=NOW - 86400),
    request([(COIN, bytes([0x51]))]),                      # a custom script
    request([(1, P2PKH)]),                                 # dust
    request([(COIN, bytes([0x6a, 0x01, 0x00]))]),          # OP_RETURN: never dust, not standard
    request([(2500000000000000, P2PKH), (2500000000000000, P2SH)]),  # the sum above the money range
    request([(2 ** 64 - 1, P2PKH)]),                       # negative as a signed amount
    request([]),
]
os.makedirs(out, exist_ok=True)
for data in cases:
    with open(os.path.join(out, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)
