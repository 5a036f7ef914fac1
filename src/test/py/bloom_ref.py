"""Bloom filter reference, one request per line:

  filter <bytes> <hash functions> <tweak> <key hex or ->...
      the bit field after inserting the keys into a zeroed field: function i
      sets bit MurmurHash3(key, i * 0xFBA4C795 + tweak mod 2^32) mod (8 *
      bytes), bit n being bit n % 8 of byte n // 8. Prints the field as hex.
  rolling <elements> <false-positive rate>
      the rolling filter's sizes: hash functions (ln rate / ln 0.5 rounded
      half away from zero, within 1..50), entries per generation, and words
      (two per 64 positions of ceil(-k * 3e / ln(1 - exp(ln rate / k)))
      positions, e = entries per generation). Prints the three numbers.
"""
import math
import sys

from hash_oracle import murmur3_32


def round_half_away(x):
    return int(math.floor(abs(x) + 0.5)) * (1 if x >= 0 else -1)


for line in sys.stdin:
    p = line.split()
    if not p:
        continue
    if p[0] == "filter":
        nbytes, nhash, tweak = int(p[1]), int(p[2]), int(p[3])
        field = bytearray(nbytes)
        for k in p[4:]:
            key = b"" if k == "-" else bytes.fromhex(k)
            for i in range(nhash):
                seed = (i * 0xFBA4C795 + tweak) % (1 << 32)
                bit = murmur3_32(key, seed) % (8 * nbytes)
                field[bit // 8] |= 1 << (bit % 8)
        print(field.hex())
    elif p[0] == "rolling":
        elements, rate = int(p[1]), float(p[2])
        log_rate = math.log(rate)
        k = max(1, min(round_half_away(log_rate / math.log(0.5)), 50))
        per_gen = (elements + 1) // 2
        bits = math.ceil(-1.0 * k * per_gen * 3 / math.log(1.0 - math.exp(log_rate / k)))
        print(k, per_gen, ((bits + 63) // 64) * 2)
    else:
        raise SystemExit("unknown request " + p[0])
