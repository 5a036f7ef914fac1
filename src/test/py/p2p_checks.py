"""Drives a node (the start-up harness) over loopback with peers written
from the byte layouts. Usage: p2p_checks.py <check> <inittest program>. Prints one
"ok <name>" or "fail <name>: <why>" line per case and exits 0; the C++ test
that runs it fails on any "fail" line."""
import os
import resource
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from p2p_peer import (MAGIC, NODE_BLOOM, NODE_NETWORK, Closed, Node, Peer, frame, free_port,  # noqa: E402
                      parse_version, reject_payload_parse, version_payload)
from vtlib import dsha256  # noqa: E402

PROGRAM = sys.argv[2]


def report(name, ok, why=""):
    print(("ok %s" % name) if ok else ("fail %s: %s" % (name, why)))
    sys.stdout.flush()


def started(args=(), **kw):
    port = free_port()
    node = Node(PROGRAM, port, args, **kw)
    if not node.wait_ready():
        raise RuntimeError("node did not start: %r" % node.lines[-5:])
    return node


def check_handshake():
    node = started()
    try:
        p = Peer(node.port)
        before = time.time()
        p.send("version", version_payload())
        # An inbound peer gets our version in reply to its own, then verack.
        raw_version = p.recv_raw_message()
        raw_verack = p.recv_raw_message()
        after = time.time()

        report("verack bytes", raw_verack == MAGIC + b"verack" + bytes(6) + bytes(4) + dsha256(b"")[:4]
               and raw_verack.hex() == "aabbbcdd76657261636b000000000000000000005df6e0e2", raw_verack.hex())

        cmd = raw_version[4:16].rstrip(b"\0")
        v = parse_version(raw_version[24:])
        ua = v["user_agent"].decode()
        rows = [
            ("command", cmd == b"version", cmd),
            ("protocol version", v["version"] == 70015, v["version"]),
            ("services", v["services"] == NODE_NETWORK | NODE_BLOOM, v["services"]),
            ("time", int(before) - 2 <= v["time"] <= int(after) + 2, v["time"]),
            # Loopback is not routable: the receiver is the zero address with
            # the services we know of the peer (none yet).
            ("receiver address", v["addr_recv"] == bytes(26), v["addr_recv"].hex()),
            ("sender address", v["addr_from"] == struct.pack("<Q", 5) + bytes(18), v["addr_from"].hex()),
            ("nonce", v["nonce"] != 0, v["nonce"]),
            ("user agent", ua.startswith("/VestralonCore:") and ua.endswith("/"), ua),
            ("starting height", v["height"] == 0, v["height"]),
            ("relay", v["relay"] == 1, v["relay"]),
            ("length", v["rest"] == 0 and len(raw_version) - 24 == 85 + 1 + len(ua), len(raw_version)),
        ]
        for name, ok, got in rows:
            report("version field " + name, ok, got)

        p.send("verack")
        after_verack = [p.recv() for _ in range(3)]
        cmds = [c for c, _ in after_verack]
        report("order after verack", cmds == ["sendheaders", "sendcmpct", "ping"], cmds)
        report("sendheaders payload", after_verack[0][1] == b"", after_verack[0][1].hex())
        # We offer no witness service: only the version-1 offer, low-bandwidth.
        report("sendcmpct payload", after_verack[1][1] == b"\x00" + struct.pack("<Q", 1), after_verack[1][1].hex())
        nonce = after_verack[2][1]
        report("ping payload", len(nonce) == 8 and nonce != bytes(8), nonce.hex())

        # Answering the ping is accepted silently; our own ping is answered.
        p.send("pong", nonce)
        p.send("ping", struct.pack("<Q", 0xDEADBEEF))
        cmd, payload = p.recv()
        # The node starts header sync with its first peer and sends its fee
        # filter.
        while cmd in ("getheaders", "feefilter"):
            cmd, payload = p.recv()
        report("pong echo", (cmd, payload) == ("pong", struct.pack("<Q", 0xDEADBEEF)), (cmd, payload.hex()))
        mark = node.mark()
        p.send("pong", nonce)
        report("unsolicited pong logged", node.wait_line("Unsolicited pong without ping", 5, mark) is not None, "")
        p.close()
    finally:
        node.stop()


def check_edges():
    node = started()
    try:
        # (name, messages to send, expected reject or None, closed afterwards,
        #  log text, whether a normal version is then accepted)
        cases = [
            ("obsolete version", [("version", version_payload(version=70001))],
             (b"version", 0x11, b"Version must be 70002 or greater"), True,
             "using obsolete version 70001; disconnecting", False),
            ("duplicate version", [("version", version_payload()), ("version", version_payload())],
             (b"version", 0x12, b"Duplicate version message"), False, "(0 -> 1)", False),
            ("user agent 257 bytes", [("version", version_payload(user_agent=b"u" * 257))],
             (b"version", 0x01, b"error parsing message"), False, "String length limit exceeded", True),
            ("user agent 256 bytes", [("version", version_payload(user_agent=b"u" * 256))],
             None, False, "receive version message: " + "u" * 256, False),
            ("first four fields only", [("version", version_payload(fields=4))],
             None, False, "version 70015, blocks=-1, us=[::]:0", False),
            ("ping before version", [("ping", struct.pack("<Q", 1))],
             None, False, "ProcessMessages(ping, 8 bytes) FAILED", True),
        ]
        for name, msgs, reject, closed, logtext, then_version in cases:
            mark = node.mark()
            p = Peer(node.port)
            for cmd, payload in msgs:
                p.send(cmd, payload)
            problems = []
            if reject is not None:
                try:
                    got = p.recv_until("reject", 5)
                    rcmd, rcode, rreason, rest = reject_payload_parse(got[-1][1])
                    if (rcmd, rcode, rreason) != reject or rest:
                        problems.append("reject %r" % ((rcmd, rcode, rreason, rest),))
                except (Closed, socket.timeout) as e:
                    problems.append("no reject (%s)" % e)
            if closed and not p.expect_closed(5):
                problems.append("not disconnected")
            if node.wait_line(logtext, 5, mark) is None:
                problems.append("no log line %r" % logtext)
            if name == "ping before version" and node.wait_line("(0 -> 1)", 5, mark) is None:
                problems.append("no score of one")
            if then_version:
                # Nothing of the failed message stuck: the handshake still works.
                try:
                    got = p.handshake()
                    if [c for c, _ in got] != ["version", "verack"]:
                        problems.append("then: %r" % [c for c, _ in got])
                except (Closed, socket.timeout) as e:
                    problems.append("handshake after: %s" % e)
            elif reject is None and not closed:
                try:
                    got = [c for c, _ in p.recv_until("verack", 5)]
                    if got != ["version", "verack"]:
                        problems.append("replies %r" % got)
                except (Closed, socket.timeout) as e:
                    problems.append("no handshake (%s)" % e)
            report("edge " + name, not problems, "; ".join(problems))
            p.close()
    finally:
        node.stop()


def check_local_ban():
    node = started(["-banscore=2"])
    try:
        mark = node.mark()
        p = Peer(node.port)
        p.send("ping", struct.pack("<Q", 1))
        p.send("verack")
        closed = p.expect_closed(5)
        report("local peer over the threshold is disconnected", closed, "still connected")
        report("threshold line", node.wait_line("(1 -> 2) BAN THRESHOLD EXCEEDED", 5, mark) is not None, "")
        line = node.wait_line("Warning: not banning local peer 127.0.0.1:", 5, mark)
        report("not banning local peer line", line is not None and line.endswith("!"), line)
        # Not banned: the same address connects again at once.
        q = Peer(node.port)
        got = [c for c, _ in q.handshake()]
        report("local peer may reconnect", got == ["version", "verack"], got)
        q.close()
    finally:
        node.stop()


def check_limits():
    # 12 - (8 outbound + 1 feeler) = 3 inbound slots; with so few candidates
    # every one is protected, so a fourth is dropped.
    node = started(["-maxconnections=12"])
    try:
        peers = [Peer(node.port) for _ in range(3)]
        ok = all([c for c, _ in p.handshake()] == ["version", "verack"] for p in peers)
        report("three inbound peers admitted", ok, "")
        mark = node.mark()
        extra = Peer(node.port)
        report("fourth dropped when none can be evicted", extra.expect_closed(5), "fourth stayed")
        report("full line", node.wait_line("failed to find an eviction candidate - connection dropped (full)", 5,
                                           mark) is not None, "")
        for p in peers + [extra]:
            p.close()
    finally:
        node.stop()

    # 30 - 9 = 21 inbound slots: 20 candidates are protected, the 21st can go.
    node = started(["-maxconnections=30"])
    try:
        peers = [Peer(node.port) for _ in range(21)]
        for p in peers:
            p.handshake()
        time.sleep(0.3)
        newcomer = Peer(node.port)
        got = [c for c, _ in newcomer.handshake()]
        report("22nd inbound admitted by eviction", got == ["version", "verack"], got)
        closed = []
        deadline = time.time() + 5
        while time.time() < deadline and not closed:
            for i, p in enumerate(peers):
                p.sock.settimeout(0.01)
                try:
                    data = p.sock.recv(65536)
                    if not data:
                        closed.append(i)
                except (socket.timeout, BlockingIOError):
                    pass
                except ConnectionResetError:
                    closed.append(i)
        report("exactly one older inbound peer evicted", len(closed) == 1, closed)
        for p in peers + [newcomer]:
            p.close()
    finally:
        node.stop()


def check_bind_busy():
    port = free_port()
    holder = socket.socket()
    holder.bind(("127.0.0.1", port))
    holder.listen(1)
    try:
        node = Node(PROGRAM, port)
        # The start-up error box, as the harness prints it.
        line = node.wait_line("text=Unable to bind to", 20)
        try:
            node.proc.wait(30)
        except subprocess.TimeoutExpired:
            pass
        code = node.stop()
        want = ("Unable to bind to 127.0.0.1:%d on this computer. "
                "Vestralon Core is probably already running." % port)
        got = line.split(" text=", 1)[1] if line else line
        report("address in use text", got == want, line)
        report("exit status 1", code == 1, code)
    finally:
        holder.close()


def check_many_fds():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = 4096
    if hard != resource.RLIM_INFINITY and hard < want:
        report("descriptors above 1100", False, "hard limit %d" % hard)
        return
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, want), hard))
    held = [os.open("/dev/null", os.O_RDONLY) for _ in range(1150)]
    try:
        node = started(pass_fds=held)
        try:
            peers = [Peer(node.port) for _ in range(3)]
            ok = True
            for i, p in enumerate(peers):
                ok &= [c for c, _ in p.handshake()] == ["version", "verack"]
                p.send("ping", struct.pack("<Q", 1000 + i))
            for i, p in enumerate(peers):
                got = p.recv_until("pong")
                ok &= got[-1][1] == struct.pack("<Q", 1000 + i)
            fds = os.listdir("/proc/%d/fd" % node.proc.pid)
            sockets = [int(fd) for fd in fds if os.readlink("/proc/%d/fd/%s" % (node.proc.pid, fd)).startswith("socket:")]
            report("node holds more than 1100 descriptors", len(fds) > 1100, len(fds))
            report("peer sockets numbered above 1024", sockets and min(sockets) > 1024, sockets)
            report("peers served past descriptor 1024", ok, "")
            for p in peers:
                p.close()
        finally:
            node.stop()
    finally:
        for fd in held:
            os.close(fd)
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))


def check_flood():
    # Small buffers reach the pause limits quickly.
    node = started(["-maxreceivebuffer=200", "-maxsendbuffer=50"])
    try:
        ping = frame("ping", struct.pack("<Q", 7))
        chunk = ping * 4096
        flooders = [Peer(node.port) for _ in range(10)]
        for p in flooders:
            p.handshake()
        rss0 = node.rss_kib()
        stop = threading.Event()

        def flood(p):
            # Never reads: the node's pongs pile up until it stops reading us.
            p.sock.setblocking(False)
            while not stop.is_set():
                try:
                    p.sock.send(chunk)
                except BlockingIOError:
                    time.sleep(0.01)
                except OSError:
                    return

        threads = [threading.Thread(target=flood, args=(p,), daemon=True) for p in flooders]
        for t in threads:
            t.start()
        time.sleep(3)
        rss1 = node.rss_kib()

        # A well-behaved peer is still served, in order.
        good = Peer(node.port)
        good.handshake()
        count = 300
        for i in range(count):
            good.send("ping", struct.pack("<Q", i + 1))
        pongs = []
        deadline = time.time() + 20
        while len(pongs) < count and time.time() < deadline:
            cmd, payload = good.recv(max(0.01, deadline - time.time()))
            if cmd == "pong":
                pongs.append(struct.unpack("<Q", payload)[0])
        report("eleventh peer gets every pong in order", pongs == list(range(1, count + 1)),
               "%d pongs" % len(pongs))
        time.sleep(3)
        rss2 = node.rss_kib()
        # Each flooder may hold its receive and send limits (200 + 50 kB)
        # plus the bookkeeping of the messages in them and the kernel's
        # buffers; without the pause flags the first seconds alone take
        # hundreds of megabytes.
        scale = node.memory_scale()
        report("memory bounded while flooded", rss1 - rss0 < 64 * 1024 * scale, "%d -> %d KiB" % (rss0, rss1))
        report("memory flat while flooded", rss2 - rss1 < 16 * 1024 * scale, "%d -> %d KiB" % (rss1, rss2))
        print("# rss %d -> %d -> %d KiB" % (rss0, rss1, rss2))
        stop.set()
        for t in threads:
            t.join(2)

        # A peer that resets while the node writes to it: the node goes on.
        r = Peer(node.port)
        r.handshake()
        r.send_raw(ping * 20000)
        time.sleep(0.2)
        r.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        r.close()
        for p in flooders:
            p.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            p.close()
        time.sleep(0.5)
        after = Peer(node.port)
        got = [c for c, _ in after.handshake()]
        report("node survives peers that reset while it sends", node.running() and got == ["version", "verack"], got)
        after.close()
        good.close()
    finally:
        node.stop()


def check_timeouts():
    # The time-outs run on the system clock, which no option moves.
    node = started()
    try:
        mark = node.mark()
        silent = Peer(node.port, timeout=90)
        half = Peer(node.port, timeout=90)
        half.send("version", version_payload())
        half.recv_until("verack")
        t0 = time.time()
        a = silent.expect_closed(75)
        b = half.expect_closed(75)
        took = time.time() - t0
        report("silent peer dropped", a and node.wait_line("socket no message in first 60 seconds, 0 0 from", 5, mark)
               is not None, "")
        report("unfinished handshake dropped", b and node.wait_line("version handshake timeout from", 5, mark)
               is not None, "")
        report("after about a minute", 55 < took < 75, took)
    finally:
        node.stop()


CHECKS = {
    "handshake": check_handshake,
    "edges": check_edges,
    "local_ban": check_local_ban,
    "limits": check_limits,
    "bind_busy": check_bind_busy,
    "many_fds": check_many_fds,
    "flood": check_flood,
    "timeouts": check_timeouts,
}

if __name__ == "__main__":
    try:
        CHECKS[sys.argv[1]]()
    except Exception as e:  # a crash of the check is a failure, not a pass
        report(sys.argv[1], False, "%s: %s" % (type(e).__name__, e))
