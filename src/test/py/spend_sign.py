#!/usr/bin/python3
# secp256k1 keys and signatures from python3-cryptography (OpenSSL), so that
# spends in the tests are signed by an implementation other than the node's.
# One request a line, answered in order:
#
#   "pub <secret hex>"                -> "<compressed hex> <uncompressed hex>"
#   "sign <secret hex> <digest hex>"  -> "<DER hex>" with S in the lower half
#   "high <secret hex> <digest hex>"  -> "<DER hex>" with S in the upper half
#
# Digests are the 32 signed bytes in order, used as they are (prehashed).

import sys

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, utils
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
PREHASHED = ec.ECDSA(utils.Prehashed(hashes.SHA256()))


def key(sec_hex):
    return ec.derive_private_key(int(sec_hex, 16), ec.SECP256K1())


def main():
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        if f[0] == "pub":
            pub = key(f[1]).public_key()
            out.append(pub.public_bytes(Encoding.X962, PublicFormat.CompressedPoint).hex() + " " +
                       pub.public_bytes(Encoding.X962, PublicFormat.UncompressedPoint).hex())
        elif f[0] in ("sign", "high"):
            r, s = utils.decode_dss_signature(key(f[1]).sign(bytes.fromhex(f[2]), PREHASHED))
            if (f[0] == "high") != (s > N // 2):
                s = N - s
            out.append(utils.encode_dss_signature(r, s).hex())
        else:
            sys.exit("unknown request " + f[0])
    print("\n".join(out))


if __name__ == "__main__":
    main()
