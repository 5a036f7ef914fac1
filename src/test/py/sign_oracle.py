#!/usr/bin/python3
# Independent builder of the unlocking data for standard output forms, as an
# oracle for the node's signer. Written from the byte layouts: the legacy and
# the version-0 witness signature digests, the output script forms, and the
# push encoding of unlocking scripts. Signatures are deterministic (RFC 6979,
# python3-ecdsa's own implementation, S normalised to the lower half), and
# every one is checked with python3-cryptography (OpenSSL) against the digest
# computed here before anything is printed; a failure exits non-zero, as
# does a failed check of the signer against the RFC's own vector.
#
# One JSON case a line on standard input:
#   {"tx": {"version", "locktime", "vin": [{"hash" (hex, stored byte order),
#           "n", "seq"}], "vout": [{"value", "script" (hex)}]},
#    "nIn", "amount", "hashtype",
#    "form": one of p2pk p2pkh multisig p2wpkh, optionally prefixed by
#            "p2sh-", "p2wsh-" or "p2sh-p2wsh-" (p2wpkh only by "p2sh-"),
#    "keys": [{"secret" (hex), "compressed"}], "m" (multisig),
#    "have": indices of the keys the signer holds}
# One answer a line: "<output script> <unlocking script> <solved> <witness
# item>...", all hex with "-" for an empty one, where solved (1 or 0) tells
# whether every signature the form needs was made.

import hashlib
import json
import sys

import ecdsa
from ecdsa.util import sigencode_der_canonize
from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, utils

from vtlib import hash160, outpoint, push, sha256, sighash_legacy, sighash_witness_v0

OP_0 = 0x00
OP_DUP, OP_HASH160, OP_EQUAL, OP_EQUALVERIFY = 0x76, 0xA9, 0x87, 0x88
OP_CHECKSIG, OP_CHECKMULTISIG = 0xAC, 0xAE


def push_all(items):
    out = b""
    for item in items:
        if len(item) == 0:
            out += bytes([OP_0])
        elif len(item) == 1 and 1 <= item[0] <= 16:
            out += bytes([0x50 + item[0]])
        else:
            out += push(item)
    return out


def small_int(n):
    return bytes([OP_0 if n == 0 else 0x50 + n])


def plain_tx(tx):
    """The case's transaction in vtlib's form."""
    return {
        "version": tx["version"],
        "locktime": tx["locktime"],
        "vin": [{"outpoint": outpoint(bytes.fromhex(i["hash"]), i["n"]), "seq": i["seq"]} for i in tx["vin"]],
        "vout": [{"value": o["value"], "script": bytes.fromhex(o["script"])} for o in tx["vout"]],
    }


class Key:
    def __init__(self, entry):
        self.secret = int(entry["secret"], 16)
        self.sk = ecdsa.SigningKey.from_secret_exponent(self.secret, curve=ecdsa.SECP256k1)
        enc = "compressed" if entry["compressed"] else "uncompressed"
        self.pub = self.sk.get_verifying_key().to_string(enc)
        self.compressed = entry["compressed"]

    def sign(self, digest, hashtype):
        der = self.sk.sign_digest_deterministic(digest, hashfunc=hashlib.sha256, sigencode=sigencode_der_canonize)
        # Independent check: OpenSSL through python3-cryptography.
        pk = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256K1(), self.pub)
        try:
            pk.verify(der, digest, ec.ECDSA(utils.Prehashed(hashes.SHA256())))
        except InvalidSignature:
            sys.exit("signature does not verify with python3-cryptography")
        return der + bytes([hashtype & 0xFF])


def self_check():
    """python3-ecdsa's deterministic signer must give RFC 6979's own answer
    (appendix A.2.5: P-256, SHA-256, message "sample")."""
    sk = ecdsa.SigningKey.from_secret_exponent(
        0xC9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721, curve=ecdsa.NIST256p)
    sig = sk.sign_deterministic(b"sample", hashfunc=hashlib.sha256, sigencode=lambda r, s, order: (r, s))
    if sig != (0xEFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716,
               0xF7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8):
        sys.exit("RFC 6979 self-check failed")


def main():
    self_check()
    for line in sys.stdin.read().split("\n"):
        if not line.strip():
            continue
        case = json.loads(line)
        tx, n_in, hashtype, amount = plain_tx(case["tx"]), case["nIn"], case["hashtype"], case["amount"]
        keys = [Key(k) for k in case["keys"]]
        have = set(case["have"])
        parts = case["form"].split("-")
        inner = parts[-1]
        wrappers = parts[:-1]

        if inner == "p2pk":
            base = push(keys[0].pub) + bytes([OP_CHECKSIG])
        elif inner in ("p2pkh", "p2wpkh"):
            base = bytes([OP_DUP, OP_HASH160]) + push(hash160(keys[0].pub)) + bytes([OP_EQUALVERIFY, OP_CHECKSIG])
        elif inner == "multisig":
            base = small_int(case["m"]) + b"".join(push(k.pub) for k in keys) + small_int(len(keys))
            base += bytes([OP_CHECKMULTISIG])
        else:
            sys.exit("unknown form " + inner)

        witness_v0 = inner == "p2wpkh" or "p2wsh" in wrappers
        sigversion_digest = (lambda code: sighash_witness_v0(tx, code, n_in, hashtype, amount)) if witness_v0 else (
            lambda code: sighash_legacy(tx, code, n_in, hashtype))

        # The items the base script needs, signed over the base script as
        # script code (for p2wpkh the key-hash script stands in).
        # Version-0 witness scripts accept compressed keys only, so a signer
        # refuses to sign there with an uncompressed one.
        if witness_v0:
            have = {i for i in have if keys[i].compressed}

        if inner == "multisig":
            items = [b""]
            digest = sigversion_digest(base)
            for i, k in enumerate(keys):
                if i in have and len(items) - 1 < case["m"]:
                    items.append(k.sign(digest, hashtype))
            solved = len(items) - 1 == case["m"]
        elif 0 in have:
            sig = keys[0].sign(sigversion_digest(base), hashtype)
            items = [sig] if inner == "p2pk" else [sig, keys[0].pub]
            solved = True
        else:
            items, solved = [], False

        witness = []
        if inner == "p2wpkh":
            witness = items
            items = []
            program = bytes([OP_0]) + push(hash160(keys[0].pub))
        elif "p2wsh" in wrappers:
            witness = items + [base]
            items = []
            program = bytes([OP_0]) + push(sha256(base))
        else:
            program = base

        if wrappers and wrappers[0] == "p2sh":
            items.append(program)
            spk = bytes([OP_HASH160]) + push(hash160(program)) + bytes([OP_EQUAL])
        else:
            spk = program

        fields = [spk.hex(), push_all(items).hex(), "1" if solved else "0"] + [w.hex() for w in witness]
        print(" ".join(f if f else "-" for f in fields))


if __name__ == "__main__":
    main()
