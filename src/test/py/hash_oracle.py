"""Reference digests for the hash tests.

Reads lines "<algo> <hex data> [<hex key>]" on standard input and writes one
lowercase hex result per line. Algorithms: sha1, sha256, sha512, ripemd160,
hash256 (double SHA-256), hash160 (RIPEMD-160 of SHA-256), hmac-sha256,
hmac-sha512 (key given), murmur3 (key is the 4-byte big-endian seed; the
result is the 32-bit value as 8 hex digits) and qep32 (key is the 32-byte
chain code, data is header byte + 32 data bytes + 4-byte index).
"""
import hashlib
import hmac
import sys

from vtlib import dsha256, hash160


def murmur3_32(data, seed):
    c1, c2 = 0xCC9E2D51, 0x1B873593
    mask = 0xFFFFFFFF

    def rotl(x, r):
        return ((x << r) | (x >> (32 - r))) & mask

    h = seed
    n = len(data) // 4
    for i in range(n):
        k = int.from_bytes(data[4 * i:4 * i + 4], "little")
        k = rotl((k * c1) & mask, 15) * c2 & mask
        h ^= k
        h = (rotl(h, 13) * 5 + 0xE6546B64) & mask
    tail = data[4 * n:]
    if tail:
        k = int.from_bytes(tail, "little")
        k = rotl((k * c1) & mask, 15) * c2 & mask
        h ^= k
    h ^= len(data) & mask
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & mask
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & mask
    h ^= h >> 16
    return h


def digest(algo, data, key):
    if algo in ("sha1", "sha256", "sha512", "ripemd160"):
        return hashlib.new(algo, data).hexdigest()
    if algo == "hash256":
        return dsha256(data).hex()
    if algo == "hash160":
        return hash160(data).hex()
    if algo == "hmac-sha256":
        return hmac.new(key, data, hashlib.sha256).hexdigest()
    if algo in ("hmac-sha512", "qep32"):
        return hmac.new(key, data, hashlib.sha512).hexdigest()
    if algo == "murmur3":
        return "%08x" % murmur3_32(data, int.from_bytes(key, "big"))
    raise ValueError("unknown algorithm " + algo)


def main():
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        data = bytes.fromhex(parts[1]) if len(parts) > 1 and parts[1] != "-" else b""
        key = bytes.fromhex(parts[2]) if len(parts) > 2 and parts[2] != "-" else b""
        out.append(digest(parts[0], data, key))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
