#!/usr/bin/python3
"""Independent reader and writer of the node's LevelDB databases through
Debian's python3-plyvel (the same library, a separate binding and process).
The node must have closed the database first.

  dump <path>        every record: "<key hex> <value hex>", in key order
  put <path>         reads "<key hex> <value hex>" lines and writes them as
                     given (no obfuscation applied)
  chainstate <path>  "key <hex>|none", then per record, in key order:
                     "coin <txid stored-order hex> <coins_ref form>",
                     "best <hash stored-order hex>", "other <key hex>"
                     values XOR-ed with the stored key first
  blocktree <path>   "key <hex>|none", then per record:
                     "block <ok 0/1> <height> <status> <tx> <file> <data> <undo>
                      <version> <prev hex> <time> <bits> <nonce> <client version>"
                     (ok: the header's SHA-256d equals the key),
                     "file <n> <seven numbers>", "last <n>", "reindex <value hex>",
                     "flag <name> <value hex>", "txpos <txid hex> <file> <pos> <offset>"
"""
import struct
import sys

import plyvel

from vtlib import Reader, dsha256

import coins_ref

OBF_KEY = b"\x0e\x00obfuscate_key"


def xor(data, key):
    if not key:
        return data
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))


def open_db(path, create=False):
    return plyvel.DB(path, create_if_missing=create)


def obfuscation_key(db):
    raw = db.get(OBF_KEY)
    if raw is None:
        return None
    assert raw[0] == 8 and len(raw) == 9, raw.hex()
    return raw[1:]


def signed32(n):
    n &= 0xFFFFFFFF
    return n - (1 << 32) if n >= 1 << 31 else n


def chainstate(path):
    db = open_db(path)
    key = obfuscation_key(db)
    out = ["key " + (key.hex() if key is not None else "none")]
    for k, v in db:
        if k == OBF_KEY:
            continue
        value = xor(v, key)
        if k[:1] == b"c" and len(k) == 33:
            try:
                out.append("coin %s %s" % (k[1:].hex(), coins_ref.format_coins(coins_ref.parse_coins(value))))
            except coins_ref.Truncated as e:
                out.append("coin %s error %s" % (k[1:].hex(), e))
        elif k == b"B":
            out.append("best " + value.hex())
        else:
            out.append("other " + k.hex())
    db.close()
    return out


def block_record(key, value):
    r = Reader(value)
    client = signed32(r.varint())
    height = r.varint()
    status = r.varint()
    ntx = r.varint()
    nfile = signed32(r.varint()) if status & (8 | 16) else 0
    data = r.varint() if status & 8 else 0
    undo = r.varint() if status & 16 else 0
    header = r.take(80)
    assert r.done(), "trailing bytes"
    version, = struct.unpack("<i", header[:4])
    prev = header[4:36]
    t, bits, nonce = struct.unpack("<III", header[68:80])
    ok = dsha256(header) == key
    return "block %d %d %d %d %d %d %d %d %s %d %d %d %d" % (
        ok, height, status, ntx, nfile, data, undo, version, prev.hex(), t, bits, nonce, client)


def blocktree(path):
    db = open_db(path)
    key = obfuscation_key(db)
    out = ["key " + (key.hex() if key is not None else "none")]
    for k, v in db:
        tag = k[:1]
        if tag == b"b" and len(k) == 33:
            out.append(block_record(k[1:], v))
        elif tag == b"f" and len(k) == 5:
            r = Reader(v)
            nums = [r.varint() for _ in range(7)]
            out.append("file %d %s" % (struct.unpack("<i", k[1:])[0], " ".join(map(str, nums))))
        elif k == b"l":
            out.append("last %d" % struct.unpack("<i", v)[0])
        elif k == b"R":
            out.append("reindex " + v.hex())
        elif tag == b"F":
            n = k[1]
            out.append("flag %s %s" % (k[2:2 + n].decode(), v.hex()))
        elif tag == b"t" and len(k) == 33:
            r = Reader(v)
            nums = [r.varint() for _ in range(3)]
            out.append("txpos %s %d %d %d" % (k[1:].hex(), signed32(nums[0]), nums[1], nums[2]))
        elif tag == b"u" and len(k) == 33:
            r = Reader(v)
            nums = [r.varint() for _ in range(2)]
            out.append("unindexed %s %d %d" % (k[1:][::-1].hex(), signed32(nums[0]), nums[1]))
        else:
            out.append("other " + k.hex())
    db.close()
    return out


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "dump":
        db = open_db(path)
        out = ["%s %s" % (k.hex(), v.hex()) for k, v in db]
        db.close()
    elif mode == "put":
        db = open_db(path, create=True)
        with db.write_batch() as wb:
            for line in sys.stdin.read().split("\n"):
                if line.strip():
                    parts = line.split()
                    wb.put(bytes.fromhex(parts[0]), bytes.fromhex(parts[1] if len(parts) > 1 else ""))
        db.close()
        out = ["ok"]
    elif mode == "chainstate":
        out = chainstate(path)
    elif mode == "blocktree":
        out = blocktree(path)
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
