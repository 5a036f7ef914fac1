#!/usr/bin/python3
# Reads DER private keys (one hex line each) with the OpenSSL command line,
# `openssl ec -inform DER -check -text`, and prints for each what OpenSSL
# found: "<secret hex> <public key hex> <ok|bad>", where ok means that OpenSSL
# parsed the key, its explicit parameters named the secp256k1 prime, order
# and cofactor, and its key check passed. A key OpenSSL refuses gives
# "- - bad".

import os
import re
import subprocess
import sys
import tempfile

P = "fffffffffffffffffffffffffffffffffffffffffffffffffffffffefffffc2f"
N = "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"


def block(text, name):
    m = re.search(r"^%s:?\s*\n((?:\s+[0-9a-f:]+\n)+)" % re.escape(name), text, re.M)
    if not m:
        return None
    return re.sub(r"[\s:]", "", m.group(1))


def main():
    out = []
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "key.der")
        for line in sys.stdin.read().split("\n"):
            if not line.strip():
                continue
            with open(path, "wb") as f:
                f.write(bytes.fromhex(line.strip()))
            p = subprocess.run(["openssl", "ec", "-inform", "DER", "-in", path, "-noout", "-text", "-check"],
                               capture_output=True, text=True)
            text = p.stdout + p.stderr
            priv = block(text, "priv")
            pub = block(text, "pub")
            prime = block(text, "Prime")
            order = block(text, "Order")
            ok = (p.returncode == 0 and "EC Key valid." in text and prime is not None and order is not None
                  and prime.lstrip("0") == P and order.lstrip("0") == N and re.search(r"Cofactor:\s*1\b", text))
            if priv is None or pub is None:
                out.append("- - bad")
            else:
                out.append("%s %s %s" % (priv[-64:].rjust(64, "0"), pub, "ok" if ok else "bad"))
    print("\n".join(out))


if __name__ == "__main__":
    main()
