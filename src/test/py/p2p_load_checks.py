"""The network layer under load and abuse, over loopback, bounded in peers
and time. Usage: p2p_load_checks.py <short|full> <inittest program>.
Prints one "ok <name>" or "fail <name>: <why>" line per case.

Node A (with a chain) serves B; around that, A gets idle inbound peers up
to its inbound limit, peers each holding a partial message of the maximum
size, peers sending maximum-size messages with bad checksums as fast as
they can, and floods of "addr", "inv" and orphan transactions. Meanwhile a
probe peer must get its N pongs for N pings in order, a new block of A's
must still reach B, and A's resident memory must stay within its baseline
plus the per-peer buffers (receive flood size and send buffer)."""
import os
import random
import socket
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from p2p_peer import HEADER_SIZE, MAGIC, Peer, frame  # noqa: E402
from p2p_sync_checks import report, started, stopped  # noqa: E402
from vtlib import compact_size, outpoint, ser_tx  # noqa: E402

MAX_MESSAGE = 4 * 1000 * 1000
RECEIVE_FLOOD = 5000 * 1000
SEND_BUFFER = 1000 * 1000
MODES = {
    # idle inbound, partial holders, bad-checksum senders, seconds of abuse, pings
    "short": dict(idle=20, partial=4, badsum=4, seconds=3, pings=50),
    "full": dict(idle=116 - 1 - 1 - 40 - 20 - 3, partial=40, badsum=20, seconds=30, pings=500),
}


def connect(port):
    p = Peer(port, timeout=30)
    p.handshake(height=0)
    return p


def hold_partial(p):
    """A header announcing the largest message and all but its last byte."""
    p.sock.sendall(MAGIC + b"tx".ljust(12, b"\0") + struct.pack("<I", MAX_MESSAGE) + b"\0" * 4)
    p.sock.sendall(b"\0" * (MAX_MESSAGE - 1))


def flood(p, messages, stop):
    """Sends the raw messages round and round until stop is set or the node
    hangs up; also drains what the node sends so that it never blocks."""
    p.sock.settimeout(0.5)
    i = 0
    while not stop.is_set():
        try:
            p.sock.sendall(messages[i % len(messages)])
            i += 1
            p.sock.setblocking(False)
            try:
                while p.sock.recv(1 << 16):
                    pass
            except (BlockingIOError, socket.timeout):
                pass
            p.sock.settimeout(0.5)
        except socket.timeout:
            continue
        except OSError:
            return  # the node hung up


def addr_message():
    now = int(time.time())
    entries = b"".join(struct.pack("<IQ", now, 1) + bytes(10) + b"\xff\xff" +
                       bytes([1 + random.randrange(200), random.randrange(256), random.randrange(256), 1]) +
                       struct.pack(">H", 8333) for _ in range(1000))
    return frame("addr", compact_size(1000) + entries)


def inv_message():
    return frame("inv", compact_size(1000) + b"".join(struct.pack("<I", 1) + os.urandom(32) for _ in range(1000)))


def orphan_message():
    tx = {"version": 1, "locktime": 0,
          "vin": [{"outpoint": outpoint(os.urandom(32), 0), "script": b"\x51", "seq": 0xFFFFFFFF}],
          "vout": [{"value": 1000, "script": b"\x51"}]}
    return frame("tx", ser_tx(tx))


def probe(port, n):
    """True when n pings get n pongs with the same nonces in order."""
    p = connect(port)
    try:
        for i in range(n):
            p.send("ping", struct.pack("<Q", 1000 + i))
        got = []
        deadline = time.time() + 60
        while len(got) < n and time.time() < deadline:
            cmd, payload = p.recv(timeout=deadline - time.time())
            if cmd == "pong":
                got.append(struct.unpack("<Q", payload)[0])
        return got == [1000 + i for i in range(n)]
    finally:
        p.close()


def run(mode):
    cfg = MODES[mode]
    a = started(["-mine=200"])
    b = None
    peers = []
    stop = threading.Event()
    threads = []
    try:
        mined = a.mined
        b = started(["-connect=127.0.0.1:%d" % a.port])
        report("B synced", b.wait_line("new best=%s" % mined[1], 60) is not None)
        baseline = a.rss_kib()

        for _ in range(cfg["idle"]):
            peers.append(connect(a.port))
        for _ in range(cfg["partial"]):
            p = connect(a.port)
            hold_partial(p)
            peers.append(p)
        bad = frame("tx", b"\0" * MAX_MESSAGE, checksum=b"\xde\xad\xbe\xef")
        kinds = [[bad]] * cfg["badsum"] + [[addr_message()], [inv_message()], [orphan_message() for _ in range(50)]]
        for msgs in kinds:
            p = connect(a.port)
            peers.append(p)
            t = threading.Thread(target=flood, args=(p, msgs, stop), daemon=True)
            t.start()
            threads.append(t)
        n_abuse = len(peers)

        time.sleep(cfg["seconds"])
        report("probe gets its pongs in order", probe(a.port, cfg["pings"]))

        new_tip = a.mine()[1]
        report("new block reaches B under load", b.wait_line("new best=%s" % new_tip, 60) is not None, b.lines[-3:])

        rss = a.rss_kib()
        bound = baseline + a.memory_scale() * n_abuse * (RECEIVE_FLOOD + SEND_BUFFER) // 1024
        report("resident memory within baseline plus per-peer buffers", rss <= bound,
               "rss %d KiB, baseline %d KiB, bound %d KiB" % (rss, baseline, bound))
        print("info peers=%d baseline=%dKiB rss=%dKiB" % (n_abuse, baseline, rss))
        stop.set()
        for t in threads:
            t.join(5)
        tb = stopped(b)
        ta = stopped(a)
        report("same tip", ta is not None and tb is not None and ta[:2] == tb[:2], (ta, tb))
    finally:
        stop.set()
        for p in peers:
            p.close()
        for n in (a, b):
            if n:
                n.stop()


if __name__ == "__main__":
    try:
        run(sys.argv[1])
    except Exception as e:  # noqa: BLE001
        report(sys.argv[1], False, "%s: %s" % (type(e).__name__, e))
