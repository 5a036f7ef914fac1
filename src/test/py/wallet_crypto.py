"""Independent references for the wallet's key encryption, one request per
input line, one answer line each:
  kdf <passphrase hex> <salt hex> <count>  -> <key hex> <iv hex>
      ("-" stands for an empty passphrase or salt)
      SHA-512 of passphrase then salt, re-hashed count - 1 times (hashlib);
      key = bytes 0..31, IV = bytes 32..47.
  enc <key hex> <iv hex> <plaintext hex>   -> <ciphertext hex>
      AES-256-CBC with PKCS#7 padding by the openssl command-line tool.
  dec <key hex> <iv hex> <ciphertext hex>  -> <plaintext hex> or FAIL
"""
import hashlib
import subprocess
import sys


def kdf(passphrase, salt, count):
    d = hashlib.sha512(passphrase + salt).digest()
    for _ in range(count - 1):
        d = hashlib.sha512(d).digest()
    return d[:32], d[32:48]


def openssl(args, data):
    p = subprocess.run(["openssl", "enc", "-aes-256-cbc", "-nosalt"] + args, input=data, capture_output=True)
    return p.stdout if p.returncode == 0 else None


for line in sys.stdin:
    f = line.split()
    if not f:
        continue
    if f[0] == "kdf":
        k, iv = kdf(*(b"" if x == "-" else bytes.fromhex(x) for x in f[1:3]), int(f[3]))
        print(k.hex(), iv.hex())
    elif f[0] in ("enc", "dec"):
        data = bytes.fromhex(f[3]) if len(f) > 3 else b""
        out = openssl((["-d"] if f[0] == "dec" else []) + ["-K", f[1], "-iv", f[2]], data)
        print("FAIL" if out is None else (out.hex() or "-"))
