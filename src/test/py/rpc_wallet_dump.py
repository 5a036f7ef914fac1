"""Reads a wallet dump file written by dumpwallet, from its layout in
doc/wallet-dump.md alone, and checks every key with python3-ecdsa.

Usage: rpc_wallet_dump.py <file> <secret prefix hex> <p2pkh prefix hex>
                          <ext secret prefix hex> <tip height> <tip hash>

Checks the header and trailer lines, the dump time form, the optional
extended master key line (the master key and chain code of HMAC-SHA512 keyed
with "Korvane seed" over the hdmaster=1 key's secret), and on every key line
that the WIF decodes (Base58Check, prefix, 32 bytes and 0x01 for a
compressed key), that the hash of its derived public key is the addr= field.
Prints one line per key, in file order:
  KEY <address> <birth seconds> <tag> <label hex or -> <hdkeypath or ->
and "MASTER <address of the seed key>" when the master line is present.
Any fault raises (non-zero exit).
"""
import calendar
import hashlib
import hmac
import re
import sys
import time

import ecdsa

import vtlib

B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def b58check_decode(s):
    n = 0
    for ch in s:
        n = n * 58 + B58.index(ch)
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big") if n else b""
    pad = len(s) - len(s.lstrip("1"))
    raw = b"\0" * pad + raw
    body, check = raw[:-4], raw[-4:]
    assert vtlib.dsha256(body)[:4] == check, "bad checksum in " + s[:4]
    return body


def b58check_encode(b):
    b = b + vtlib.dsha256(b)[:4]
    n = int.from_bytes(b, "big")
    out = ""
    while n:
        n, r = divmod(n, 58)
        out = B58[r] + out
    return "1" * (len(b) - len(b.lstrip(b"\0"))) + out


def dump_time(text):
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ", text), text
    return calendar.timegm(time.strptime(text, "%Y-%m-%dT%H:%M:%SZ"))


def unescape(s):
    out = bytearray()
    i = 0
    while i < len(s):
        if s[i] == "%" and i + 2 < len(s):
            out.append(int(s[i + 1:i + 3], 16))
            i += 3
        else:
            out.append(ord(s[i]))
            i += 1
    return bytes(out)


def pubkey_of(secret, compressed):
    vk = ecdsa.SigningKey.from_string(secret, curve=ecdsa.SECP256k1).get_verifying_key()
    return vk.to_string("compressed" if compressed else "uncompressed")


def main():
    path, sec_prefix, pkh_prefix, ext_prefix, height, tiphash = sys.argv[1:7]
    sec_prefix, pkh_prefix, ext_prefix = (bytes.fromhex(x) for x in (sec_prefix, pkh_prefix, ext_prefix))
    with open(path, "rb") as f:
        data = f.read()
    assert data.endswith(b"\n# End of dump\n"), "trailer"
    lines = data.decode("ascii").split("\n")[:-1]
    assert re.fullmatch(r"# Wallet dump created by Vestralon v\d+\.\d+\.\d+\.\d+-g[0-9a-f]+.*", lines[0]), lines[0]
    m = re.fullmatch(r"# \* Created on (\S+)", lines[1])
    assert m and abs(dump_time(m.group(1)) - time.time()) < 600, lines[1]
    assert lines[2] == "# * Best block at time of backup was %s (%s)," % (height, tiphash), lines[2]
    m = re.fullmatch(r"#   mined on (\S+)", lines[3])
    assert m, lines[3]
    dump_time(m.group(1))
    assert lines[4] == "", "line 5"
    assert lines[-2] == "" and lines[-1] == "# End of dump"
    body = lines[5:-2]
    master = None
    if body and body[0].startswith("# extended private masterkey: "):
        ext = b58check_decode(body[0][len("# extended private masterkey: "):])
        assert ext.startswith(ext_prefix) and len(ext) == len(ext_prefix) + 74
        master = ext[len(ext_prefix):]
        assert body[1] == ""
        body = body[2:]
    master_seen = False
    for line in body:
        m = re.fullmatch(r"(\S+) (\S+) (label=\S*|hdmaster=1|reserve=1|inactivehdmaster=1|change=1) # addr=(\S+)"
                         r"( hdkeypath=(\S+))?", line)
        assert m, "key line: " + line.split(" ")[-1]
        wif, when, tag, addr, _, path_ = m.groups()
        raw = b58check_decode(wif)
        assert raw.startswith(sec_prefix)
        payload = raw[len(sec_prefix):]
        assert len(payload) == 32 or (len(payload) == 33 and payload[32] == 1), "secret length"
        secret = payload[:32]
        pub = pubkey_of(secret, len(payload) == 33)
        want = b58check_encode(pkh_prefix + vtlib.hash160(pub))
        assert want == addr, "addr= is not the key's hash"
        if tag == "hdmaster=1" and master is not None:
            I = hmac.new(b"Korvane seed", secret, hashlib.sha512).digest()
            assert master[9:41] == I[32:] and master[41:] == b"\0" + I[:32], "extended master key"
            master_seen = True
            print("MASTER " + addr)
        label = unescape(tag[6:]).hex() if tag.startswith("label=") else "-"
        tagname = tag.split("=")[0]
        print("KEY %s %d %s %s %s" % (addr, dump_time(when), tagname, label or "-", path_ or "-"))
    assert master is None or master_seen, "no key for the extended master key"


if __name__ == "__main__":
    main()
