#!/usr/bin/python3
"""Drives the headless start-up harness as a whole node over loopback, with
the standard library alone (subprocess, signals, http.client).

  init_node.py roundtrip HARNESS DIR ADDRESS MAGIC MOCKTIME
      starts a node on DIR (with -mocktime and a hash-block publisher, with
      the independent subscriber zmq_sub.py connected), mines 101 blocks to
      ADDRESS with generatetoaddress ("generated <count> <last hash>"),
      counts the -blocknotify lines ("notified <count> <tip among them>"),
      prints "zmq_count" and the last message "zmq_last", reads height and
      tip, stops it with
      the RPC command stop, runs the independent readers over peers.dat,
      banlist.dat, mempool.dat and fee_estimates.dat, starts it again,
      reads height and tip, and stops it with SIGTERM.
  init_node.py sync HARNESS DIR_A DIR_B HEIGHT MOCKTIME SECRET
      starts node A on DIR_A (which holds a chain of HEIGHT blocks whose
      first coinbase pays the key SECRET, in hex) and node B on the empty
      DIR_B with -connect to A, both at MOCKTIME; prints B's height and tip
      once it reached HEIGHT (or after 60 s) and A's peer count; submits a
      spend of that coinbase to A and prints "relayed 1" once it is in B's
      pool (30 s at most); then the
      independent peer p2p_peer.py connects to A and prints A's version
      ("peer_version <version> <services> <user agent> <height>") and the
      number of headers A sends from the genesis block ("peer_headers").
  init_node.py reindex-interrupt HARNESS DIR HEIGHT
      starts with -reindex over the chain of DIR, sends SIGTERM at the first
      "Reindexing block file" line, then starts without -reindex and waits
      until the node reaches HEIGHT again; then starts once more with
      -checklevel=4 -checkblocks=0 while polling getblockcount, printing each
      distinct warm-up error ("warmup <code> <message>") and "served <h>";
      and a fourth time, sending SIGTERM while the blocks are verified.
  init_node.py submit HARNESS DIR BLOCKS [--wait=N] [options...]
      starts a node with the options, submits the blocks, waits until the
      height is N when given, stops it by RPC.
  init_node.py call HARNESS DIR METHOD [options...]
      starts a node with the options, prints "result <JSON>" of the RPC
      call METHOD (no parameters), stops it with SIGTERM.
  init_node.py threads HARNESS DIR [options...]
      starts a node, prints "thread <name> <count>" for the process's
      threads once the import thread has ended and every thread has named
      itself, stops it with SIGTERM.
  init_node.py once HARNESS DIR ANSWERS [--as=USER] [--hold=p2p|rpc] [options...]
      one start that is expected to fail (INITTEST_ANSWERS=ANSWERS; as USER
      through runuser; with the P2P or RPC port held busy by this script);
      prints every console line as "out <line>", then "busyport <port>" and
      "exit <code>". A start that succeeds is stopped with SIGTERM.

Output: one "key value" line per fact, for the calling test to check:
  ready<n> <0|1>, height<n> <h>, tip<n> <hex>, exit<n> <code>, and the
  readers' "reader <file> <line>" lines (checksum, magic, counts, end).
"""
import http.client
import base64
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time

PY = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import p2p_peer  # noqa: E402
from p2p_peer import free_port  # noqa: E402
from vtlib import Reader, compact_size, die_with_parent, follow_output  # noqa: E402


class Node:
    """One harness process; its console output is collected by a thread."""

    def __init__(self, harness, datadir, extra=(), console=False, user=None, answers=None, rpcport=None, port=None):
        self.rpcport = rpcport or free_port()
        self.port = port or free_port()
        self.env = dict(os.environ)
        if answers is not None:
            self.env["INITTEST_ANSWERS"] = answers
        self.args = (["runuser", "-u", user, "--"] if user else []) + [harness, "-regtest", "-datadir=" + datadir, "-server", "-rpcuser=u", "-rpcpassword=p",
                     "-rpcport=%d" % self.rpcport, "-port=%d" % self.port, "-bind=127.0.0.1",
                     "-logtimestamps=0", "-discover=0"] + (["-printtoconsole"] if console else []) + list(extra)
        self.lines = []
        self.cond = threading.Condition()
        self.proc = None

    def start(self, watch=None, on_watch=None):
        """Starts the process; returns True once "READY" is printed, False
        when it ended first. on_watch(self) runs at the first line that
        contains watch."""
        self.proc = subprocess.Popen(self.args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=self.env,
                                     preexec_fn=lambda: (die_with_parent(), __import__("resource").setrlimit(
                                         __import__("resource").RLIMIT_NOFILE, (1100, 1100))))

        follow_output(self, watch, on_watch)
        deadline = time.monotonic() + 120
        with self.cond:
            while time.monotonic() < deadline:
                if any(l is not None and l.startswith("READY ") for l in self.lines):
                    return True
                if None in self.lines:
                    return False
                self.cond.wait(0.5)
        return False

    def wait_line(self, text, timeout=30):
        deadline = time.monotonic() + timeout
        with self.cond:
            while time.monotonic() < deadline:
                if any(l is not None and text in l for l in self.lines):
                    return True
                if None in self.lines:
                    return False
                self.cond.wait(0.2)
        return False

    def rpc(self, method, *params):
        conn = http.client.HTTPConnection("127.0.0.1", self.rpcport, timeout=60)
        auth = base64.b64encode(b"u:p").decode()
        body = json.dumps({"id": 1, "method": method, "params": list(params)})
        conn.request("POST", "/", body=body, headers={"Authorization": "Basic " + auth})
        reply = json.loads(conn.getresponse().read())
        conn.close()
        if reply.get("error"):
            raise RuntimeError("%s: %s" % (method, reply["error"]), reply["error"])
        return reply["result"]

    def signal(self, sig):
        self.proc.send_signal(sig)

    def stacks(self):
        """Every thread's stack of the running process, as gdb prints it
        (nothing where gdb is missing or may not attach)."""
        try:
            out = subprocess.run(["gdb", "-batch", "-nx", "-p", str(self.proc.pid), "-ex", "thread apply all bt"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120).stdout
        except (OSError, subprocess.TimeoutExpired):
            return []
        return out.decode("utf-8", "replace").splitlines()

    def wait(self, timeout=120):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            # A process that does not end: where its threads are, for the
            # test's log, before it is killed.
            for line in self.stacks():
                sys.stderr.write("stack %s\n" % line)
            for line in self.output()[-40:]:
                sys.stderr.write("said %s\n" % line)
            self.proc.kill()
            self.proc.wait()
            return -9

    def output(self):
        with self.cond:
            return [l for l in self.lines if l is not None]


def wait_height(node, height, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if node.rpc("getblockcount") >= height:
            break
        time.sleep(0.1)
    return node.rpc("getblockcount")


def report_chain(node, n):
    print("height%d %d" % (n, node.rpc("getblockcount")))
    print("tip%d %s" % (n, node.rpc("getbestblockhash")))


def readers(netdir, magic):
    """The independent readers of the files the node wrote at shutdown."""
    jobs = [("peers.dat", ["peers_banlist.py", "peers", os.path.join(netdir, "peers.dat"), magic], None),
            ("banlist.dat", ["peers_banlist.py", "banlist", os.path.join(netdir, "banlist.dat"), magic], None),
            ("mempool.dat", ["mempool_dat.py", os.path.join(netdir, "mempool.dat")], None)]
    fee_path = os.path.join(netdir, "fee_estimates.dat")
    if os.path.exists(fee_path):
        with open(fee_path, "rb") as f:
            jobs.append(("fee_estimates.dat", ["fee_estimator_ref.py", "parse"], f.read().hex()))
    for name, argv, stdin in jobs:
        if not os.path.exists(os.path.join(netdir, name)):
            print("reader %s missing" % name)
            continue
        r = subprocess.run([PY, os.path.join(HERE, argv[0])] + argv[1:], input=stdin, capture_output=True, text=True)
        for line in r.stdout.splitlines():
            if line.split(" ")[0] in ("size", "checksum", "magic", "counts", "count", "error", "version",
                                      "end", "required", "writer", "rows", "deltas", "truncated"):
                print("reader %s %s" % (name, line))
        print("reader %s exit %d" % (name, r.returncode))


def roundtrip(harness, datadir, address, magic, mocktime):
    # The mock time keeps the old fixture chain out of initial download, so
    # that the ZeroMQ publisher announces every block.
    endpoint = "tcp://127.0.0.1:%d" % free_port()
    notify_file = os.path.join(datadir, "notify.txt")
    node = Node(harness, datadir, ["-zmqpubhashblock=" + endpoint, "-mocktime=" + mocktime,
                                   "-blocknotify=echo %%s >> '%s'" % notify_file])
    print("ready1 %d" % node.start())
    count = 101
    ready_file = os.path.join(datadir, "zmq.ready")
    sub = subprocess.Popen([PY, os.path.join(HERE, "zmq_sub.py"), ready_file, str(count), endpoint],
                           stdout=subprocess.PIPE, text=True)
    while not os.path.exists(ready_file) and sub.poll() is None:
        time.sleep(0.05)
    time.sleep(0.5)  # the subscription reaches the publisher asynchronously
    hashes = node.rpc("generatetoaddress", count, address)
    print("generated %d %s" % (len(hashes), hashes[-1] if hashes else "-"))
    messages = sub.communicate(timeout=60)[0].splitlines()
    print("zmq_count %d" % len(messages))
    if messages:
        print("zmq_last %s" % messages[-1])
    report_chain(node, 1)
    # -blocknotify runs one detached command per new tip.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if os.path.exists(notify_file) and len(open(notify_file).read().split()) >= count:
            break
        time.sleep(0.05)
    notified = open(notify_file).read().split() if os.path.exists(notify_file) else []
    print("notified %d %d" % (len(notified), hashes[-1] in notified if hashes else 0))
    node.rpc("stop")
    print("exit1 %d" % node.wait())
    readers(os.path.join(datadir, "regtest"), magic)

    node = Node(harness, datadir)
    print("ready2 %d" % node.start())
    report_chain(node, 2)
    node.signal(signal.SIGTERM)
    print("exit2 %d" % node.wait())
    print("stopped2 %d" % ("STOPPED" in node.output()))


def spend_first_coinbase(node, secret):
    """A transaction spending the coinbase of block 1 (paid to the key
    SECRET) back to the same script, signed here: the legacy digest of
    vtlib and a signature of python3-cryptography."""
    sys.path.insert(0, HERE)
    from key_ecdsa import public_forms, sign
    from vtlib import push, ser_tx, sighash_legacy
    coinbase = node.rpc("getblock", node.rpc("getblockhash", 1))["tx"][0]
    out = node.rpc("gettxout", coinbase, 0)
    script = bytes.fromhex(out["scriptPubKey"]["hex"])
    value = int(round(out["value"] * 100000000))
    tx = {"version": 1, "locktime": 0,
          "vin": [{"outpoint": bytes.fromhex(coinbase)[::-1] + struct.pack("<I", 0), "seq": 0xFFFFFFFF}],
          "vout": [{"value": value - 100000, "script": script}]}
    digest = sighash_legacy(tx, script, 0, 1)
    sig = bytes.fromhex(sign(secret, digest.hex(), False)) + b"\x01"
    tx["vin"][0]["script"] = push(sig) + push(bytes.fromhex(public_forms(secret)[0]))
    return ser_tx(tx).hex()


def sync(harness, dir_a, dir_b, height, mocktime, secret):
    # The mock time of the chain's making keeps both nodes out of initial
    # download, so that transactions are relayed; whitelisted, A would serve
    # its headers even in initial download.
    a = Node(harness, dir_a, ["-whitelist=127.0.0.1", "-mocktime=" + mocktime])
    print("readyA %d" % a.start())
    b = Node(harness, dir_b, ["-connect=127.0.0.1:%d" % a.port, "-mocktime=" + mocktime])
    print("readyB %d" % b.start())
    print("heightB %d" % wait_height(b, height))
    print("tipA %s" % a.rpc("getbestblockhash"))
    print("tipB %s" % b.rpc("getbestblockhash"))
    print("peersA %d" % a.rpc("getconnectioncount"))
    txid = a.rpc("sendrawtransaction", spend_first_coinbase(a, secret))
    deadline = time.monotonic() + 30
    while txid not in b.rpc("getrawmempool") and time.monotonic() < deadline:
        time.sleep(0.1)
    print("relayed %d" % (txid in b.rpc("getrawmempool")))
    outside_peer(a)
    for n, node in (("B", b), ("A", a)):
        node.signal(signal.SIGTERM)
        print("exit%s %d" % (n, node.wait()))


def outside_peer(node):
    """The independent Python peer: its handshake and a header request from
    the genesis block."""
    peer = p2p_peer.Peer(node.port)
    got = dict(peer.handshake())
    v = p2p_peer.parse_version(got["version"])
    print("peer_version %d %d %s %d" % (v["version"], v["services"], v["user_agent"].decode(), v["height"]))
    genesis = bytes.fromhex(node.rpc("getblockhash", 0))[::-1]
    peer.send("getheaders", struct.pack("<I", 70015) + compact_size(1) + genesis + bytes(32))
    headers = dict(peer.recv_until("headers"))["headers"]
    print("peer_headers %d" % Reader(headers).compact())
    peer.close()


def threads(harness, datadir, extra):
    """Starts a node, prints "thread <name> <count>" for every thread name
    of the process once the import thread is done, stops it."""
    node = Node(harness, datadir, extra)
    print("ready %d" % node.start())
    names = {}
    deadline = time.monotonic() + 10
    while True:
        names = {}
        task_dir = "/proc/%d/task" % node.proc.pid
        for tid in os.listdir(task_dir):
            try:
                with open(os.path.join(task_dir, tid, "comm")) as f:
                    name = f.read().strip()
            except OSError:
                continue
            names[name] = names.get(name, 0) + 1
        # New threads name themselves when they first run: until then they
        # carry the program's name.
        settled = "korvane-loadblk" not in names and names.get("inittest", 0) <= 1
        if settled or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    for name in sorted(names):
        print("thread %s %d" % (name, names[name]))
    node.signal(signal.SIGTERM)
    print("exit %d" % node.wait())


def call(harness, datadir, method, extra):
    """Starts a node with the options, prints "result <JSON>" of one RPC
    call without parameters, stops it with SIGTERM."""
    node = Node(harness, datadir, extra)
    print("ready %d" % node.start())
    print("result " + json.dumps(node.rpc(method), sort_keys=True))
    node.signal(signal.SIGTERM)
    print("exit %d" % node.wait())


def reindex_interrupt(harness, datadir, height):
    node = Node(harness, datadir, ["-reindex"], console=True)
    node.start(watch="Reindexing block file", on_watch=lambda n: n.signal(signal.SIGTERM))
    print("exit1 %d" % node.wait())
    out1 = node.output()
    print("finished1 %d" % any("Reindexing finished" in l for l in out1))
    node = Node(harness, datadir, console=True)
    print("ready2 %d" % node.start())
    print("height2 %d" % wait_height(node, height))
    node.wait_line("Reindexing finished")
    node.signal(signal.SIGTERM)
    print("exit2 %d" % node.wait())
    out2 = node.output()
    print("reindexed2 %d" % any("Reindexing block file" in l for l in out2))
    print("finished2 %d" % any("Reindexing finished" in l for l in out2))
    warmup(harness, datadir)
    # SIGTERM while the blocks are verified: the load ends early.
    node = Node(harness, datadir, ["-checklevel=4", "-checkblocks=0"], console=True)
    print("ready4 %d" % node.start(watch="Verifying last", on_watch=lambda n: n.signal(signal.SIGTERM)))
    print("exit4 %d" % node.wait())
    out4 = node.output()
    # The progress dots of the verification end without a newline.
    print("requested4 %d" % any("Shutdown requested. Exiting." in l for l in out4))
    print("failed4 %d" % ("FAILED AppInitMain" in out4))


def warmup(harness, datadir):
    """A start with the deepest block check, polled over RPC meanwhile:
    prints "warmup <code> <message>" for each distinct warm-up answer and
    "served <height>" for the first real one."""
    node = Node(harness, datadir, ["-checklevel=4", "-checkblocks=0"])
    seen = []
    result = {}

    def poll():
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                result["height"] = node.rpc("getblockcount")
                return
            except (OSError, ValueError, http.client.HTTPException):
                pass
            except RuntimeError as e:
                err = e.args[1] if len(e.args) > 1 else None
                if err and (err["code"], err["message"]) not in seen:
                    seen.append((err["code"], err["message"]))
            time.sleep(0.005)

    poller = threading.Thread(target=poll)
    poller.start()
    print("ready3 %d" % node.start())
    poller.join()
    for code, message in seen:
        print("warmup %d %s" % (code, message))
    print("served %s" % result.get("height"))
    node.signal(signal.SIGTERM)
    print("exit3 %d" % node.wait())


def submit_file(node, blocks_file):
    with open(blocks_file) as f:
        for line in f:
            if line.strip():
                result = node.rpc("submitblock", line.strip())
                if result is not None:
                    print("submit %s" % result)


def submit(harness, datadir, blocks_file, extra):
    """Starts a node, submits the blocks, waits for the height of --wait=N
    when given (a reindex runs on after the start), stops it by RPC."""
    wait = [int(a[7:]) for a in extra if a.startswith("--wait=")]
    node = Node(harness, datadir, [a for a in extra if not a.startswith("--")])
    print("ready %d" % node.start())
    submit_file(node, blocks_file)
    if wait:
        wait_height(node, wait[0])
    report_chain(node, 1)
    node.rpc("stop")
    print("exit %d" % node.wait())


def once(harness, datadir, answers, extra, user=None, hold=None):
    """Runs a start that is expected to fail; prints every console line as
    "out <line>" and "exit <code>". hold = "p2p" or "rpc" keeps that port
    busy with a listening socket of this process meanwhile."""
    held = None
    port = rpcport = None
    if hold:
        held = socket.socket()
        held.bind(("127.0.0.1", 0))
        held.listen(1)
        if hold == "p2p":
            port = held.getsockname()[1]
        else:
            rpcport = held.getsockname()[1]
    node = Node(harness, datadir, extra, console=True, user=user, answers=answers, port=port, rpcport=rpcport)
    ready = node.start()
    if ready:
        node.signal(signal.SIGTERM)
    code = node.wait()
    for line in node.output():
        print("out " + line)
    print("busyport %d" % (port or rpcport or 0))
    print("exit %d" % code)
    if held:
        held.close()


def main():
    mode = sys.argv[1]
    if mode == "roundtrip":
        roundtrip(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6])
    elif mode == "sync":
        sync(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6], sys.argv[7])
    elif mode == "submit":
        submit(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    elif mode == "once":
        # once HARNESS DIR ANSWERS [--as=USER] [--hold=p2p|rpc] [options...]
        rest = sys.argv[5:]
        opts = {a.split("=", 1)[0]: a.split("=", 1)[1] for a in rest if a.startswith("--")}
        once(sys.argv[2], sys.argv[3], sys.argv[4], [a for a in rest if not a.startswith("--")],
             user=opts.get("--as"), hold=opts.get("--hold"))
    elif mode == "call":
        call(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    elif mode == "threads":
        threads(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "reindex-interrupt":
        reindex_interrupt(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
