# Base58 and Base58Check decoding for the GUI tests' oracles, written from
# the alphabet alone.
import hashlib

ALPHABET = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


def decode(text):
    """The bytes of a plain Base58 text, or None for a bad character."""
    n = 0
    for ch in text:
        i = ALPHABET.find(ch)
        if i < 0:
            return None
        n = n * 58 + i
    body = n.to_bytes((n.bit_length() + 7) // 8, "big") if n else b""
    zeros = len(text) - len(text.lstrip("1"))
    return b"\0" * zeros + body


def decode_check(text):
    """The payload (version bytes included) of a Base58Check text, or None
    when it does not decode or its checksum is wrong."""
    raw = decode(text)
    if raw is None or len(raw) < 4:
        return None
    payload, check = raw[:-4], raw[-4:]
    if hashlib.sha256(hashlib.sha256(payload).digest()).digest()[:4] != check:
        return None
    return payload
