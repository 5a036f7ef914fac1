#!/usr/bin/python3
# Reference transaction serializer written from the byte layout:
#   version(4) [00 01] CompactSize(#in) {hash(32) n(4) script seq(4)}
#   CompactSize(#out) {value(8, signed) script} [witness stacks] locktime(4)
# One JSON transaction per input line; output line:
#   <plain hex> <wire hex> <txid> <wtxid> <total size> <weight>
# where ids are shown most significant byte first (the reverse of the
# digest bytes).
import json
import sys

from vtlib import dsha256, outpoint, ser_tx


def plain_tx(tx):
    """The JSON transaction in vtlib's form."""
    return {
        "version": tx["version"],
        "locktime": tx["locktime"],
        "vin": [{"outpoint": outpoint(bytes.fromhex(i["hash"]), i["n"]), "script": bytes.fromhex(i["script"]),
                 "seq": i["seq"], "witness": [bytes.fromhex(w) for w in i["wit"]]} for i in tx["vin"]],
        "vout": [{"value": o["value"], "script": bytes.fromhex(o["script"])} for o in tx["vout"]],
    }


for line in sys.stdin:
    if not line.strip():
        continue
    tx = plain_tx(json.loads(line))
    plain = ser_tx(tx, False)
    wire = ser_tx(tx, True)
    txid = dsha256(plain)[::-1].hex()
    wtxid = dsha256(wire)[::-1].hex()
    weight = 3 * len(plain) + len(wire)
    print(plain.hex(), wire.hex(), txid, wtxid, len(wire), weight)
