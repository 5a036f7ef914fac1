"""Chain synchronisation and data serving between nodes (the start-up
harness) and Python peers over loopback. Usage: p2p_sync_checks.py <check>
<inittest program>.
Prints one "ok <name>" or "fail <name>: <why>" line per case.

The Python side builds its regression-test blocks from the layouts alone:
a coinbase starting with the height, the merkle root by double SHA-256, and
the scrypt proof of work (N=1024, r=1, p=1, the header as password and
salt) ground until it meets the compact target 0x207fffff.

With VESTRALON_TEST_SHORT=1 in the environment (as contrib/test.sh sets it)
the chains of the sync checks are shorter, still past one headers batch
and the download window, with the kill still half way; contrib/p2p_full.sh
runs the full lengths."""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from p2p_peer import Node, Peer, free_port, serve_chain  # noqa: E402
from vtlib import Reader, compact_size, compact_to_target, dsha256, outpoint, push, scriptnum_encode, ser_tx  # noqa: E402

PROGRAM = sys.argv[2]
HERE = os.path.dirname(os.path.abspath(__file__))
GENESIS = bytes.fromhex("9b4538c5848d940b8104edf41d4842bcb22a3ec8e09290bd03ab6ed08c5346a9")[::-1]
GENESIS_TIME = 1705940498
BITS = 0x207FFFFF
MSG_TX, MSG_BLOCK = 1, 2
COIN = 100000000
SHORT = os.environ.get("VESTRALON_TEST_SHORT") == "1"
# Chain lengths of sync2 (more than one batch of 2,000 headers and than the
# download window of 1,024 blocks) and of sync3, and the height of the kill.
SYNC2_BLOCKS = 2200 if SHORT else 3000
SYNC3_BLOCKS, SYNC3_KILL_AT = (2200, 700) if SHORT else (5000, 1500)


def report(name, ok, why=""):
    print(("ok %s" % name) if ok else ("fail %s: %s" % (name, why)))
    sys.stdout.flush()


def started(args=(), timeout=120):
    """A running node; with -mine=<n> its (height, tip, coins digest) after
    mining is node.mined."""
    node = Node(PROGRAM, free_port(), args)
    if not node.wait_ready(timeout):
        raise RuntimeError("node did not start: %r" % node.lines[-5:])
    return node


def stopped(node):
    """Stops the node; its last (height, tip id, coins digest)."""
    node.stop()
    return node.final_tip


def show(h):
    return h[::-1].hex()


# --- blocks built in Python ---

def subsidy(height):
    if height == 1:
        base = 2250000 * COIN
    else:
        base = 23 * COIN
    return base >> (height // 150)


def height_script(h):
    # The form of a pushed number: OP_1 .. OP_16 for small ones.
    if 1 <= h <= 16:
        return bytes([0x50 + h])
    return push(scriptnum_encode(h))


def coinbase(height):
    return {"version": 1, "locktime": 0,
            "vin": [{"outpoint": outpoint(b"\x00" * 32, 0xFFFFFFFF), "script": height_script(height) + push(b"py"),
                     "seq": 0xFFFFFFFF}],
            "vout": [{"value": subsidy(height), "script": b"\x51"}]}  # OP_TRUE


def merkle_root(txids):
    level = list(txids)
    while len(level) > 1:
        if len(level) % 2:
            level.append(level[-1])
        level = [dsha256(level[i] + level[i + 1]) for i in range(0, len(level), 2)]
    return level[0]


def solve(prev, root, ntime):
    target = compact_to_target(BITS)[0]
    nonce = 0
    while True:
        header = struct.pack("<i", 0x20000000) + prev + root + struct.pack("<III", ntime, BITS, nonce)
        if int.from_bytes(hashlib.scrypt(header, salt=header, n=1024, r=1, p=1, dklen=32), "little") <= target:
            return header
        nonce += 1


def mine_chain(n):
    """n blocks on the genesis block, timed one second apart up to now:
    [(header, block bytes, [tx dicts])]."""
    chain = []
    prev = GENESIS
    start = int(time.time()) - n
    for height in range(1, n + 1):
        txs = [coinbase(height)]
        raw = [ser_tx(t) for t in txs]
        header = solve(prev, merkle_root([dsha256(r) for r in raw]), start + height)
        chain.append((header, header + compact_size(len(raw)) + b"".join(raw), txs))
        prev = dsha256(header)
    return chain


def locator_payload(hashes, stop=b"\x00" * 32):
    return struct.pack("<i", 70015) + compact_size(len(hashes)) + b"".join(hashes) + stop


def inv_payload(items):
    return compact_size(len(items)) + b"".join(struct.pack("<I", t) + h for t, h in items)


def parse_inv(payload):
    r = Reader(payload)
    return [(r.u32(), r.take(32)) for _ in range(r.compact())]


def parse_headers(payload):
    """(entries, entry sizes): each entry an 80-byte header and its count."""
    r = Reader(payload)
    out, sizes = [], []
    for _ in range(r.compact()):
        start = r.p
        header = r.take(80)
        r.compact()
        out.append(header)
        sizes.append(r.p - start)
    return out, sizes


def recv_command(peer, command, timeout=20):
    deadline = time.time() + timeout
    while True:
        cmd, payload = peer.recv(max(0.01, deadline - time.time()))
        if cmd == command:
            return payload
        if cmd == "ping":
            peer.send("pong", payload)


# --- checks ---

def window_violations(node):
    """Blocks requested more than the download window above the tip the
    node had at that moment (from its log, in order)."""
    tip = 0
    bad = []
    for line in list(node.lines):
        if line is None:
            break
        m = re.search(r"new best=\w+ height=(\d+)", line)
        if m:
            tip = int(m.group(1))
            continue
        m = re.search(r"Requesting block \w+ \((\d+)\) peer=", line)
        if m and int(m.group(1)) > tip + 1024 + 1:
            bad.append((int(m.group(1)), tip))
    return bad


def check_sync2():
    a = started(["-mine=%d" % SYNC2_BLOCKS])
    b = None
    try:
        mined = a.mined
        b = started(["-connect=127.0.0.1:%d" % a.port])
        synced = b.wait_line("new best=%s" % mined[1], 180)
        report("B reaches A's tip", synced is not None, b.lines[-3:])
        report("headers in batches of 2000", b.wait_line("more getheaders (2000) to end", 1) is not None)
        bad = window_violations(b)
        report("requests inside the download window", not bad, bad[:3])
        tb = stopped(b)
        ta = stopped(a)
        report("same tip and coins", tb is not None and ta is not None and tb == ta == mined, (ta, tb, mined))
    finally:
        for n in (a, b):
            if n:
                n.stop()


def check_sync3():
    a = started(["-mine=%d" % SYNC3_BLOCKS])
    b = c = None
    try:
        mined = a.mined
        c = started(["-connect=127.0.0.1:%d" % a.port])
        report("C syncs from A", c.wait_line("new best=%s" % mined[1], 240) is not None, c.lines[-3:])
        b = started(["-connect=127.0.0.1:%d" % a.port, "-connect=127.0.0.1:%d" % c.port])
        mid = b.wait_line("height=%d " % SYNC3_KILL_AT, 180)
        report("B half way", mid is not None, b.lines[-3:])
        # Killed, not stopped: A's requests simply stop being answered.
        a.proc.kill()
        a.proc.wait()
        synced = b.wait_line("new best=%s" % mined[1], 240)
        report("B finishes from C after A is killed", synced is not None, b.lines[-3:])
        tb = stopped(b)
        tc = stopped(c)
        report("B's coins equal A's", tb == mined and tc == mined, (mined, tb, tc))
    finally:
        for n in (a, b, c):
            if n:
                n.stop()
        if a and a.datadir:
            shutil.rmtree(a.datadir, ignore_errors=True)


def block_file_ids(datadir):
    """Block ids (stored order) of blk00000.dat, read by the independent
    block-file reader."""
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "blockfile_reader.py"), "aabbbcdd",
                          os.path.join(datadir, "regtest", "blocks", "blk00000.dat")],
                         capture_output=True, text=True, check=True).stdout
    return [line.split()[3] for line in out.splitlines() if line.startswith("blk ")]


def check_python_chain():
    chain = mine_chain(120)
    node = started()
    try:
        p = Peer(node.port)
        p.handshake(height=len(chain))
        tip = show(dsha256(chain[-1][0]))
        asked = serve_chain(p, chain, lambda: node.wait_line("new best=%s" % tip, 0.01) is not None)
        report("node takes the Python chain", node.wait_line("new best=%s height=%d" % (tip, len(chain)), 5) is not None,
               node.lines[-3:])
        report("every block asked for once", sorted(asked) == list(range(1, len(chain) + 1)), asked[:20])
        p.close()
        # Read while the node runs: its data directory goes with it.
        ids = block_file_ids(node.datadir)
        t = stopped(node)
        report("tip line", t is not None and t[0] == len(chain) and t[1] == tip, t)
        want = [show(GENESIS)] + [show(dsha256(h)) for h, _, _ in chain]
        report("block files hold the Python chain", sorted(ids) == sorted(want) and ids[0] == show(GENESIS),
               (len(ids), len(want)))
    finally:
        node.stop()


def check_serving():
    node = started(["-mine=2600"])
    try:
        mined = node.mined
        p = Peer(node.port)
        p.handshake(height=0)

        # getheaders from the genesis block: 2000 entries of 81 bytes, then
        # the remaining 600 from the last one.
        p.send("getheaders", locator_payload([GENESIS]))
        headers, sizes = parse_headers(recv_command(p, "headers"))
        report("getheaders batch", len(headers) == 2000 and set(sizes) == {81}, (len(headers), set(sizes)))
        prev = GENESIS
        chained = True
        for h in headers:
            chained = chained and h[4:36] == prev
            prev = dsha256(h)
        report("headers chain from genesis", chained)
        p.send("getheaders", locator_payload([prev]))
        rest, _ = parse_headers(recv_command(p, "headers"))
        report("getheaders continuation", len(rest) == 600 and show(dsha256(rest[-1])) == mined[1], len(rest))

        # getblocks: 500 announcements, and the 500th block brings our tip.
        p.send("getblocks", locator_payload([GENESIS]))
        inv = parse_inv(recv_command(p, "inv"))
        report("getblocks announces 500", len(inv) == 500 and all(t == MSG_BLOCK for t, _ in inv)
               and inv[0][1] == dsha256(headers[0]) and inv[-1][1] == dsha256(headers[499]), len(inv))
        p.send("getdata", inv_payload([inv[-1]]))
        block = recv_command(p, "block")
        report("block 500 served", dsha256(block[:80]) == inv[-1][1])
        cont = parse_inv(recv_command(p, "inv"))
        report("continuation inv names the tip", cont == [(MSG_BLOCK, bytes.fromhex(mined[1])[::-1])], cont)

        # Several blocks in one getdata come back in order, one per pass.
        want = [dsha256(h) for h in headers[10:13]]
        p.send("getdata", inv_payload([(MSG_BLOCK, h) for h in want]))
        got = [dsha256(recv_command(p, "block")[:80]) for _ in want]
        report("three blocks in order", got == want)

        # A transaction we do not have, and an unknown block: notfound for
        # the first only.
        unknown_tx = b"\x11" * 32
        p.send("getdata", inv_payload([(MSG_BLOCK, b"\x22" * 32), (MSG_TX, unknown_tx)]))
        nf = parse_inv(recv_command(p, "notfound"))
        report("notfound for the transaction only", nf == [(MSG_TX, unknown_tx)], nf)

        # An announced unknown block is answered with getheaders, not getdata.
        p.send("inv", inv_payload([(MSG_BLOCK, b"\x33" * 32)]))
        cmd = None
        deadline = time.time() + 10
        while time.time() < deadline:
            cmd, payload = p.recv(10)
            if cmd in ("getheaders", "getdata"):
                break
        report("unknown block inv asks for headers", cmd == "getheaders" and payload.endswith(b"\x33" * 32), cmd)
        p.close()
    finally:
        node.stop()


def check_ibd_getheaders():
    # A node of the genesis block alone is in initial download: an ordinary
    # peer's getheaders goes unanswered.
    node = started()
    try:
        p = Peer(node.port)
        p.handshake()
        mark = node.mark()
        p.send("getheaders", locator_payload([GENESIS]))
        line = node.wait_line("Ignoring getheaders from peer=", 10, mark)
        report("ignored in initial download", line is not None)
        p.send("ping", b"\x01" * 8)
        got = []
        deadline = time.time() + 5
        while time.time() < deadline:
            cmd, payload = p.recv(5)
            got.append(cmd)
            if cmd == "pong" and payload == b"\x01" * 8:
                break
        report("no headers before the pong", "headers" not in got, got)
    finally:
        node.stop()


def check_addr():
    node = started()
    try:
        p = Peer(node.port)
        p.handshake()
        now = int(time.time())

        def addr_entry(i):
            return struct.pack("<IQ", now, 1) + bytes(10) + b"\xff\xff" + bytes([1, 2, i // 256, i % 256]) + \
                struct.pack(">H", 45156)

        mark = node.mark()
        p.send("addr", compact_size(1001) + b"".join(addr_entry(i) for i in range(1001)))
        report("1001 addresses score 20", node.wait_line("(0 -> 20)", 10, mark) is not None)
        report("1001 addresses fail", node.wait_line("message addr size() = 1001", 1, mark) is not None)

        mark = node.mark()
        p.send("getaddr")
        p.send("getaddr")
        report("second getaddr ignored", node.wait_line("Ignoring repeated \"getaddr\"", 10, mark) is not None)
        p.close()
    finally:
        node.stop()


def check_live_relay():
    a = started(["-mine=200", "-debug=mempool"])
    b = None
    try:
        mined = a.mined
        b = started(["-connect=127.0.0.1:%d" % a.port, "-debug=mempool"])
        report("B synced", b.wait_line("new best=%s" % mined[1], 60) is not None)

        # A new block on A reaches B by announcement (headers: B asked for
        # them with sendheaders).
        mark_a = a.mark()
        new_tip = a.mine()[1]
        report("new block reaches B", b.wait_line("new best=%s" % new_tip, 30) is not None, b.lines[-3:])
        # By headers, or (once B took a block from A alone and made A a
        # high-bandwidth source) by the compact block pushed early.
        report("announced by headers", a.wait_line("sending header %s" % new_tip, 5, mark_a) is not None or
               a.wait_line("sending header-and-ids %s" % new_tip, 1, mark_a) is not None)

        # A transaction given to A reaches B's pool.
        txid = a.tx()
        report("A takes the transaction", len(txid) == 64, txid)
        got = b.wait_line("accepted %s" % txid, 60)
        report("transaction reaches B's pool", got is not None and "AcceptToMemoryPool: peer=" in got, b.lines[-3:])
        tb = stopped(b)
        ta = stopped(a)
        report("same tip", ta is not None and tb is not None and ta[:2] == tb[:2], (ta, tb))
    finally:
        for n in (a, b):
            if n:
                n.stop()


def bloom_filter(keys, nbytes=64, nhash=5, tweak=7, flags=0):
    """The "filterload" payload of a filter holding keys (murmur3 as in the
    filter's layout: function i seeded i * 0xFBA4C795 + tweak)."""
    from hash_oracle import murmur3_32
    field = bytearray(nbytes)
    for k in keys:
        for i in range(nhash):
            bit = murmur3_32(k, (i * 0xFBA4C795 + tweak) & 0xFFFFFFFF) % (8 * nbytes)
            field[bit // 8] |= 1 << (bit % 8)
    return compact_size(nbytes) + bytes(field) + struct.pack("<IIB", nhash, tweak, flags)


def check_merkleblock():
    node = started(["-mine=30"])
    try:
        mined = node.mined
        tip = bytes.fromhex(mined[1])[::-1]
        p = Peer(node.port)
        p.handshake(height=30)
        p.send("getdata", inv_payload([(MSG_BLOCK, tip)]))
        block = recv_command(p, "block")
        r = Reader(block)
        header = r.take(80)
        txs = [read_tx_raw(r) for _ in range(r.compact())]
        txid = dsha256(txs[0])
        p.send("filterload", bloom_filter([txid]))
        p.send("getdata", inv_payload([(3, tip)]))  # filtered block
        mb = recv_command(p, "merkleblock")
        report("merkle block header", mb[:80] == header)
        out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "pmt_verify.py")],
                             input="%s %s\n" % (header[36:68].hex(), mb[80:].hex()),
                             capture_output=True, text=True).stdout.split()
        report("independent verifier accepts it", out[:1] == ["ok"] and txid.hex() in out[2].split(","), out)
        follow = recv_command(p, "tx")
        report("matched transaction follows", dsha256(follow) == txid)
        p.close()
    finally:
        node.stop()


def read_tx_raw(r):
    """One transaction's bytes (no witness form in these blocks)."""
    start = r.p
    r.i32()
    for _ in range(r.compact()):
        r.take(36)
        r.blob()
        r.u32()
    for _ in range(r.compact()):
        r.take(8)
        r.blob()
    r.u32()
    return r.b[start:r.p]


CHECKS = {
    "live_relay": check_live_relay,
    "merkleblock": check_merkleblock,
    "sync2": check_sync2,
    "sync3": check_sync3,
    "python_chain": check_python_chain,
    "serving": check_serving,
    "ibd_getheaders": check_ibd_getheaders,
    "addr": check_addr,
}

if __name__ == "__main__":
    try:
        CHECKS[sys.argv[1]]()
    except Exception as e:  # noqa: BLE001
        report(sys.argv[1], False, "%s: %s" % (type(e).__name__, e))
