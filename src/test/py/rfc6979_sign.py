#!/usr/bin/python3
# Deterministic ECDSA (RFC 6979, HMAC-SHA256 nonces) written from the RFC,
# over python3-ecdsa's curve arithmetic, as an oracle for the node's signing.
#
# Before answering, it checks itself against the RFC's own appendix A.2.5
# vectors (P-256, SHA-256, messages "sample" and "test"): k, r and s must be
# exactly the published values, else it exits non-zero.
#
# Input lines: "<secret hex> <digest hex> <extra hex or ->" (secp256k1).
# Output lines: "<DER hex> <compact hex>": the low-S DER signature and the
# 65-byte compact form with header 27 + recovery id (the caller adds 4 for a
# compressed key).

import hashlib
import hmac
import sys

import ecdsa


def rfc6979_nonces(x, h1, q, extra=b""):
    """Yields the candidate nonces of RFC 6979 section 3.2 (with the additional
    data k' of section 3.6) for secret x, message hash h1 (bytes) and order q."""
    qlen = q.bit_length()
    rolen = (qlen + 7) // 8

    def bits2int(b):
        v = int.from_bytes(b, "big")
        blen = len(b) * 8
        return v >> (blen - qlen) if blen > qlen else v

    def int2octets(v):
        return v.to_bytes(rolen, "big")

    def bits2octets(b):
        return int2octets(bits2int(b) % q)

    def mac(k, data):
        return hmac.new(k, data, hashlib.sha256).digest()

    seed = int2octets(x) + bits2octets(h1) + extra
    v = b"\x01" * 32
    k = b"\x00" * 32
    k = mac(k, v + b"\x00" + seed)
    v = mac(k, v)
    k = mac(k, v + b"\x01" + seed)
    v = mac(k, v)
    while True:
        t = b""
        while len(t) < rolen:
            v = mac(k, v)
            t += v
        cand = bits2int(t)
        if 1 <= cand < q:
            yield cand
        k = mac(k, v + b"\x00")
        v = mac(k, v)


def sign(curve, x, h1, extra=b""):
    """Returns (k, r, s, recid) before any low-S normalisation."""
    n = curve.order
    G = curve.generator
    e = int.from_bytes(h1, "big") % n
    for k in rfc6979_nonces(x, h1, n, extra):
        R = G * k
        r = R.x() % n
        if r == 0:
            continue
        s = pow(k, -1, n) * (e + r * x) % n
        if s == 0:
            continue
        recid = (R.y() & 1) | (2 if R.x() >= n else 0)
        return k, r, s, recid


def der_int(v):
    b = v.to_bytes((v.bit_length() + 7) // 8 or 1, "big")
    if b[0] & 0x80:
        b = b"\x00" + b
    return b"\x02" + bytes([len(b)]) + b


def der_sig(r, s):
    body = der_int(r) + der_int(s)
    return b"\x30" + bytes([len(body)]) + body


def self_test():
    x = 0xC9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721
    vectors = [
        (b"sample",
         0xA6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60,
         0xEFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716,
         0xF7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8),
        (b"test",
         0xD16B6AE827F17175E040871A1C7EC3500192C4C92677336EC2537ACAEE0008E0,
         0xF1ABB023518351CD71D881567B1EA663ED3EFCF6C5132B354F28D3B0B7D38367,
         0x019F4113742A2B14BD25926B49C649155F267E60D3814B4C0CC84250E46F0083),
    ]
    curve = ecdsa.NIST256p
    pub = curve.generator * x
    if pub.x() != 0x60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6:
        sys.exit("P-256 public key mismatch")
    for msg, k_exp, r_exp, s_exp in vectors:
        k, r, s, _ = sign(curve, x, hashlib.sha256(msg).digest())
        if (k, r, s) != (k_exp, r_exp, s_exp):
            sys.exit("RFC 6979 appendix vector mismatch for %r" % msg)


def main():
    self_test()
    curve = ecdsa.SECP256k1
    n = curve.order
    out = []
    for line in sys.stdin.read().split("\n"):
        if not line.strip():
            continue
        sec_hex, digest_hex, extra_hex = line.split()
        x = int(sec_hex, 16)
        h1 = bytes.fromhex(digest_hex)
        extra = b"" if extra_hex == "-" else bytes.fromhex(extra_hex)
        _, r, s, recid = sign(curve, x, h1, extra)
        if s > n // 2:
            s = n - s
            recid ^= 1
        compact = bytes([27 + recid]) + r.to_bytes(32, "big") + s.to_bytes(32, "big")
        out.append("%s %s" % (der_sig(r, s).hex(), compact.hex()))
    print("\n".join(out))


if __name__ == "__main__":
    main()
