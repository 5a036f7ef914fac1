"""Rebuilds the three genesis blocks from their published fields.

Prints one line per network: name, block id, merkle root, the block's bytes
in hex and whether the scrypt hash of the header meets its compact target.
"""
import hashlib
import struct

from vtlib import compact_size, compact_to_target, dsha256, outpoint, push, ser_tx


TIMESTAMP = b"NY Times 22/Jan/2024 Americans Feel Better About the Economy"
KEY = bytes.fromhex(
    "040184710fa68291ad5023690c80f3a49c3f8d45b8c8157fb67928bc4a8e4d3eb4"
    "b101f34d4604fa08dce601aaf02f470216fe1abc850badb179c45070ac7b03a9")


def coinbase():
    script_sig = push((486604799).to_bytes(4, "little")) + push(bytes([4])) + push(TIMESTAMP)
    script_pubkey = push(KEY) + b"\xac"
    return ser_tx({"version": 1, "locktime": 0,
                   "vin": [{"outpoint": outpoint(b"\x00" * 32, 0xFFFFFFFF), "script": script_sig, "seq": 0xFFFFFFFF}],
                   "vout": [{"value": 0, "script": script_pubkey}]})


tx = coinbase()
root = dsha256(tx)
for name, nonce, bits in (("main", 2002629070, 0x1e0ffff0), ("test", 137894, 0x1e0ffff0), ("regtest", 2, 0x207fffff)):
    header = struct.pack("<i", 1) + b"\x00" * 32 + root + struct.pack("<III", 1705940498, bits, nonce)
    block = header + compact_size(1) + tx
    pow_hash = hashlib.scrypt(header, salt=header, n=1024, r=1, p=1, dklen=32)
    ok = int.from_bytes(pow_hash, "little") <= compact_to_target(bits)[0]
    print(name, dsha256(header)[::-1].hex(), root[::-1].hex(), block.hex(), pow_hash[::-1].hex(), int(ok))
