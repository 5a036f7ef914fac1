#!/usr/bin/python3
"""A small kit for driving regression-test nodes over JSON-RPC, standard
library only (python3-ecdsa for keys and addresses).

    nodes = start_nodes(2, inittest, extra_args=[[], ["-disablewallet"]])
    try:
        h = rpc(nodes[0], "getblockcount")
        rpc(nodes[0], "getblock", blockhash=best, verbose=False)   # named
        try:
            rpc(nodes[0], "getblockhash", -1)
        except RPCError as e:
            e.code, e.message, e.http_status
    finally:
        stop_nodes(nodes)

Each node is the headless start-up harness (inittest) on its own data
directory with its own RPC and peer ports on 127.0.0.1; it listens on
loopback only and looks for no peers. start_nodes waits while RPC answers
the warm-up code (-28). Calls keep one HTTP/1.1 connection per node open
(keep-alive) and reconnect when the node closed it.
"""
import base64
import fcntl
import hashlib
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import traceback
from decimal import Decimal

import vtlib

RPC_USER = "rpckit"
RPC_PASSWORD = "rpckit-password"
RPC_IN_WARMUP = -28
REGTEST_PUBKEY_ADDRESS = 111
B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"


class RPCError(Exception):
    """An error reply: the JSON-RPC code and message and the HTTP status."""

    def __init__(self, code, message, http_status):
        super().__init__("%d: %s (HTTP %d)" % (code, message, http_status))
        self.code, self.message, self.http_status = code, message, http_status


class Checks:
    """The failed expectations of a check script: expect() and fails_with()
    record what went wrong, report() prints one "FAIL <what>" line each, or
    "OK" when there were none (what the C++ test driving the script reads)."""

    def __init__(self):
        self.errors = []

    def expect(self, cond, what):
        if not cond:
            self.errors.append(what)

    def fails_with(self, node, method, args, code, message):
        """The call must fail with exactly this code and message."""
        try:
            rpc(node, method, *args)
            self.errors.append("%s %r succeeded" % (method, args))
        except RPCError as e:
            self.expect(e.code == code and e.message == message, "%s %r: %d %s" % (method, args, e.code, e.message))

    def report(self):
        print("OK" if not self.errors else "\n".join("FAIL " + e for e in self.errors))


def _port_range():
    """The 12,000 ports below the system's ephemeral range: client sockets
    of every program take their ports from that range, and could take a
    port picked there before the node binds it."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            first = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        first = 32768
    return max(1024, first - 12000), first


_ports = {"fd": None, "next": None}


def _open_shared(path):
    """Opens path for locking, creating it so that every user may lock it
    (0666 whatever the umask). An existing file is opened without O_CREAT:
    a system that protects regular files in sticky folders refuses O_CREAT
    on another user's file even when its mode lets everyone write."""
    for _ in range(3):
        try:
            return os.open(path, os.O_RDWR)
        except FileNotFoundError:
            pass
        try:
            fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o666)
        except FileExistsError:
            continue
        os.fchmod(fd, 0o666)
        return fd
    raise OSError("%s keeps appearing and vanishing" % path)


def open_port_lock():
    """The file the port reservations are byte locks in, as the C++ tests'
    OpenTestPortLock opens it: the shared vestralon-test-ports.lock in the
    temporary folder, else this user's own vestralon-test-ports-UID.lock
    (said on stderr), else -1 (said too)."""
    folder = os.environ.get("TMPDIR") or "/tmp"
    shared = os.path.join(folder, "vestralon-test-ports.lock")
    try:
        return _open_shared(shared)
    except OSError as e:
        why = e.strerror or str(e)
    own = os.path.join(folder, "vestralon-test-ports-%d.lock" % os.getuid())
    try:
        fd = _open_shared(own)
        sys.stderr.write("test ports: cannot open the shared port lock %s (%s); using %s, so ports are reserved only "
                         "against this user's tests\n" % (shared, why, own))
        return fd
    except OSError as e:
        sys.stderr.write("test ports: cannot open the port lock %s (%s) nor %s (%s); ports are picked with no "
                         "reservation between test processes\n" % (shared, why, own, e.strerror or str(e)))
        return -1


def free_port():
    """A TCP port on 127.0.0.1 nothing is bound to right now, reserved for
    this process until it ends: test processes side by side (these drivers
    and the C++ tests) hold a byte lock per port on one shared file, so two
    of them never pick the same port, even while a node is down between its
    restarts."""
    lo, hi = _port_range()
    if _ports["fd"] is None:
        _ports["fd"] = open_port_lock()
        _ports["next"] = lo + int.from_bytes(os.urandom(4), "little") % (hi - lo)
    for _ in range(hi - lo):
        port = _ports["next"]
        _ports["next"] = lo if port + 1 >= hi else port + 1
        if _ports["fd"] >= 0:
            try:
                fcntl.lockf(_ports["fd"], fcntl.LOCK_EX | fcntl.LOCK_NB, 1, port, os.SEEK_SET)
            except OSError:
                continue  # another process's
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
        return port
    raise RuntimeError("no free loopback port")


class Node:
    def __init__(self, index, binary, extra_args=(), root=None):
        self.index = index
        self.binary = binary
        self.root = root or tempfile.mkdtemp(prefix="rpckit%d-" % index)
        self.datadir = os.path.join(self.root, "node%d" % index)
        os.makedirs(self.datadir, exist_ok=True)
        self.rpcport = free_port()
        self.p2pport = free_port()
        self.extra_args = list(extra_args)
        self.proc = None
        self.conn = None
        self.log = None
        self.auth = "Basic " + base64.b64encode(("%s:%s" % (RPC_USER, RPC_PASSWORD)).encode()).decode()
        self.next_id = 0

    def args(self):
        return [self.binary, "-regtest", "-server", "-datadir=" + self.datadir, "-rpcport=%d" % self.rpcport,
                "-port=%d" % self.p2pport, "-bind=127.0.0.1", "-rpcbind=127.0.0.1", "-rpcallowip=127.0.0.1",
                "-listen=1", "-discover=0", "-dnsseed=0", "-connect=0", "-rpcuser=" + RPC_USER,
                "-rpcpassword=" + RPC_PASSWORD, "-printtoconsole=0"] + self.extra_args

    def start(self, timeout=60):
        self.log = open(os.path.join(self.root, "node%d.out" % self.index), "wb")
        self.proc = subprocess.Popen(self.args(), stdout=self.log, stderr=subprocess.STDOUT,
                                     preexec_fn=vtlib.die_with_parent)
        deadline = time.time() + timeout
        while True:
            if self.proc.poll() is not None:
                raise RuntimeError("node %d exited with %d at start-up: %s" %
                                   (self.index, self.proc.returncode, self.output()))
            try:
                self.call("getblockcount")
                return
            except RPCError as e:
                if e.code != RPC_IN_WARMUP:
                    raise
            except (ConnectionError, OSError, http.client.HTTPException):
                self.close()
            if time.time() > deadline:
                raise RuntimeError("node %d: RPC did not answer in %d s" % (self.index, timeout))
            time.sleep(0.1)

    def output(self):
        try:
            with open(os.path.join(self.root, "node%d.out" % self.index), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def close(self):
        if self.conn is not None:
            self.conn.close()
            self.conn = None

    def post(self, body):
        """Posts a request body; (HTTP status, parsed reply or None)."""
        for attempt in (0, 1):
            if self.conn is None:
                self.conn = http.client.HTTPConnection("127.0.0.1", self.rpcport, timeout=600)
            try:
                self.conn.request("POST", "/", body, {"Authorization": self.auth,
                                                      "Content-Type": "application/json"})
                resp = self.conn.getresponse()
                data = resp.read()
                if resp.getheader("Connection", "").lower() == "close":
                    self.close()
                return resp.status, (json.loads(data.decode(), parse_float=Decimal) if data else None)
            except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError):
                # A kept-alive connection the node closed in between.
                self.close()
                if attempt:
                    raise

    def request_object(self, method, args, named):
        if args and named:
            raise ValueError("positional and named arguments cannot be mixed")
        self.next_id += 1
        return {"jsonrpc": "1.0", "id": self.next_id, "method": method, "params": named if named else list(args)}

    def call(self, method, *args, **named):
        status, reply = self.post(json.dumps(self.request_object(method, args, named), default=str))
        if reply is None:
            raise RPCError(0, "empty reply", status)
        if reply.get("error") is not None:
            raise RPCError(reply["error"]["code"], reply["error"]["message"], status)
        return reply["result"]

    def batch(self, calls):
        """calls: (method, args) pairs; the list of reply objects, in order,
        with the HTTP status."""
        body = [self.request_object(m, a, None) for m, a in calls]
        return self.post(json.dumps(body, default=str))

    def stop(self, timeout=60):
        if self.proc is None:
            return
        try:
            self.call("stop")
        except (RPCError, OSError, http.client.HTTPException):
            self.proc.terminate()
        self.close()
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None
        if self.log:
            self.log.close()


def rpc(node, method, *args, **named):
    """One call; the result, or RPCError with code, message and HTTP status."""
    return node.call(method, *args, **named)


def start_nodes(n, binary, extra_args=None, root=None):
    root = root or tempfile.mkdtemp(prefix="rpckit-")
    nodes = []
    try:
        for i in range(n):
            node = Node(i, binary, (extra_args or [[]] * n)[i], root)
            nodes.append(node)
            node.start()
    except Exception:
        stop_nodes(nodes)
        raise
    return nodes


def stop_nodes(nodes, keep=False):
    for node in nodes:
        node.stop()
    if nodes and not keep:
        shutil.rmtree(nodes[0].root, ignore_errors=True)


def run_in_root(prefix, body, checks, nodes=()):
    """Runs body(root) in a new temporary folder, a harness failure counting
    as a failure with its text; then stops the nodes of nodes (a list the
    body may add to) still running, removes the folder (kept and named when
    KEEP_ROOT is set, for a look at the nodes' files) and prints the
    report."""
    root = tempfile.mkdtemp(prefix=prefix)
    try:
        body(root)
    except Exception as e:
        traceback.print_exc()
        checks.expect(False, "exception: %r" % e)
    finally:
        for n in nodes:
            if n.proc is not None:
                n.stop()
    if os.environ.get("KEEP_ROOT"):
        print("kept " + root, file=sys.stderr)
    else:
        shutil.rmtree(root, ignore_errors=True)
    checks.report()


# --- keys and addresses (python3-ecdsa) ---

def b58check(payload):
    data = payload + hashlib.sha256(hashlib.sha256(payload).digest()).digest()[:4]
    n = int.from_bytes(data, "big")
    s = ""
    while n:
        n, r = divmod(n, 58)
        s = B58[r] + s
    return "1" * (len(data) - len(data.lstrip(b"\0"))) + s


def hash160(b):
    return hashlib.new("ripemd160", hashlib.sha256(b).digest()).digest()


def new_key():
    """A fresh secp256k1 key: (ecdsa signing key, compressed public key)."""
    import ecdsa
    sk = ecdsa.SigningKey.generate(curve=ecdsa.SECP256k1)
    point = sk.get_verifying_key().pubkey.point
    pub = bytes([2 + (point.y() & 1)]) + point.x().to_bytes(32, "big")
    return sk, pub


def p2pkh_address(pub, prefix=REGTEST_PUBKEY_ADDRESS):
    return b58check(bytes([prefix]) + hash160(pub))


def p2pkh_script(pub):
    return bytes([0x76, 0xA9, 20]) + hash160(pub) + bytes([0x88, 0xAC])
