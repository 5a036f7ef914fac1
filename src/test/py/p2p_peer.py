"""A peer of the regression-test network over loopback, written from the
message layouts alone: the 24-byte header (start bytes, zero-padded command,
little-endian payload size, first four bytes of the payload's double
SHA-256), the "version" payload and the other small payloads. Also starts
and watches a node: the start-up harness (inittest) running the node's own
start-up on the regression-test network, its log on standard output, driven
over JSON-RPC on loopback."""
import base64
import http.client
import json
import mmap
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time

from rpckit import b58check, free_port  # noqa: F401 (p2p_checks takes it from here)
from vtlib import Reader, compact_size, dsha256, hash160, outpoint, push, ser_tx, var_bytes

MAGIC = bytes([0xAA, 0xBB, 0xBC, 0xDD])  # regression-test start bytes
HEADER_SIZE = 24
NODE_NETWORK, NODE_BLOOM, NODE_WITNESS = 1, 4, 8
# The nodes mine to the pay-to-script-hash of OP_TRUE: anyone may spend
# those coinbases with the script itself as the only push, so transactions
# need no keys.
OP_TRUE = b"\x51"
ANYONE_SCRIPT = b"\xa9\x14" + hash160(OP_TRUE) + b"\x87"
REGTEST_SCRIPT_PREFIX = 196
COIN = 100000000
FEE = 100000

ANYONE_ADDRESS = b58check(bytes([REGTEST_SCRIPT_PREFIX]) + hash160(OP_TRUE))


def anyone_spend(prevouts, outputs):
    """A transaction spending (txid bytes, index) outpoints of ANYONE_SCRIPT
    to (value, script) outputs."""
    return ser_tx({"version": 1, "locktime": 0,
                   "vin": [{"outpoint": outpoint(txid, n), "script": push(OP_TRUE), "seq": 0xFFFFFFFF}
                           for txid, n in prevouts],
                   "vout": [{"value": v, "script": s} for v, s in outputs]})


def frame(command, payload=b"", magic=MAGIC, checksum=None):
    cmd = command.encode() if isinstance(command, str) else command
    if checksum is None:
        checksum = dsha256(payload)[:4]
    return magic + cmd.ljust(12, b"\0") + struct.pack("<I", len(payload)) + checksum + payload


def net_addr(services=0, ip16=bytes(16), port=0):
    """The 26-byte address of "version": services, 16 address bytes, port
    in network order."""
    return struct.pack("<Q", services) + ip16 + struct.pack(">H", port)


def version_payload(version=70015, services=NODE_NETWORK, timestamp=None, nonce=0x1122334455667788,
                    user_agent=b"/p2p-peer:1.0/", height=0, relay=True, fields=9):
    if timestamp is None:
        timestamp = int(time.time())
    parts = [struct.pack("<i", version), struct.pack("<Q", services), struct.pack("<q", timestamp), net_addr()]
    if fields >= 6:
        parts += [net_addr(services), struct.pack("<Q", nonce)]
    if fields >= 7:
        parts.append(var_bytes(user_agent))
    if fields >= 8:
        parts.append(struct.pack("<i", height))
    if fields >= 9:
        parts.append(b"\x01" if relay else b"\x00")
    return b"".join(parts)


def parse_version(payload):
    r = Reader(payload)
    v = {"version": r.i32(), "services": struct.unpack("<Q", r.take(8))[0], "time": r.i64()}
    v["addr_recv"] = r.take(26)
    v["addr_from"] = r.take(26)
    v["nonce"] = struct.unpack("<Q", r.take(8))[0]
    v["user_agent"] = r.blob()
    v["height"] = r.i32()
    v["relay"] = r.u8()
    v["rest"] = len(payload) - r.p
    return v


def reject_payload_parse(payload):
    r = Reader(payload)
    return r.blob(), r.u8(), r.blob(), payload[r.p:]


class Closed(Exception):
    pass


class Peer:
    def __init__(self, port, host="127.0.0.1", timeout=10):
        family = socket.AF_INET6 if ":" in host else socket.AF_INET
        self.sock = socket.socket(family, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        self.sock.connect((host, port))
        self.buf = b""

    def send(self, command, payload=b""):
        self.sock.sendall(frame(command, payload))

    def send_raw(self, data):
        self.sock.sendall(data)

    def _fill(self, n, deadline):
        while len(self.buf) < n:
            left = deadline - time.time()
            if left <= 0:
                raise socket.timeout("no message")
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(65536)
            except ConnectionResetError:
                raise Closed("reset")
            if not chunk:
                raise Closed("closed")
            self.buf += chunk

    def recv_raw_message(self, timeout=10):
        """The next message's bytes, header included, checked for start
        bytes and checksum."""
        deadline = time.time() + timeout
        self._fill(HEADER_SIZE, deadline)
        size = struct.unpack("<I", self.buf[16:20])[0]
        self._fill(HEADER_SIZE + size, deadline)
        raw, self.buf = self.buf[:HEADER_SIZE + size], self.buf[HEADER_SIZE + size:]
        assert raw[:4] == MAGIC, "bad start bytes %s" % raw[:4].hex()
        assert raw[20:24] == dsha256(raw[24:])[:4], "bad checksum"
        return raw

    def recv(self, timeout=10):
        raw = self.recv_raw_message(timeout)
        return raw[4:16].rstrip(b"\0").decode(), raw[24:]

    def recv_until(self, command, timeout=10):
        """Messages up to and including the first `command`; returns them."""
        got = []
        deadline = time.time() + timeout
        while True:
            cmd, payload = self.recv(max(0.01, deadline - time.time()))
            got.append((cmd, payload))
            if cmd == command:
                return got

    def expect_closed(self, timeout=10):
        """True when the node closes the connection within the time-out
        (messages before the close are skipped)."""
        deadline = time.time() + timeout
        try:
            while True:
                self.recv(max(0.01, deadline - time.time()))
        except Closed:
            return True
        except socket.timeout:
            return False

    def handshake(self, **kw):
        self.send("version", version_payload(**kw))
        got = self.recv_until("verack")
        self.send("verack")
        return got

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def serve_chain(peer, chain, until, withhold=(), asked=None, timeout=120):
    """Answers the node's getheaders and getdata from chain (entries
    (header, block, anything), chain[0] the block at height 1) until until()
    holds, never with the blocks at the heights in withhold; returns the
    heights of the blocks the node asked for (appended to asked as well,
    when given)."""
    by_id = {dsha256(h): (i, h, blk) for i, (h, blk, _) in enumerate(chain)}
    asked = [] if asked is None else asked
    deadline = time.time() + timeout
    while not until() and time.time() < deadline:
        try:
            cmd, payload = peer.recv(0.5)
        except socket.timeout:
            # Nothing asked for yet: the node may still be connecting
            # what it has.
            continue
        if cmd == "ping":
            peer.send("pong", payload)
        elif cmd == "getheaders":
            r = Reader(payload)
            r.i32()
            loc = [r.take(32) for _ in range(r.compact())]
            start = 0
            for h in loc:
                if h in by_id:
                    start = by_id[h][0] + 1
                    break
            entries = chain[start:start + 2000]
            peer.send("headers", compact_size(len(entries)) + b"".join(h + b"\x00" for h, _, _ in entries))
        elif cmd == "getdata":
            r = Reader(payload)
            for _ in range(r.compact()):
                t, h = r.u32(), r.take(32)
                if (t & 0xFFFF) == 2 and h in by_id and by_id[h][0] + 1 not in withhold:
                    asked.append(by_id[h][0] + 1)
                    peer.send("block", by_id[h][2])
    return asked


class RPCError(Exception):
    pass


_sanitizers = {}


def program_sanitizer(program):
    """"thread" or "address" when program is built with ThreadSanitizer or
    AddressSanitizer (it names the sanitizer's runtime library among the
    libraries it needs), else None."""
    if program not in _sanitizers:
        with open(program, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
            _sanitizers[program] = next((name for name, lib in (("thread", b"libtsan.so."),
                                                                ("address", b"libasan.so."))
                                         if m.find(lib) >= 0), None)
    return _sanitizers[program]


class Node:
    """A node on a fresh data directory: the start-up harness given the
    options (-mine=<n> mines n blocks once it runs; without -connect it
    makes no outbound connections), its log lines collected as they
    arrive. The harness listens on 127.0.0.1 only and never looks for peers
    beyond this machine."""

    def __init__(self, program, port, args=(), pass_fds=(), preexec_fn=None):
        self.port = port
        self.program = program
        self.rpcport = free_port()
        self.datadir = tempfile.mkdtemp(prefix="p2pnode-")
        self.next_coinbase = 1
        self.final_tip = None
        args = list(args)
        self.premine = 0
        for a in list(args):
            if a.startswith("-mine="):
                self.premine = int(a.split("=", 1)[1])
                args.remove(a)
        if not any(a.startswith("-connect") for a in args):
            args.insert(0, "-connect=0")
        cmd = [program, "-regtest", "-datadir=" + self.datadir, "-port=%d" % port, "-bind=127.0.0.1",
               "-listen=1", "-discover=0", "-dnsseed=0", "-listenonion=0", "-upnp=0", "-disablewallet",
               "-printtoconsole", "-logtimestamps=0", "-server", "-rpcbind=127.0.0.1", "-rpcallowip=127.0.0.1",
               "-rpcport=%d" % self.rpcport, "-rpcuser=p2p", "-rpcpassword=p2p", "-inittest-testcommands",
               "-debug=net"] + args
        self.auth = "Basic " + base64.b64encode(b"p2p:p2p").decode()
        # Under AddressSanitizer freed memory is held back for a while,
        # which would read as growth; a node built without it ignores this.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "quarantine_size_mb=0",
                                                      "thread_local_quarantine_size_kb=0"]))
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     pass_fds=pass_fds, preexec_fn=preexec_fn, env=env)
        self.lines = []
        self.cond = threading.Condition()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.cond:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)
            self.cond.notify_all()

    def sanitizer(self):
        """"thread" or "address" when the node's program is built with
        ThreadSanitizer or AddressSanitizer, else None."""
        return program_sanitizer(self.program)

    def memory_scale(self):
        """The factor for bounds on the growth of rss_kib(). ThreadSanitizer
        shadows every 8 bytes the program touches with 32 bytes of access
        history and 4 of synchronisation metadata, so the same work keeps
        about five and a half times the resident memory. AddressSanitizer's
        shadow is an eighth (its quarantine is off, see __init__)."""
        return 6 if self.sanitizer() == "thread" else 1

    def time_scale(self):
        """The factor for the waits on the node (its log lines, its start):
        under ThreadSanitizer every memory access and lock of the node goes
        through the runtime, which makes it several times slower."""
        return 5 if self.sanitizer() == "thread" else 1

    def wait_line(self, text, timeout=10, start=0):
        """The first log line from index `start` containing `text`, or None.
        The timeout is stretched by time_scale()."""
        deadline = time.time() + timeout * self.time_scale()
        with self.cond:
            i = start
            while True:
                while i < len(self.lines):
                    line = self.lines[i]
                    if line is None:
                        return None
                    if text in line:
                        return line
                    i += 1
                left = deadline - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)

    def mark(self):
        with self.cond:
            return len(self.lines)

    def wait_ready(self, timeout=20):
        """True once the node runs (and has mined what -mine asked for); the
        timeout is stretched by time_scale()."""
        deadline = time.time() + timeout * self.time_scale()
        with self.cond:
            while not any(l is not None and l.startswith("READY ") for l in self.lines):
                left = deadline - time.time()
                if None in self.lines or left <= 0:
                    return False
                self.cond.wait(left)
        if self.premine:
            self.mined = self.mine(self.premine)
        return True

    # --- JSON-RPC ---

    def rpc(self, method, *params):
        conn = http.client.HTTPConnection("127.0.0.1", self.rpcport, timeout=600)
        try:
            conn.request("POST", "/", json.dumps({"id": 1, "method": method, "params": list(params)}),
                         {"Authorization": self.auth, "Content-Type": "application/json"})
            reply = json.loads(conn.getresponse().read())
        finally:
            conn.close()
        if reply.get("error"):
            raise RPCError("%s: %s" % (method, reply["error"]))
        return reply["result"]

    def tip(self):
        """(height, tip id, coins digest): the digest is the node's own
        hash of its serialized coins."""
        info = self.rpc("gettxoutsetinfo")
        return info["height"], info["bestblock"], info["hash_serialized"]

    def mine(self, n=1):
        """n more blocks (holding what the pool has); the new tip()."""
        while n > 0:
            step = min(n, 1000)
            self.rpc("generatetoaddress", step, ANYONE_ADDRESS)
            n -= step
        return self.tip()

    def coinbase(self, height):
        """(txid bytes, value) of the coinbase of the block at height."""
        txid = self.rpc("getblock", self.rpc("getblockhash", height))["tx"][0]
        out = self.rpc("gettxout", txid, 0)
        return bytes.fromhex(txid)[::-1], int(round(float(out["value"]) * COIN))

    def tx(self):
        """A spend of the next unspent coinbase (by height) into the pool,
        relayed; its txid."""
        txid, value = self.coinbase(self.next_coinbase)
        self.next_coinbase += 1
        return self.rpc("sendrawtransaction", anyone_spend([(txid, 0)], [(value - FEE, ANYONE_SCRIPT)]).hex())

    def pool_size(self):
        return self.rpc("getmempoolinfo")["size"]

    def running(self):
        return self.proc.poll() is None

    def rss_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        """Stops the node (its tip() kept in final_tip) and removes its data
        directory; the exit code."""
        if self.proc.poll() is None:
            try:
                self.final_tip = self.tip()
            except (OSError, RPCError, http.client.HTTPException, ValueError):
                pass
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.thread.join(5)
        shutil.rmtree(self.datadir, ignore_errors=True)
        return self.proc.returncode
