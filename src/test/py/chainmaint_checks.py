#!/usr/bin/python3
"""Invalidating, reconsidering and preferring blocks on the start-up harness
as a whole regression-test node over loopback, with the standard library
alone (subprocess, signals, http.client, sockets).

  chainmaint_checks.py kill HARNESS DIR
      mines 40 blocks, invalidateblock on block 21, SIGKILL once the call
      returned, start again: prints "invalidated_height <h>" (before the
      kill), "after_invalidate_height <h>" and "after_invalidate_status
      <getchaintips status of block 40>"; then reconsiderblock on block 21,
      SIGKILL, start again: "after_reconsider_height <h>".
  chainmaint_checks.py restart HARNESS DIR
      G-A-B with a stale X on A (made by invalidating B and mining again),
      invalidateblock A, reconsiderblock B (consistency check off), stop by
      RPC, start again:
      prints "restart_ready <0|1>", "restart_fault <0|1>" (the log names an
      entry with a failed ancestor that is not marked failed) and
      "restart_question <0|1>" (the rebuild question was asked).
  chainmaint_checks.py race HARNESS DIR ROUNDS PAR [SEED]
      the concurrency run, ROUNDS rounds at -par=PAR with -checkblockindex=1,
      each on a fresh node: three RPC clients submit competing branches, a
      peer pushes the headers and blocks of a fourth, another peer announces
      the headers of a fifth and never serves them, and two clients loop
      invalidateblock, reconsiderblock and preciousblock over the blocks
      (random from SEED), reconsidering what they invalidated before they
      end. Then every block is offered again by RPC, and the tip and the
      coins hash must equal those of a reference node fed the same blocks
      one by one. Prints per round "round <n> par <p> abort <0|1> hang
      <0|1> tip_ok <0|1> utxo_ok <0|1> exit <code>" (and "detail ..." lines
      on a failure) and "calls <n> <method>=<answered> ...", then "rounds <n>".

The blocks of the race are built here from the layouts alone: a coinbase
starting with the height and naming its branch, the merkle root by double
SHA-256 and the scrypt proof of work, as p2p_sync_checks.py builds them.
"""
import os
import random
import shutil
import signal
import socket
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from init_node import Node, wait_height  # noqa: E402
from p2p_peer import Closed, Peer  # noqa: E402
from p2p_sync_checks import height_script, merkle_root, solve, subsidy  # noqa: E402
from vtlib import compact_size, dsha256, outpoint, push, ser_tx  # noqa: E402

GENESIS = bytes.fromhex("9b4538c5848d940b8104edf41d4842bcb22a3ec8e09290bd03ab6ed08c5346a9")[::-1]
NODE_OPTIONS = ["-connect=0", "-listen=1", "-dnsseed=0", "-listenonion=0", "-upnp=0", "-disablewallet",
                "-checkblockindex=1", "-whitelist=127.0.0.1", "-rpcthreads=8"]

# The race's branches: (letter, parent (letter, height) or None for genesis,
# first height, last height, how they reach the node). E has the most work
# among the branches whose blocks the node is given.
BRANCHES = [
    ("A", None, 1, 8, "rpc"),
    ("B", ("A", 4), 5, 20, "rpc"),
    ("C", ("A", 6), 7, 19, "rpc"),
    ("D", ("A", 3), 4, 18, "rpc"),
    ("E", ("A", 5), 6, 22, "push"),
    ("F", ("A", 7), 8, 30, "announce"),
]


def show(h):
    return h[::-1].hex()


def coinbase(height, tag):
    return {"version": 1, "locktime": 0,
            "vin": [{"outpoint": outpoint(b"\x00" * 32, 0xFFFFFFFF),
                     "script": height_script(height) + push(tag.encode()), "seq": 0xFFFFFFFF}],
            "vout": [{"value": subsidy(height), "script": b"\x51"}]}


def make_branches():
    """{letter: [(height, header, block bytes)]}, timed up to now."""
    start = int(time.time()) - 100
    out = {}
    for letter, parent, first, last, _ in BRANCHES:
        prev = GENESIS if parent is None else dsha256(out[parent[0]][parent[1] - first_of(parent[0])][1])
        blocks = []
        for height in range(first, last + 1):
            raw = ser_tx(coinbase(height, "race " + letter))
            header = solve(prev, merkle_root([dsha256(raw)]), start + height)
            blocks.append((height, header, header + compact_size(1) + raw))
            prev = dsha256(header)
        out[letter] = blocks
    return out


def first_of(letter):
    return next(b[2] for b in BRANCHES if b[0] == letter)


def started(harness, datadir, extra=()):
    node = Node(harness, datadir, NODE_OPTIONS + list(extra), console=True)
    if not node.start():
        raise SystemExit("the node did not start: %r" % node.output()[-10:])
    return node


def facts(node):
    return node.rpc("getbestblockhash"), node.rpc("gettxoutsetinfo")["hash_serialized"]


def stop(node):
    try:
        node.rpc("stop")
    except Exception:
        pass
    return node.wait()


def chain_status(node, block_hash):
    for tip in node.rpc("getchaintips"):
        if tip["hash"] == block_hash:
            return tip["status"]
    return "none"


# --- kill and restart ---

def run_kill(harness, datadir):
    node = Node(harness, datadir, ["-checkblockindex=1"])
    node.start()
    hashes = node.rpc("generate", 40)
    node.rpc("invalidateblock", hashes[20])
    print("invalidated_height %d" % node.rpc("getblockcount"))
    node.signal(signal.SIGKILL)
    node.wait()

    node = Node(harness, datadir, ["-checkblockindex=1"])
    node.start()
    # An invalidation lost to the kill shows as the chain coming back.
    print("after_invalidate_height %d" % wait_height(node, 40, timeout=5))
    print("after_invalidate_status %s" % chain_status(node, hashes[39]))
    node.rpc("reconsiderblock", hashes[20])
    node.signal(signal.SIGKILL)
    node.wait()

    node = Node(harness, datadir, ["-checkblockindex=1"])
    node.start()
    print("after_reconsider_height %d" % wait_height(node, 40, timeout=20))
    stop(node)


def run_restart(harness, datadir):
    # The consistency check is off here: what is looked at is what the
    # index on disk holds at the next start.
    node = Node(harness, datadir, ["-checkblockindex=0"])
    node.start()
    a, b = node.rpc("generate", 2)
    node.rpc("invalidateblock", b)
    node.rpc("generate", 1)  # X on A
    node.rpc("reconsiderblock", b)
    node.rpc("invalidateblock", a)
    node.rpc("reconsiderblock", b)
    stop(node)

    node = Node(harness, datadir, ["-checkblockindex=1"], console=True, answers="0")
    ready = node.start()
    lines = node.output()
    print("restart_ready %d" % ready)
    print("restart_fault %d" % any("failed ancestor" in l for l in lines))
    print("restart_question %d" % any("rebuild the block database" in l for l in lines))
    if ready:
        stop(node)
    else:
        node.wait()


# --- the concurrency run ---

def offer_all(node, branches):
    for letter, _, _, _, _ in BRANCHES:
        if letter == "F":
            continue
        for _, _, blk in branches[letter]:
            node.rpc("submitblock", blk.hex())


def reference(harness, workdir, branches):
    datadir = tempfile.mkdtemp(prefix="ref-", dir=workdir)
    node = started(harness, datadir)
    offer_all(node, branches)
    got = facts(node)
    stop(node)
    shutil.rmtree(datadir, ignore_errors=True)
    return got


class Round:
    def __init__(self, node, branches, seed):
        self.node = node
        self.branches = branches
        self.seed = seed
        self.stop = threading.Event()
        self.fed = threading.Event()  # the RPC clients have offered their branches
        self.errors = []
        self.done = {}  # method -> calls answered without an error
        self.lock = threading.Lock()

    def error(self, what):
        with self.lock:
            self.errors.append(what)

    def rpc(self, method, *params):
        """The call's result; an error reply is a result too (None), a call
        that finds no node or no answer is recorded."""
        try:
            result = self.node.rpc(method, *params)
            with self.lock:
                self.done[method] = self.done.get(method, 0) + 1
            return result
        except RuntimeError:
            return None
        except (OSError, ValueError) as e:
            self.error("%s: %s" % (method, e))
            return None

    def submitter(self, letter):
        for _, _, blk in self.branches[letter]:
            self.rpc("submitblock", blk.hex())

    def peer(self, letter, serve):
        """Pushes each header and block of the branch (serve), or announces
        all headers and never answers a request for a block."""
        try:
            p = Peer(self.node.port)
            p.handshake(height=0)
            blocks = self.branches[letter]
            if serve:
                for _, header, blk in blocks:
                    p.send("headers", compact_size(1) + header + b"\x00")
                    p.send("block", blk)
            else:
                p.send("headers", compact_size(len(blocks)) + b"".join(h + b"\x00" for _, h, _ in blocks))
            while not self.stop.is_set():
                try:
                    cmd, payload = p.recv(0.2)
                except socket.timeout:
                    continue
                if cmd == "ping":
                    p.send("pong", payload)
            p.close()
        except (Closed, OSError):
            pass  # a peer whose header builds on an invalidated block is dropped

    def looper(self, n, targets):
        """Calls on random blocks the node knows, at least 30 and for as
        long as the branches are still arriving."""
        rng = random.Random(self.seed * 10 + n)
        invalidated = []
        answered = 0
        for _ in range(5000):
            if answered >= 30 and self.fed.is_set():
                break
            target = rng.choice(targets)
            op = rng.choice(("invalidateblock", "reconsiderblock", "preciousblock"))
            if self.rpc(op, target) is None and self.rpc("getblockheader", target) is None:
                continue  # not known yet
            answered += 1
            if op == "invalidateblock":
                invalidated.append(target)
        for target in invalidated:
            self.rpc("reconsiderblock", target)

    def run(self):
        targets = [show(dsha256(h)) for letter in "ABCDEF" for height, h, _ in self.branches[letter]
                   if letter != "A" or height > 1]
        threads = [threading.Thread(target=self.submitter, args=(l,)) for l in "BCD"]
        threads += [threading.Thread(target=self.peer, args=("E", True)),
                    threading.Thread(target=self.peer, args=("F", False))]
        loopers = [threading.Thread(target=self.looper, args=(n, targets)) for n in range(2)]
        for t in threads + loopers:
            t.daemon = True
            t.start()
        deadline = time.monotonic() + 300
        for t in threads[:3]:
            t.join(max(0.1, deadline - time.monotonic()))
        self.fed.set()
        for t in loopers:
            t.join(max(0.1, deadline - time.monotonic()))
        self.stop.set()
        for t in threads[3:]:
            t.join(10)
        return not any(t.is_alive() for t in threads + loopers)


def run_race(harness, workdir, rounds, par, seed):
    branches = make_branches()
    want = reference(harness, workdir, branches)
    for n in range(rounds):
        datadir = tempfile.mkdtemp(prefix="race-", dir=workdir)
        node = started(harness, datadir, ["-par=%d" % par])
        for _, _, blk in branches["A"]:
            node.rpc("submitblock", blk.hex())
        r = Round(node, branches, seed + n)
        finished = r.run()
        alive = node.proc.poll() is None
        tip_ok = utxo_ok = False
        if alive and finished:
            try:
                offer_all(node, branches)
                got = facts(node)
                tip_ok, utxo_ok = got[0] == want[0], got[1] == want[1]
            except (RuntimeError, OSError) as e:
                r.error("final: %s" % e)
        code = stop(node) if node.proc.poll() is None else node.proc.returncode
        lines = node.output()
        abort = not alive or code != 0 or any("Assertion" in l or "EXCEPTION" in l for l in lines)
        print("round %d par %d abort %d hang %d tip_ok %d utxo_ok %d exit %d" %
              (n, par, abort, not finished, tip_ok, utxo_ok, code))
        print("calls %d %s" % (n, " ".join("%s=%d" % kv for kv in sorted(r.done.items()))))
        if abort or not finished or not tip_ok or not utxo_ok:
            for e in r.errors[:5]:
                print("detail error %s" % e)
            for l in [l for l in lines if "Assertion" in l][:3] + lines[-5:]:
                print("detail log %s" % l)
        sys.stdout.flush()
        shutil.rmtree(datadir, ignore_errors=True)
    print("rounds %d" % rounds)


def main():
    mode = sys.argv[1]
    if mode == "kill":
        run_kill(sys.argv[2], sys.argv[3])
    elif mode == "restart":
        run_restart(sys.argv[2], sys.argv[3])
    elif mode == "race":
        seed = int(sys.argv[6]) if len(sys.argv) > 6 else 1
        run_race(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), seed)
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
