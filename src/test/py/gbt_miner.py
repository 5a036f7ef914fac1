"""An outside miner working from a block template alone: it builds the
coinbase (the height pushed first, then an extra nonce, paying
"coinbasevalue" to the given script), computes the merkle root over the
transaction ids, and grinds the nonce with hashlib.scrypt until the scrypt
hash of the 80-byte header meets "target".

  gbt_miner.py MODE [SCRIPT_HEX] < template.json

MODE: "solve" (a valid block), "badmerkle" (solved, merkle root with one
bit flipped), "wrongparent" (solved, previous-block hash with one bit
flipped), "unsolved" (the header as assembled, not ground). SCRIPT_HEX is
the coinbase output script (default 51, the push-true opcode).
Prints the block in hex, then its id in display order.
"""
import hashlib
import json
import struct
import sys

import vtlib


def height_push(h):
    """The height as a script-number push, in the shortest form a script
    builder writes: small numbers as their own opcodes."""
    if h == 0:
        return b"\x00"
    if 1 <= h <= 16:
        return bytes([0x50 + h])
    return vtlib.push(vtlib.scriptnum_encode(h))


def merkle_root(hashes):
    level = list(hashes)
    if not level:
        return b"\x00" * 32
    while len(level) > 1:
        if len(level) % 2:
            level.append(level[-1])
        level = [vtlib.dsha256(level[i] + level[i + 1]) for i in range(0, len(level), 2)]
    return level[0]


def pow_hash(header):
    return hashlib.scrypt(header, salt=header, n=1024, r=1, p=1, dklen=32)


def build_block(t, mode, script=b"\x51"):
    """The block for template t (a parsed reply): (hex, id in display
    order)."""
    coinbase = {
        "version": 1,
        "locktime": 0,
        "vin": [{"outpoint": b"\x00" * 32 + b"\xff\xff\xff\xff",
                 "script": height_push(t["height"]) + vtlib.push(b"gbt-miner"),
                 "seq": 0xFFFFFFFF}],
        "vout": [{"value": int(t["coinbasevalue"]), "script": script}],
    }
    cb = vtlib.ser_tx(coinbase)
    txs = [bytes.fromhex(e["data"]) for e in t["transactions"]]
    txids = [vtlib.dsha256(cb)] + [bytes.fromhex(e["txid"])[::-1] for e in t["transactions"]]
    # The template's ids must be the ids of its data (without witness).
    for e, data in zip(t["transactions"], txs):
        tx = vtlib.parse_tx(data)
        assert vtlib.dsha256(vtlib.ser_tx(tx, with_witness=False))[::-1].hex() == e["txid"]

    root = merkle_root(txids)
    prev = bytes.fromhex(t["previousblockhash"])[::-1]
    if mode == "badmerkle":
        root = bytes([root[0] ^ 1]) + root[1:]
    if mode == "wrongparent":
        prev = bytes([prev[0] ^ 1]) + prev[1:]
    bits = int(t["bits"], 16)
    target = int(t["target"], 16)
    assert target == vtlib.compact_to_target(bits)[0]

    def header(nonce):
        return struct.pack("<i", t["version"]) + prev + root + struct.pack("<III", t["curtime"], bits, nonce)

    nonce = 0
    if mode != "unsolved":
        while int.from_bytes(pow_hash(header(nonce)), "little") > target:
            nonce += 1
    h = header(nonce)
    block = h + vtlib.compact_size(1 + len(txs)) + cb + b"".join(txs)
    return block.hex(), vtlib.dsha256(h)[::-1].hex()


def main():
    mode = sys.argv[1]
    script = bytes.fromhex(sys.argv[2]) if len(sys.argv) > 2 else b"\x51"
    block, blockhash = build_block(json.load(sys.stdin), mode, script)
    print(block)
    print(blockhash)


if __name__ == "__main__":
    main()
