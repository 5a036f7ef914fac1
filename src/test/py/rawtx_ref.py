#!/usr/bin/python3
"""A getrawtransaction-style view of transactions in their wire form.

Standard input: one transaction per line, as hex. Standard output, per
transaction: "txid <id>" (the double SHA-256 of the form without witness
data, byte-reversed as ids are shown), "inputs <n>", then one line
"out <value> <script hex>" per output, then "end".
"""
import sys

import vtlib

for line in sys.stdin.read().split():
    tx = vtlib.parse_tx(bytes.fromhex(line))
    txid = vtlib.dsha256(vtlib.ser_tx(tx, with_witness=False))[::-1].hex()
    print("txid", txid)
    print("inputs", len(tx["vin"]))
    for o in tx["vout"]:
        print("out", o["value"], o["script"].hex())
    print("end")
