#!/usr/bin/python3
"""Hostile local clients against a regression-test node of the headless
start-up harness, over loopback only (standard library alone).

  rpc_hostile.py fdflood HARNESS DIR
      the node under a descriptor limit of 1024 with a wallet; one client
      connects first and keeps its connection; then 1,100 idle connections
      stay open for a while. Prints "limit <n>" (the logged connection
      limit), "held <n>" (established RPC connections the node holds, the
      kept one included: what waits in the kernel's accept queue, or is
      still being set up after a refused SYN, is not the node's), "loggrowth
      <bytes>" and "cpu <seconds>" over "period <seconds>" of the flood,
      "walletcall <ok|error text>" (getnewaddress on the kept connection
      during the flood), "answer_ms <ms>" (a new client once the flood has
      gone) and "exit <code>".
  rpc_hostile.py badpass HARNESS DIR
      40 clients send wrong passwords for 5 seconds while one client calls
      getblockcount with the right one: "good_total", "good_200",
      "bad_total", "bad_401", "bad_min_ms" (quickest 401), "logged" (log
      lines of failed attempts).
  rpc_hostile.py slow HARNESS DIR
      -rpcservertimeout=5: 300 connections send a header line a second,
      5 send their head and then a body byte a second, one waits 4 s and
      then sends its head over 3 s and its body; a good client calls
      throughout. "head_closed_min/max" (seconds from the first byte),
      "head_open" (still open at the end), "body_closed_min/max" (seconds
      from the end of the head), "late_status", "good_total", "good_200".
  rpc_hostile.py cookie HARNESS DIR
      node A with cookie authentication; a second start on the same data
      directory is refused at the lock. "b_exit", "b_failed", "cookie_same",
      "cookie_works", "files_same" (every file but debug.log unchanged),
      "changed <name>" lines, "cookie_after_stop".
  rpc_hostile.py reindex-kill HARNESS DIR HEIGHT DELAYS
      a reference reindex (clean stop), then for each delay (comma
      separated seconds) a reindex killed with SIGKILL that long after
      "Reindexing finished" and a restart: "ref_hash", "height_<d>",
      "hash_<d> <same|differs>", "reindex_again_<d> <0|1>".
  rpc_hostile.py waitstop HARNESS DIR
      two waitfornewblock callers, then stop: "tip <hash> <height>",
      "waiter<i> <status> <result JSON>", "stop <status>", "exit <code>".
  rpc_hostile.py flood HARNESS DIR PEERS ROUNDS
      PEERS peers each send the header of a 3,900,000-byte message and all
      of it but 1,000 bytes, then leave; ROUNDS times. "base <kB>",
      "round<i> <peak kB> <after kB>" (after: once it is within 1.1 times
      the base, or 20 s after they left).
  rpc_hostile.py bench-load HARNESS DIR SECONDS
      getblockcount requests per second of one kept-alive client, alone
      ("idle_rps") and beside 40 bad-password and 300 slow clients
      ("loaded_rps").
"""
import base64
import http.client
import json
import os
import resource
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from p2p_peer import free_port, MAGIC  # noqa: E402
from vtlib import dsha256, follow_output  # noqa: E402

GOOD = base64.b64encode(b"u:p").decode()
BAD = base64.b64encode(b"u:wrong").decode()
BODY = json.dumps({"id": 1, "method": "getblockcount", "params": []})


def raise_own_limit(n):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    want = n if hard == resource.RLIM_INFINITY else min(n, hard)
    if soft < want:
        resource.setrlimit(resource.RLIMIT_NOFILE, (want, hard))


class Node:
    def __init__(self, harness, datadir, extra=(), nofile=None, auth=True):
        self.rpcport = free_port()
        self.port = free_port()
        self.datadir = datadir
        self.args = [harness, "-regtest", "-datadir=" + datadir, "-server", "-rpcport=%d" % self.rpcport,
                     "-port=%d" % self.port, "-bind=127.0.0.1", "-connect=0", "-discover=0", "-dnsseed=0",
                     "-logtimestamps=0", "-printtoconsole"] + (["-rpcuser=u", "-rpcpassword=p"] if auth else []) + list(extra)
        self.nofile = nofile
        self.lines = []
        self.cond = threading.Condition()
        self.proc = None

    def start(self, wait_ready=True, watch=None, on_watch=None):
        nofile = self.nofile

        def limit():
            if nofile:
                resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=limit)

        follow_output(self, watch, on_watch)
        return self.wait_line("READY ", 120) if wait_ready else True

    def wait_line(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        with self.cond:
            while time.monotonic() < deadline:
                if any(l is not None and l.startswith(text) if text == "READY " else l is not None and text in l
                       for l in self.lines):
                    return True
                if None in self.lines:
                    return False
                self.cond.wait(0.2)
        return False

    def count(self, text):
        with self.cond:
            return sum(1 for l in self.lines if l is not None and text in l)

    def first(self, text):
        with self.cond:
            for l in self.lines:
                if l is not None and text in l:
                    return l
        return None

    def rpc(self, method, *params, auth=GOOD, timeout=60):
        conn = http.client.HTTPConnection("127.0.0.1", self.rpcport, timeout=timeout)
        body = json.dumps({"id": 1, "method": method, "params": list(params)})
        conn.request("POST", "/", body=body, headers={"Authorization": "Basic " + auth})
        resp = conn.getresponse()
        data = resp.read()
        conn.close()
        reply = json.loads(data) if data else None
        if resp.status != 200:
            raise RuntimeError("%s: %d %s" % (method, resp.status, data))
        return reply["result"]

    def stop(self):
        try:
            self.rpc("stop")
        except Exception:
            self.proc.send_signal(signal.SIGTERM)
        return self.wait()

    def wait(self, timeout=120):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return -9

    def rss_kb(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def log_bytes(self):
        """Bytes the node has logged so far (its log goes to the console)."""
        with self.cond:
            return sum(len(l) + 1 for l in self.lines if l is not None)


def post_status(port, auth, timeout=30):
    """(status, milliseconds) of one call on a new connection."""
    t0 = time.monotonic()
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        conn.request("POST", "/", body=BODY, headers={"Authorization": "Basic " + auth})
        resp = conn.getresponse()
        resp.read()
        return resp.status, (time.monotonic() - t0) * 1000
    except Exception:
        return 0, (time.monotonic() - t0) * 1000
    finally:
        conn.close()


def held_connections(pid, port):
    """Socket inodes of the established TCP connections on local `port` that
    process `pid` has open (read from /proc: the node's side of the
    count)."""
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    held = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                next(f)
                for line in f:
                    fields = line.split()
                    local_port = int(fields[1].rsplit(":", 1)[1], 16)
                    if local_port == port and fields[3] == "01" and fields[9] in inodes:
                        held.add(fields[9])
        except OSError:
            pass
    return held


def kept_connections(pid, port):
    """The connections the node keeps: those held in each of several looks
    a quarter second apart. A connection over the limit is accepted and
    closed one turn of the event loop later; a single look can catch it in
    between (held, but never counted)."""
    kept = held_connections(pid, port)
    for _ in range(4):
        time.sleep(0.25)
        kept &= held_connections(pid, port)
    return len(kept)


def closed(sock):
    """True when the peer has closed the connection (non-blocking probe)."""
    try:
        data = sock.recv(65536, socket.MSG_DONTWAIT)
        return data == b""
    except BlockingIOError:
        return False
    except OSError:
        return True


def fdflood(harness, datadir):
    raise_own_limit(4096)
    node = Node(harness, datadir, nofile=1024)
    if not node.start():
        print("ready 0")
        return
    line = node.first("Using at most ") and node.first(" RPC connections")
    print("limit %s" % (line.split("Using at most ")[1].split(" ")[0] if line else "?"))
    kept = http.client.HTTPConnection("127.0.0.1", node.rpcport, timeout=30)
    kept.request("POST", "/", body=BODY, headers={"Authorization": "Basic " + GOOD})
    kept.getresponse().read()

    flood = []
    for _ in range(1100):
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect(("127.0.0.1", node.rpcport))
        except BlockingIOError:
            pass
        except OSError:
            s.close()
            continue
        flood.append(s)
    time.sleep(3)
    size0 = node.log_bytes()
    cpu0 = node.cpu_seconds()
    t0 = time.monotonic()
    try:
        kept.request("POST", "/", body=json.dumps({"id": 2, "method": "getnewaddress", "params": []}),
                     headers={"Authorization": "Basic " + GOOD})
        resp = kept.getresponse()
        data = resp.read()
        print("walletcall %s" % ("ok" if resp.status == 200 else "error %d %s" % (resp.status, data)))
    except Exception as e:
        print("walletcall error %s" % e)
    time.sleep(6)
    period = time.monotonic() - t0
    print("loggrowth %d" % (node.log_bytes() - size0))
    print("cpu %.2f" % (node.cpu_seconds() - cpu0))
    print("period %.1f" % period)
    print("held %d" % kept_connections(node.proc.pid, node.rpcport))
    for s in flood:
        s.close()
    kept.close()
    time.sleep(0.5)
    best = None
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        status, ms = post_status(node.rpcport, GOOD, timeout=5)
        if status == 200:
            best = ms
            break
        time.sleep(0.2)
    print("answer_ms %s" % ("%.0f" % best if best is not None else "none"))
    print("exit %d" % node.stop())


def badpass(harness, datadir):
    raise_own_limit(4096)
    node = Node(harness, datadir, ["-disablewallet"])
    if not node.start():
        print("ready 0")
        return
    stop_at = time.monotonic() + 5
    lock = threading.Lock()
    bad = {"total": 0, "401": 0, "min": 1e9}

    def bad_client():
        while time.monotonic() < stop_at:
            status, ms = post_status(node.rpcport, BAD)
            with lock:
                bad["total"] += 1
                if status == 401:
                    bad["401"] += 1
                    bad["min"] = min(bad["min"], ms)
    threads = [threading.Thread(target=bad_client) for _ in range(40)]
    for t in threads:
        t.start()
    time.sleep(0.5)
    good = []
    while time.monotonic() < stop_at:
        good.append(post_status(node.rpcport, GOOD)[0])
    for t in threads:
        t.join()
    print("good_total %d" % len(good))
    print("good_200 %d" % good.count(200))
    print("bad_total %d" % bad["total"])
    print("bad_401 %d" % bad["401"])
    print("bad_min_ms %.0f" % bad["min"])
    time.sleep(0.5)
    print("logged %d" % node.count("ThreadRPCServer incorrect password attempt from 127.0.0.1"))
    print("exit %d" % node.stop())


def slow(harness, datadir):
    raise_own_limit(4096)
    node = Node(harness, datadir, ["-disablewallet", "-rpcservertimeout=5"])
    if not node.start():
        print("ready 0")
        return
    t_start = time.monotonic()
    heads = []  # [socket, first byte time, closed time]
    for _ in range(300):
        s = socket.create_connection(("127.0.0.1", node.rpcport))
        s.sendall(b"POST / HTTP/1.1\r\n")
        heads.append([s, time.monotonic(), None])
    bodies = []  # [socket, end of head time, closed time]
    for _ in range(5):
        s = socket.create_connection(("127.0.0.1", node.rpcport))
        s.sendall(("POST / HTTP/1.1\r\nHost: x\r\nAuthorization: Basic %s\r\nContent-Length: 1000\r\n\r\n" % GOOD).encode())
        bodies.append([s, time.monotonic(), None])
    late = {"status": None}

    def late_client():
        s = socket.create_connection(("127.0.0.1", node.rpcport))
        time.sleep(4)
        lines = [b"POST / HTTP/1.1\r\n", b"Host: x\r\n", ("Authorization: Basic %s\r\n" % GOOD).encode(),
                 ("Content-Length: %d\r\n" % len(BODY)).encode()]
        for l in lines:
            s.sendall(l)
            time.sleep(1)
        s.sendall(b"\r\n" + BODY.encode())
        s.settimeout(10)
        try:
            data = s.recv(100)
            late["status"] = data.split(b" ")[1].decode() if data else "closed"
        except Exception as e:
            late["status"] = "error-%s" % e
        s.close()
    lt = threading.Thread(target=late_client)
    lt.start()
    good = []
    stop_good = threading.Event()

    def good_client():
        while not stop_good.is_set():
            good.append(post_status(node.rpcport, GOOD)[0])
            time.sleep(0.5)
    gt = threading.Thread(target=good_client)
    gt.start()
    n = 0
    while time.monotonic() - t_start < 16:
        time.sleep(0.25)
        n += 1
        now = time.monotonic()
        for h in heads + bodies:
            if h[2] is None and closed(h[0]):
                h[2] = now
        if n % 4 == 0:
            for h in heads:
                if h[2] is None:
                    try:
                        h[0].sendall(b"X-Slow: 1\r\n")
                    except OSError:
                        h[2] = now
            for b in bodies:
                if b[2] is None:
                    try:
                        b[0].sendall(b"x")
                    except OSError:
                        b[2] = now
    lt.join()
    stop_good.set()
    gt.join()
    hc = [h[2] - h[1] for h in heads if h[2] is not None]
    bc = [b[2] - b[1] for b in bodies if b[2] is not None]
    print("head_closed_min %.1f" % (min(hc) if hc else -1))
    print("head_closed_max %.1f" % (max(hc) if hc else -1))
    print("head_open %d" % sum(1 for h in heads if h[2] is None))
    print("body_closed_min %.1f" % (min(bc) if bc else -1))
    print("body_closed_max %.1f" % (max(bc) if bc else -1))
    print("body_open %d" % sum(1 for b in bodies if b[2] is None))
    print("late_status %s" % late["status"])
    print("good_total %d" % len(good))
    print("good_200 %d" % good.count(200))
    for h in heads + bodies:
        h[0].close()
    print("exit %d" % node.stop())


def snapshot(netdir):
    files = {}
    for root, _, names in os.walk(netdir):
        for name in names:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, netdir)
            if rel == "debug.log":
                continue
            st = os.lstat(path)
            files[rel] = (st.st_size, st.st_mtime_ns)
    return files


def cookie(harness, datadir):
    a = Node(harness, datadir, ["-disablewallet"], auth=False)
    if not a.start():
        print("ready 0")
        return
    netdir = os.path.join(datadir, "regtest")
    path = os.path.join(netdir, ".cookie")
    with open(path) as f:
        before = f.read()
    files = snapshot(netdir)
    b = Node(harness, datadir, ["-disablewallet"], auth=False)
    b.start(wait_ready=False)
    code = b.wait(60)
    print("b_exit %d" % code)
    print("b_failed %d" % (1 if b.count("FAILED") else 0))
    after = open(path).read() if os.path.exists(path) else ""
    print("cookie_same %d" % (1 if after == before else 0))
    try:
        a.rpc("getblockcount", auth=base64.b64encode(before.encode()).decode())
        print("cookie_works 1")
    except Exception as e:
        print("cookie_works 0 %s" % e)
    now = snapshot(netdir)
    changed = sorted(k for k in set(files) | set(now) if files.get(k) != now.get(k))
    for k in changed:
        print("changed %s" % k)
    print("files_same %d" % (0 if changed else 1))
    try:
        a.rpc("stop", auth=base64.b64encode(before.encode()).decode())
    except Exception:
        a.proc.send_signal(signal.SIGTERM)
    print("exit %d" % a.wait())
    print("cookie_after_stop %d" % (1 if os.path.exists(path) else 0))


def utxo_hash(node):
    return node.rpc("gettxoutsetinfo")["hash_serialized"]


def wait_height(node, height, timeout=120):
    deadline = time.monotonic() + timeout
    h = -1
    while time.monotonic() < deadline:
        try:
            h = node.rpc("getblockcount")
            if h >= height:
                break
        except Exception:
            pass
        time.sleep(0.2)
    return h


def reindex_kill(harness, datadir, height, delays):
    ref = Node(harness, datadir, ["-disablewallet", "-reindex"])
    if not ref.start():
        print("ready 0")
        return
    wait_height(ref, height)
    ref_hash = utxo_hash(ref)
    print("ref_hash %s" % ref_hash)
    ref.stop()
    for d in delays:
        killer = {}

        def on_finished(node, d=d):
            def kill():
                time.sleep(d)
                node.proc.send_signal(signal.SIGKILL)
            killer["t"] = threading.Thread(target=kill)
            killer["t"].start()
        node = Node(harness, datadir, ["-disablewallet", "-reindex"])
        node.start(wait_ready=False, watch="Reindexing finished", on_watch=on_finished)
        node.wait(300)
        if "t" in killer:
            killer["t"].join()
        else:
            print("no_finish_%s 1" % d)
        again = Node(harness, datadir, ["-disablewallet"])
        ok = again.start()
        h = wait_height(again, height) if ok else -1
        print("height_%s %d" % (d, h))
        print("hash_%s %s" % (d, "same" if ok and utxo_hash(again) == ref_hash else "differs"))
        print("reindex_again_%s %d" % (d, 1 if again.count("Reindexing block file") else 0))
        again.stop()


def waitstop(harness, datadir):
    node = Node(harness, datadir, ["-disablewallet", "-debug=rpc"])
    if not node.start():
        print("ready 0")
        return
    tip = node.rpc("getbestblockhash")
    height = node.rpc("getblockcount")
    print("tip %s %d" % (tip, height))
    results = [None, None]

    def waiter(i):
        conn = http.client.HTTPConnection("127.0.0.1", node.rpcport, timeout=60)
        try:
            conn.request("POST", "/", body=json.dumps({"id": i, "method": "waitfornewblock", "params": []}),
                         headers={"Authorization": "Basic " + GOOD})
            resp = conn.getresponse()
            results[i] = "%d %s" % (resp.status, json.dumps(json.loads(resp.read())["result"], sort_keys=True))
        except Exception as e:
            results[i] = "failed %s" % type(e).__name__
    threads = [threading.Thread(target=waiter, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    deadline = time.monotonic() + 20
    while node.count("ThreadRPCServer method=waitfornewblock") < 2 and time.monotonic() < deadline:
        time.sleep(0.1)
    time.sleep(0.5)
    try:
        node.rpc("stop")
        print("stop 200")
    except Exception as e:
        print("stop failed %s" % e)
    for t in threads:
        t.join(60)
    for i in range(2):
        print("waiter%d %s" % (i, results[i]))
    print("exit %d" % node.wait())


def partial_payload_peer(port, size, sent_event, errors):
    try:
        s = socket.create_connection(("127.0.0.1", port))
        payload = b"\0" * (size - 1000)
        header = MAGIC + b"block".ljust(12, b"\0") + struct.pack("<I", size) + dsha256(b"")[:4]
        s.sendall(header + payload)
        return s
    except OSError as e:
        errors.append(str(e))
        return None


def flood(harness, datadir, peers, rounds):
    raise_own_limit(4096)
    node = Node(harness, datadir, ["-disablewallet", "-listen=1"])
    if not node.start():
        print("ready 0")
        return
    time.sleep(2)
    base = node.rss_kb()
    print("base %d" % base)
    for r in range(rounds):
        socks = [None] * peers
        errors = []

        def one(i):
            socks[i] = partial_payload_peer(node.port, 3900000, None, errors)
        threads = [threading.Thread(target=one, args=(i,)) for i in range(peers)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        # Until the node has read what was sent.
        peak = 0
        deadline = time.monotonic() + 20
        want = base + peers * 3800
        while time.monotonic() < deadline:
            peak = max(peak, node.rss_kb())
            if peak >= want:
                break
            time.sleep(0.1)
        for s in socks:
            if s:
                s.close()
        after = node.rss_kb()
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and after > 1.1 * base:
            time.sleep(0.25)
            after = node.rss_kb()
        print("round%d %d %d" % (r, peak, after))
        if errors:
            print("errors%d %d" % (r, len(errors)))
    print("exit %d" % node.stop())


def bench_load(harness, datadir, seconds):
    raise_own_limit(4096)
    node = Node(harness, datadir, ["-disablewallet"])
    if not node.start():
        print("ready 0")
        return

    def rate():
        conn = http.client.HTTPConnection("127.0.0.1", node.rpcport, timeout=30)
        n = 0
        t0 = time.monotonic()
        while time.monotonic() - t0 < seconds:
            conn.request("POST", "/", body=BODY, headers={"Authorization": "Basic " + GOOD})
            resp = conn.getresponse()
            resp.read()
            if resp.status == 200:
                n += 1
        conn.close()
        return n / (time.monotonic() - t0)
    print("idle_rps %.0f" % rate())
    stop = threading.Event()

    def bad_client():
        while not stop.is_set():
            post_status(node.rpcport, BAD)

    def slow_clients():
        socks = []
        while not stop.is_set():
            socks = [s for s in socks if not closed(s)]
            while len(socks) < 300:
                s = socket.create_connection(("127.0.0.1", node.rpcport))
                s.sendall(b"POST / HTTP/1.1\r\n")
                socks.append(s)
            for s in socks:
                try:
                    s.sendall(b"X-Slow: 1\r\n")
                except OSError:
                    pass
            stop.wait(1)
        for s in socks:
            s.close()
    threads = [threading.Thread(target=bad_client) for _ in range(40)] + [threading.Thread(target=slow_clients)]
    for t in threads:
        t.start()
    time.sleep(1)
    print("loaded_rps %.0f" % rate())
    stop.set()
    for t in threads:
        t.join()
    print("exit %d" % node.stop())


def main():
    mode, harness, datadir = sys.argv[1], sys.argv[2], sys.argv[3]
    if mode == "fdflood":
        fdflood(harness, datadir)
    elif mode == "badpass":
        badpass(harness, datadir)
    elif mode == "slow":
        slow(harness, datadir)
    elif mode == "cookie":
        cookie(harness, datadir)
    elif mode == "reindex-kill":
        reindex_kill(harness, datadir, int(sys.argv[4]), [float(x) for x in sys.argv[5].split(",")])
    elif mode == "waitstop":
        waitstop(harness, datadir)
    elif mode == "flood":
        flood(harness, datadir, int(sys.argv[4]), int(sys.argv[5]))
    elif mode == "bench-load":
        bench_load(harness, datadir, float(sys.argv[4]))
    else:
        raise SystemExit("unknown mode " + mode)


if __name__ == "__main__":
    main()
