"""Reads a wallet file through Berkeley DB's own db5.3_dump and describes
every record, written from the record layouts alone (doc/wallet-file.md).

Usage: wallet_dump.py <wallet file>

Every key is decoded by one table of record types and encoded again; a key
that does not decode completely, or whose encoding differs from the stored
bytes, is reported as "BADKEY <hex>". Every value is decoded by its type's
layout; leftover or missing bytes give "BADVALUE <type> <hex>". One line per
record, in the file's key order:
  <type> <key fields> : <value fields>
"""
import hashlib
import struct
import subprocess
import sys

import vtlib


def enc_str(b):
    return vtlib.var_bytes(b)


# key field kinds: (reader, encoder, text)
FIELDS = {
    "str": (lambda r: r.blob(), enc_str, lambda v: v.decode("latin-1")),
    "pubkey": (lambda r: r.blob(), enc_str, lambda v: v.hex()),
    "script": (lambda r: r.blob(), enc_str, lambda v: v.hex()),
    "u256": (lambda r: r.take(32), lambda v: v, lambda v: v[::-1].hex()),
    "u160": (lambda r: r.take(20), lambda v: v, lambda v: v.hex()),
    "u32": (lambda r: r.u32(), lambda v: struct.pack("<I", v), str),
    "u64": (lambda r: struct.unpack("<Q", r.take(8))[0], lambda v: struct.pack("<Q", v), str),
    "i64": (lambda r: r.i64(), lambda v: struct.pack("<q", v), str),
}

KEYS = {
    "name": ["str"], "purpose": ["str"], "destdata": ["str", "str"],
    "tx": ["u256"], "acentry": ["str", "u64"], "acc": ["str"],
    "key": ["pubkey"], "wkey": ["pubkey"], "ckey": ["pubkey"],
    "mkey": ["u32"], "keymeta": ["pubkey"], "watchs": ["script"],
    "watchmeta": ["script"], "cscript": ["u160"], "pool": ["i64"],
    "defaultkey": [], "hdchain": [], "orderposnext": [], "version": [],
    "minversion": [], "bestblock": [], "bestblock_nomerkle": [],
}


def strmap(r):
    n = r.compact()
    out = []
    for _ in range(n):
        out.append((r.blob().decode("latin-1"), r.blob().decode("latin-1")))
    return out


def show_map(m):
    return "{" + ",".join("%s=%s" % kv for kv in m) + "}"


def limited(r):
    s = r.blob()
    if len(s) > 65536:
        raise ValueError("String length limit exceeded")
    return s


def keymeta(r):
    ver = r.i32()
    t = r.i64()
    out = "meta v%d t%d" % (ver, t)
    if ver >= 10:
        out += " path=%s id=%s" % (r.blob().decode(), r.take(20).hex())
    return out


def merkletx(r):
    raw_start = r.p
    vtlib.read_tx(r)
    txid = vtlib.dsha256(vtlib.ser_tx(vtlib.parse_tx(r.b[raw_start:r.p]), with_witness=False))
    block = r.take(32)[::-1].hex()
    for _ in range(r.compact()):
        r.take(32)
    pos = r.i32()
    return txid, block, pos


def wallettx(r, keytxid):
    txid, block, pos = merkletx(r)
    if txid != keytxid:
        raise ValueError("txid of the value differs from the key")
    for _ in range(r.compact()):
        merkletx(r)
    m = strmap(r)
    order = strmap(r)
    istxtime, received, fromme, spent = r.u32(), r.u32(), r.u8(), r.u8()
    return "block=%s pos=%d map=%s order=%s txtime=%d received=%d fromme=%d spent=%d" % (
        block, pos, show_map(m), show_map(order), istxtime, received, fromme, spent)


def acentry(r):
    r.i32()
    credit, t = r.i64(), r.i64()
    other = limited(r).decode("latin-1")
    comment = limited(r)
    out = "credit=%d time=%d other=%s" % (credit, t, other)
    z = comment.find(b"\0")
    if z < 0:
        return out + " comment=%s" % comment.decode("latin-1")
    inner = vtlib.Reader(comment[z + 1:])
    m = strmap(inner)
    extra = inner.b[inner.p:]
    return out + " comment=%s map=%s extra=%s" % (comment[:z].decode("latin-1"), show_map(m), extra.hex())


def value_text(kind, key_fields, r):
    if kind == "key":
        priv = r.blob()
        if r.done():
            return "priv=%d nohash" % len(priv)
        h = r.take(32)
        ok = vtlib.dsha256(key_fields[0] + priv) == h
        return "priv=%d hash=%s" % (len(priv), "ok" if ok else "BAD")
    if kind == "ckey":
        return "crypted=%s" % r.blob().hex()
    if kind in ("keymeta", "watchmeta"):
        return keymeta(r)
    if kind == "watchs":
        return "char=%s" % chr(r.u8())
    if kind == "mkey":
        enc, salt = r.blob(), r.blob()
        method, iters = r.u32(), r.u32()
        params = r.blob()
        return "enc=%s salt=%s method=%d iter=%d params=%s" % (enc.hex(), salt.hex(), method, iters, params.hex())
    if kind == "cscript":
        return "script=%s" % r.blob().hex()
    if kind == "pool":
        ver, t = r.i32(), r.i64()
        return "pool v%d t%d pub=%s" % (ver, t, r.blob().hex())
    if kind == "acc":
        r.i32()
        return "pub=%s" % r.blob().hex()
    if kind == "defaultkey":
        return "pub=%s" % r.blob().hex()
    if kind == "hdchain":
        return "chain v%d next=%d id=%s" % (r.i32(), r.u32(), r.take(20).hex())
    if kind in ("version", "minversion"):
        return str(r.i32())
    if kind == "orderposnext":
        return str(r.i64())
    if kind in ("bestblock", "bestblock_nomerkle"):
        r.i32()
        return "locator=" + ",".join(r.take(32)[::-1].hex() for _ in range(r.compact()))
    if kind == "tx":
        return wallettx(r, key_fields[0])
    if kind == "acentry":
        return acentry(r)
    if kind in ("name", "purpose", "destdata"):
        return r.blob().decode("latin-1")
    raise ValueError("no value layout")


def describe(k, v):
    r = vtlib.Reader(k)
    try:
        kind = r.blob().decode("latin-1")
        fields = [FIELDS[f][0](r) for f in KEYS[kind]]
        if not r.done():
            raise ValueError("key bytes left")
        again = enc_str(kind.encode("latin-1")) + b"".join(FIELDS[f][1](x) for f, x in zip(KEYS[kind], fields))
        if again != k:
            raise ValueError("key does not encode back")
    except Exception:
        return "BADKEY %s" % k.hex()
    head = " ".join([kind] + [FIELDS[f][2](x) for f, x in zip(KEYS[kind], fields)])
    vr = vtlib.Reader(v)
    try:
        text = value_text(kind, fields, vr)
        if not vr.done():
            raise ValueError("value bytes left")
    except Exception:
        return "BADVALUE %s %s" % (kind, v.hex())
    return head + " : " + text


def main():
    dump = subprocess.run(["db5.3_dump", "-s", "main", sys.argv[1]], capture_output=True, check=True).stdout
    lines = dump.decode().split("\n")
    i = lines.index("HEADER=END") + 1
    while lines[i] != "DATA=END":
        k, v = bytes.fromhex(lines[i].strip()), bytes.fromhex(lines[i + 1].strip())
        print(describe(k, v))
        i += 2


if __name__ == "__main__":
    main()
