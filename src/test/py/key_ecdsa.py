#!/usr/bin/python3
# secp256k1 ECDSA oracle over python3-cryptography (OpenSSL's implementation),
# independent of the node's library. Modes (first argument), one case a line:
#
#   pubkeys: "<secret hex>" -> "<compressed hex> <uncompressed hex>"
#   verify:  "<pubkey hex> <digest hex> <DER hex>" -> "1" or "0"
#   sign:    "<secret hex> <digest hex> low|high" -> "<DER hex>", a signature
#            with a random nonce, its S forced into the lower or upper half
#
# Digests are 32 bytes and used as they are (prehashed).

import sys

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ec, utils
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

N = 0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141
PREHASHED = ec.ECDSA(utils.Prehashed(hashes.SHA256()))


def private_key(sec_hex):
    return ec.derive_private_key(int(sec_hex, 16), ec.SECP256K1())


def public_forms(sec_hex):
    """The compressed and the uncompressed public key of a secret, as hex."""
    pub = private_key(sec_hex).public_key()
    return (pub.public_bytes(Encoding.X962, PublicFormat.CompressedPoint).hex(),
            pub.public_bytes(Encoding.X962, PublicFormat.UncompressedPoint).hex())


def sign(sec_hex, digest_hex, high):
    """A DER signature (random nonce) of the digest, its S moved into the
    upper half of the order when high is true, else into the lower half."""
    r, s = utils.decode_dss_signature(private_key(sec_hex).sign(bytes.fromhex(digest_hex), PREHASHED))
    if high != (s > N // 2):
        s = N - s
    return utils.encode_dss_signature(r, s).hex()


def main():
    mode = sys.argv[1]
    out = []
    for line in sys.stdin.read().split("\n"):
        f = line.split()
        if not f:
            continue
        if mode == "pubkeys":
            out.append("%s %s" % public_forms(f[0]))
        elif mode == "verify":
            pub = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256K1(), bytes.fromhex(f[0]))
            try:
                pub.verify(bytes.fromhex(f[2]), bytes.fromhex(f[1]), PREHASHED)
                out.append("1")
            except InvalidSignature:
                out.append("0")
        elif mode == "sign":
            out.append(sign(f[0], f[1], f[2] == "high"))
        else:
            sys.exit("unknown mode " + mode)
    print("\n".join(out))


if __name__ == "__main__":
    main()
