#!/usr/bin/python3
"""Independent checks of the raw-transaction and message commands, over
python3-ecdsa and hashlib. One case a line on standard input, the mode first;
one answer line each:

  sig <tx hex> <input> <spent script hex>
      -> "ok <txid>" when the input's scriptSig is <DER signature + hash type>
         <public key> and the signature verifies over the legacy digest of
         the spent script; else "bad <reason>"
  sizes <tx hex>        -> "<size> <vsize> <txid>" (vsize from the weight)
  ("-" stands for an empty message)
  recover <network> <message hex> <signature base64>
      -> the key-hash address of the key recovered from the compact
         signature over the message hash, or "bad"
  signmsg <secret hex> <compressed 0|1> <message hex>
      -> a compact signature in base 64 made here
  multisig <network> <m> <key hex>,<key hex>,...
      -> "<redeem script hex> <script address, second prefix>"
  keyaddr <network> <secret hex> <compressed 0|1>
      -> "<public key hex> <key-hash address> <secret text>"

The message hash is double SHA-256 of the CompactSize-prefixed magic text
"Vestralon Signed Message:\\n" and the CompactSize-prefixed message.
"""
import base64
import sys

import ecdsa
from ecdsa.ellipticcurve import PointJacobi
from ecdsa.util import sigdecode_der

from b58_oracle import PREFIXES, b58encode, check
from vtlib import Reader, compact_size, dsha256, hash160, parse_tx, push, ser_tx, sighash_legacy

CURVE = ecdsa.SECP256k1
N = CURVE.order
G = CURVE.generator
P = CURVE.curve.p()
MAGIC = b"Vestralon Signed Message:\n"


def hexarg(text):
    """Hex bytes of an argument; "-" stands for no bytes."""
    return b"" if text == "-" else bytes.fromhex(text)


def message_hash(msg):
    return dsha256(compact_size(len(MAGIC)) + MAGIC + compact_size(len(msg)) + msg)


def address(version, payload):
    return b58encode(check(bytes([version]) + payload))


def pubkey_bytes(point, compressed):
    x, y = point.x(), point.y()
    if compressed:
        return bytes([2 + (y & 1)]) + x.to_bytes(32, "big")
    return b"\x04" + x.to_bytes(32, "big") + y.to_bytes(32, "big")


def script_pushes(script):
    r = Reader(script)
    items = []
    while not r.done():
        op = r.u8()
        if op == 0 or op > 0x4e:
            raise ValueError("not a push")
        n = op if op < 0x4c else int.from_bytes(r.take({0x4c: 1, 0x4d: 2, 0x4e: 4}[op]), "little")
        items.append(r.take(n))
    return items


def check_sig(tx_hex, nin, code_hex):
    raw = bytes.fromhex(tx_hex)
    tx = parse_tx(raw)
    sig, pub = script_pushes(tx["vin"][nin]["script"])
    digest = sighash_legacy(tx, bytes.fromhex(code_hex), nin, sig[-1])
    vk = ecdsa.VerifyingKey.from_string(pub, curve=CURVE)
    try:
        vk.verify_digest(sig[:-1], digest, sigdecode=sigdecode_der)
    except ecdsa.BadSignatureError:
        return "bad signature"
    return "ok " + dsha256(ser_tx(tx, with_witness=False))[::-1].hex()


def sizes(tx_hex):
    raw = bytes.fromhex(tx_hex)
    tx = parse_tx(raw)
    stripped = len(ser_tx(tx, with_witness=False))
    weight = stripped * 3 + len(raw)
    return "%d %d %s" % (len(raw), (weight + 3) // 4, dsha256(ser_tx(tx, with_witness=False))[::-1].hex())


def recover(network, msg_hex, sig_b64):
    sig = base64.b64decode(sig_b64)
    if len(sig) != 65 or not 27 <= sig[0] <= 34:
        return "bad"
    recid = (sig[0] - 27) & 3
    compressed = sig[0] - 27 >= 4
    r = int.from_bytes(sig[1:33], "big")
    s = int.from_bytes(sig[33:], "big")
    x = r + (recid >> 1) * N
    if x >= P:
        return "bad"
    alpha = (pow(x, 3, P) + 7) % P
    beta = pow(alpha, (P + 1) // 4, P)
    y = beta if (beta & 1) == (recid & 1) else P - beta
    R = PointJacobi(CURVE.curve, x, y, 1, N)
    e = int.from_bytes(message_hash(hexarg(msg_hex)), "big")
    Q = (R * s + G * ((-e) % N)) * pow(r, -1, N)
    return address(PREFIXES[network][0], hash160(pubkey_bytes(Q.to_affine(), compressed)))


def sign_message(secret_hex, compressed, msg_hex):
    sk = ecdsa.SigningKey.from_string(bytes.fromhex(secret_hex), curve=CURVE)
    digest = message_hash(hexarg(msg_hex))
    r, s = sk.sign_digest_deterministic(digest, sigencode=lambda r, s, order: (r, s))
    want = pubkey_bytes(sk.get_verifying_key().pubkey.point, compressed)
    for recid in range(4):
        sig = bytes([27 + recid + (4 if compressed else 0)]) + r.to_bytes(32, "big") + s.to_bytes(32, "big")
        b64 = base64.b64encode(sig).decode()
        if recover("regtest", msg_hex, b64) == address(PREFIXES["regtest"][0], hash160(want)):
            return b64
    raise RuntimeError("no recovery id fits")


def multisig(network, m, keys_csv):
    keys = [bytes.fromhex(k) for k in keys_csv.split(",")]
    script = bytes([0x50 + m]) + b"".join(push(k) for k in keys) + bytes([0x50 + len(keys), 0xae])
    return "%s %s" % (script.hex(), address(PREFIXES[network][2], hash160(script)))


def keyaddr(network, secret_hex, compressed):
    sk = ecdsa.SigningKey.from_string(bytes.fromhex(secret_hex), curve=CURVE)
    pub = pubkey_bytes(sk.get_verifying_key().pubkey.point, compressed)
    payload = bytes([PREFIXES[network][3]]) + bytes.fromhex(secret_hex) + (b"\x01" if compressed else b"")
    return "%s %s %s" % (pub.hex(), address(PREFIXES[network][0], hash160(pub)), b58encode(check(payload)))


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        mode = f[0]
        if mode == "sig":
            out.append(check_sig(f[1], int(f[2]), f[3]))
        elif mode == "sizes":
            out.append(sizes(f[1]))
        elif mode == "recover":
            out.append(recover(f[1], f[2], f[3]))
        elif mode == "signmsg":
            out.append(sign_message(f[1], f[2] == "1", f[3]))
        elif mode == "multisig":
            out.append(multisig(f[1], int(f[2]), f[3]))
        elif mode == "keyaddr":
            out.append(keyaddr(f[1], f[2], f[3] == "1"))
        else:
            raise SystemExit("unknown mode " + mode)
    print("\n".join(out))


if __name__ == "__main__":
    main()
