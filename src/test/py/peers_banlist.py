"""An independent reader of peers.dat and banlist.dat, written from their
layouts alone (doc/peers-banlist.md).

  peers_banlist.py peers <file> <magic hex>
  peers_banlist.py banlist <file> <magic hex>

Prints "size <n>", "checksum ok|bad", "magic ok|bad" and then the decoded
payload: for peers.dat "key <hex>", "counts <new> <tried> <bucket field>",
one "new|tried <addr hex> <port> <time> <services> <source hex> <success>
<tries>" line per record and one "bucket <b> <slot count> <indexes...>" line
per non-empty bucket; for banlist.dat "count <n>" and one "ban <network hex>
<mask hex> <valid> <version> <created> <until> <reason>" line per entry. A
payload that does not parse ends with "error <text>"."""
import struct
import sys

from vtlib import dsha256


class Reader:
    def __init__(self, b):
        self.b = b
        self.pos = 0

    def take(self, n):
        if self.pos + n > len(self.b):
            raise ValueError("short read")
        out = self.b[self.pos:self.pos + n]
        self.pos += n
        return out

    def unpack(self, fmt):
        return struct.unpack(fmt, self.take(struct.calcsize(fmt)))

    def compact_size(self):
        (n,) = self.unpack("<B")
        if n == 253:
            (n,) = self.unpack("<H")
        elif n == 254:
            (n,) = self.unpack("<I")
        elif n == 255:
            (n,) = self.unpack("<Q")
        return n


def read_entry(r):
    _version, ntime, services = r.unpack("<IIQ")
    addr = r.take(16)
    (port,) = r.unpack(">H")
    source = r.take(16)
    success, tries = r.unpack("<qi")
    return addr, port, ntime, services, source, success, tries


def peers(r):
    version, keysize = r.unpack("<BB")
    print("format", version, keysize)
    print("key", r.take(32).hex())
    nnew, ntried, ubuckets = r.unpack("<iiI")
    print("counts", nnew, ntried, ubuckets)
    for kind, count in (("new", nnew), ("tried", ntried)):
        for _ in range(count):
            e = read_entry(r)
            print(kind, e[0].hex(), e[1], e[2], e[3], e[4].hex(), e[5], e[6])
    for b in range(ubuckets ^ (1 << 30)):
        (n,) = r.unpack("<i")
        idx = [r.unpack("<i")[0] for _ in range(n)]
        if n:
            print("bucket", b, n, *idx)
    if r.pos != len(r.b):
        print("error trailing bytes")


def banlist(r):
    n = r.compact_size()
    print("count", n)
    for _ in range(n):
        network = r.take(16)
        mask = r.take(16)
        (valid,) = r.unpack("<B")
        version, created, until, reason = r.unpack("<iqqB")
        print("ban", network.hex(), mask.hex(), valid, version, created, until, reason)


def main():
    kind, path, magic = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
    with open(path, "rb") as f:
        data = f.read()
    print("size", len(data))
    body, checksum = data[:-32], data[-32:]
    print("checksum", "ok" if dsha256(body) == checksum else "bad")
    print("magic", "ok" if body[:4] == magic else "bad")
    r = Reader(body[4:])
    try:
        peers(r) if kind == "peers" else banlist(r)
    except ValueError as e:
        print("error", e)


if __name__ == "__main__":
    main()
