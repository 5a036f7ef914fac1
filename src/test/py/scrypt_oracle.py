"""Reference values for the proof-of-work hash tests.

Reads lines on standard input and writes one hex result per line:
  scrypt <hex x>                         hashlib.scrypt(x, salt=x, n=1024, r=1, p=1, dklen=32)
  pbkdf2 <hex pass> <hex salt> <c> <dklen>  hashlib.pbkdf2_hmac("sha256", ...)
An empty byte string is written as "-".
"""
import hashlib
import sys


def unhex(s):
    return b"" if s == "-" else bytes.fromhex(s)


out = []
for line in sys.stdin:
    parts = line.split()
    if not parts:
        continue
    if parts[0] == "scrypt":
        x = unhex(parts[1])
        out.append(hashlib.scrypt(x, salt=x, n=1024, r=1, p=1, dklen=32).hex())
    elif parts[0] == "pbkdf2":
        out.append(hashlib.pbkdf2_hmac("sha256", unhex(parts[1]), unhex(parts[2]), int(parts[3]), int(parts[4])).hex())
    else:
        raise ValueError("unknown request " + parts[0])
sys.stdout.write("\n".join(out) + ("\n" if out else ""))
