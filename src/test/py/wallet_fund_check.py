"""Independent readings of what the wallet's funding, fee-bump and multisig
commands return, from the wire form alone.

Standard input, one request per line:
  prev <txid hex, display order> <n> <value>   a spent output's value
  tx <hex>                                     a transaction to read
  multisig <m> <pubkey hex> ...                an m-of-n redeem script
For each "tx" line: "fee <inputs - outputs>", then "in <txid> <n> <script
length>" per input and "out <value> <script hex>" per output, in order. For
each "multisig" line: "redeem <script hex> p2sh <pay-to-script-hash script
hex>".
"""
import sys

import vtlib

prev = {}
for line in sys.stdin.read().splitlines():
    f = line.split()
    if not f:
        continue
    if f[0] == "prev":
        prev[(f[1], int(f[2]))] = int(f[3])
    elif f[0] == "tx":
        tx = vtlib.parse_tx(bytes.fromhex(f[1]))
        ins = []
        for i in tx["vin"]:
            txid = i["outpoint"][:32][::-1].hex()
            n = int.from_bytes(i["outpoint"][32:], "little")
            ins.append((txid, n, len(i.get("script", b""))))
        fee = sum(prev[(t, n)] for t, n, _ in ins) - sum(o["value"] for o in tx["vout"])
        print("fee %d" % fee)
        for t, n, sl in ins:
            print("in %s %d %d" % (t, n, sl))
        for o in tx["vout"]:
            print("out %d %s" % (o["value"], o["script"].hex()))
    elif f[0] == "multisig":
        m = int(f[1])
        keys = [bytes.fromhex(k) for k in f[2:]]
        # OP_1..OP_16 are 0x51..0x60; OP_CHECKMULTISIG is 0xae.
        script = bytes([0x50 + m]) + b"".join(vtlib.push(k) for k in keys) + bytes([0x50 + len(keys), 0xae])
        p2sh = bytes([0xa9, 0x14]) + vtlib.hash160(script) + bytes([0x87])
        print("redeem %s p2sh %s" % (script.hex(), p2sh.hex()))
