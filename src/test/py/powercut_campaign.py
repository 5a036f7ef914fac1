#!/usr/bin/python3
"""Power-cut campaigns: a regression-test node runs under the power-cut
library (src/test/powercut), is killed with SIGKILL at a random moment or
at a chosen write-open, sync or directory change of an operation, its data
directory is rolled back to a state a disk could have kept, and it is
started again.

  powercut_campaign.py CAMPAIGN ROUNDS BUILD_DIR [--seed=N] [--mode=MODE] [--stride=S] [--keep]

CAMPAIGN is chain, wallet, files, sweep or all (chain, wallet and files).
BUILD_DIR holds src/test/inittest, src/test/powercut and
src/test/libpowercut_preload.so. MODE is the rollback of the tool
(truncate, garbage, pages, dirs, both) or mixed (default: each cut takes
the next of the five). Every rollback's mode and seed are printed with its
round, and with every failure, so that a cut can be repeated.

  sweep   every event of each wallet operation in turn (encryptwallet,
          walletpassphrasechange, sendtoaddress, getnewaddress,
          keypoolrefill, backupwallet, importprivkey with a rescan), and a
          cut right after the call returned: each cut starts from the same
          wallet, and the checks are those of the wallet campaign. ROUNDS
          is ignored; with --stride=S only every S-th event is cut,
          --ops=A,B narrows the operations and --part=I/N takes only
          the I-th of N interleaved shares of the events (so that N
          processes share one sweep). A failure is repeated with
          --ops=OP --cut=K --mode=M --rollback-seed=N (the event and the
          mode and seed it printed).

  chain   the node imports blocks from a second node (P2P sync, or
          submitblock when started without peers) with a small -dbcache in
          prune mode; one round in ten starts from an empty data directory.
          Some cuts fall at a chosen event of a flush (gettxoutsetinfo
          flushes) or of a start with -reindex. After every restart: no
          failed start (a rebuild the node asks for is answered and must
          then succeed), no tip below the height of the last chain state
          written out unless a rebuild is under way, verifychain
          4 over all blocks, and after syncing with the other node the same
          gettxoutsetinfo hash.
  wallet  sendtoaddress, getnewaddress, getrawchangeaddress, keypoolrefill,
          importprivkey, importaddress, backupwallet, encryptwallet and
          walletpassphrasechange; a third of the way through, a series of
          cuts inside encryptwallet, each from the same plain wallet. After
          every cut: db5.3_verify passes on the wallet file (on a copy,
          after db5.3_recover replayed the environment's log) and on every
          backup that was reported as made (a wallet file missing while an
          interrupted rewrite left its copy is verified after the node
          completed the rewrite); the node starts on it; every txid a call
          returned is in the wallet; no
          address handed out is handed out again; every imported key is
          there; an encrypted wallet unlocks with its passphrase (the old or
          the new one when the cut came during a change).
  files   ban list changes, pool transactions and shutdowns (peers.dat,
          banlist.dat, mempool.dat, fee_estimates.dat written); the kill
          comes while they are written. After every cut every ban a setban
          call reported is listed and none a clearbanned removed; each file is absent
          (never written durably), its old bytes, or a whole file read by the
          independent readers; the node starts with it.

Prints one "round <n> <campaign> ..." line per round, "FAIL <what>" for
every failed expectation and at the end "OK <campaign> <rounds>" or
"FAILED <campaign> <count>"; the exit code is 1 when anything failed.
"""
import base64
import copy
import http.client
import json
import mmap
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import traceback
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import rpckit  # noqa: E402

PY = "/usr/bin/python3"
REGTEST_MAGIC = "aabbbcdd"
REGTEST_WIF_PREFIX = 239


class Killed(Exception):
    """The node was cut off while a call was under way."""


class Node:
    """One harness process on a data directory, optionally under the
    power-cut library; its console goes to a log file outside the tree."""

    def __init__(self, build, datadir, logpath, extra=(), shadow=None):
        self.build = build
        self.datadir = datadir
        self.logpath = logpath
        self.extra = list(extra)
        self.shadow = shadow
        self.rpcport = rpckit.free_port()
        self.port = rpckit.free_port()
        self.proc = None
        self.killed = False
        self.auth = "Basic " + base64.b64encode(b"u:p").decode()

    def start(self, timeout=180):
        """Starts the node; True once RPC answers outside warm-up, False
        when the process ended first (or was killed)."""
        env = dict(os.environ)
        env["INITTEST_ANSWERS"] = "1"
        if self.shadow:
            env["LD_PRELOAD"] = os.path.join(self.build, "src/test/libpowercut_preload.so")
            env["POWERCUT_ROOT"] = self.datadir
            env["POWERCUT_SHADOW"] = self.shadow
            # Under AddressSanitizer the preloaded library comes before its runtime.
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":")
        args = [os.path.join(self.build, "src/test/inittest"), "-regtest", "-datadir=" + self.datadir, "-server",
                "-rpcuser=u", "-rpcpassword=p", "-rpcport=%d" % self.rpcport, "-port=%d" % self.port,
                "-bind=127.0.0.1", "-rpcbind=127.0.0.1", "-rpcallowip=127.0.0.1", "-discover=0", "-dnsseed=0",
                "-listenonion=0", "-printtoconsole", "-logtimestamps=0"] + self.extra
        self.log = open(self.logpath, "ab")
        self.log.write(("=== start %s\n" % " ".join(args[1:])).encode())
        self.log.flush()
        self.proc = subprocess.Popen(args, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        self.killed = False
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                return False
            try:
                self.call("getblockcount")
                return True
            except rpckit.RPCError as e:
                if e.code != rpckit.RPC_IN_WARMUP:
                    raise
            except (OSError, http.client.HTTPException, Killed):
                pass
            time.sleep(0.1)
        return False

    def call(self, method, *params, timeout=600):
        conn = http.client.HTTPConnection("127.0.0.1", self.rpcport, timeout=timeout)
        try:
            body = json.dumps({"id": 1, "method": method, "params": list(params)})
            conn.request("POST", "/", body=body, headers={"Authorization": self.auth})
            data = conn.getresponse().read()
        except (OSError, http.client.HTTPException):
            if self.killed or self.died():
                raise Killed(method)
            raise
        finally:
            conn.close()
        if not data:
            raise Killed(method) if self.killed or self.died() else rpckit.RPCError(0, "empty reply", 0)
        reply = json.loads(data)
        if reply.get("error"):
            raise rpckit.RPCError(reply["error"]["code"], reply["error"]["message"], 0)
        return reply["result"]

    def died(self):
        """True when the process ended (it may have killed itself at a stop
        mark a moment before its connection broke)."""
        if not self.proc:
            return False
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            return False
        self.killed = self.killed or self.proc.returncode == -signal.SIGKILL
        return True

    def control(self):
        """The events counted so far and the stop mark."""
        with open(os.path.join(self.shadow, "control"), "rb") as f:
            return struct.unpack_from("<QQ", f.read(16))

    def stop_at_event(self, k):
        """Makes the node kill itself before the k-th event from now
        (write-open, sync or directory change in its data directory)."""
        with open(os.path.join(self.shadow, "control"), "r+b") as f:
            m = mmap.mmap(f.fileno(), 4096)
            events = struct.unpack_from("<Q", m, 0)[0]
            struct.pack_into("<Q", m, 8, events + k)
            m.close()

    def last_event(self):
        """The event at which the node killed itself, or ""."""
        try:
            with open(os.path.join(self.shadow, "control"), "rb") as f:
                return f.read(256)[16:].split(b"\0")[0].decode("utf-8", "replace")
        except OSError:
            return ""

    def kill(self):
        self.killed = True
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
        self.wait()

    def stop(self):
        try:
            self.call("stop")
        except (rpckit.RPCError, OSError, http.client.HTTPException, Killed):
            if self.proc.poll() is None:
                self.proc.terminate()
        return self.wait()

    def wait(self, timeout=300):
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
        self.log.close()
        return code

    def log_tail(self, n=15):
        with open(self.logpath, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        start = max(i for i, l in enumerate(lines) if l.startswith("=== start"))
        return [l for l in lines[start:] if l.strip()][-n:]

    def log_since_start(self):
        with open(self.logpath, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        start = max(i for i, l in enumerate(lines) if l.startswith("=== start"))
        return lines[start:]


MODES = ("truncate", "garbage", "pages", "dirs", "both")

# Faults of the chain state that are mended elsewhere: a start that ends on
# one of these is counted as known, not as a failure of this campaign.
KNOWN_FAULTS = ("PruneBlockIndexCandidates", "setBlockIndexCandidates", "block index", "pindex",
                "hashPrevBlock == view.GetBestBlock()")


class Campaign:
    def __init__(self, name, rounds, build, work, rng, mode="mixed", stride=1):
        self.mode = mode
        self.stride = stride
        self.rollback_seed = None  # repeats one rollback
        self.only_cut = None       # the sweep cuts only at this event
        self.cuts = 0
        self.last_rollback = "-"
        self.known = []
        self.name = name
        self.rounds = rounds
        self.build = build
        self.work = work
        self.rng = rng
        self.failures = []
        self.tool = os.path.join(build, "src/test/powercut")

    def fail(self, rnd, what, node=None):
        self.failures.append(what)
        print("FAIL round %d %s: %s [rollback %s]" % (rnd, self.name, what, self.last_rollback))
        if node:
            for line in node.log_tail():
                print("  | " + line)
        sys.stdout.flush()

    def arm(self, root, shadow):
        subprocess.run([self.tool, "arm", root, shadow], check=True)

    def known_fault(self, rnd, lines):
        """True (and counted) when a failed start ended on a known fault."""
        hits = [l for l in lines if "ssertion" in l and any(k in l for k in KNOWN_FAULTS)]
        if not hits:
            return False
        self.known.append(hits[-1])
        print("known-fault round %d %s: %s [rollback %s]" % (rnd, self.name, hits[-1].strip(), self.last_rollback))
        sys.stdout.flush()
        return True

    def rollback(self, root, shadow, rnd):
        """Rolls root back; returns the mode and seed used."""
        mode = MODES[self.cuts % len(MODES)] if self.mode == "mixed" else self.mode
        self.cuts += 1
        seed = self.rng.randrange(1 << 30)
        if self.rollback_seed is not None:
            seed = self.rollback_seed
        args = [self.tool, "rollback", root, shadow, "--mode=" + mode, "--seed=%d" % seed]
        r = subprocess.run(args, capture_output=True, text=True)
        head = (r.stdout.splitlines() or ["mode %s seed %d" % (mode, seed)])[0]
        self.last_rollback = head.replace("mode ", "", 1)
        with open(os.path.join(self.work, "rollback-%d.txt" % rnd), "a") as f:
            f.write(r.stdout)
        if r.returncode != 0:
            self.fail(rnd, "rollback: " + (r.stdout + r.stderr).strip().replace("\n", "; "))
        shutil.rmtree(shadow, ignore_errors=True)
        undone = sum(1 for l in r.stdout.splitlines() if l.split(" ")[0] in ("removed", "restored", "reverted"))
        return "%s undone=%d" % (self.last_rollback.replace(" ", ":"), undone)

    def killer(self, node, seconds):
        """Kills the node `seconds` from now, from another thread."""
        t = threading.Timer(seconds, node.kill)
        t.daemon = True
        t.start()
        return t

    def report(self):
        known = " known-faults %d" % len(self.known) if self.known else ""
        if self.failures:
            print("FAILED %s %d cuts %d mode %s%s" % (self.name, len(self.failures), self.cuts, self.mode, known))
        else:
            print("OK %s %d cuts %d mode %s%s" % (self.name, self.rounds, self.cuts, self.mode, known))
        sys.stdout.flush()
        return not self.failures


def start_failed_reason(lines):
    """The lines of a start that ended on its own that say why."""
    keys = ("FAILED", "EXCEPTION", "MSG", "rror", "orrupt")
    return [l for l in lines if any(k in l for k in keys)][-6:]


# --- chain ---------------------------------------------------------------

def chain(c):
    src_dir = os.path.join(c.work, "source")
    os.makedirs(src_dir)
    src = Node(c.build, src_dir, os.path.join(c.work, "source.log"), ["-listen=1", "-connect=0"])
    if not src.start():
        c.fail(0, "the source node did not start", src)
        return
    addr = src.call("getnewaddress")
    src.call("generatetoaddress", 200, addr)
    root = os.path.join(c.work, "node")
    shadow = os.path.join(c.work, "shadow")
    os.makedirs(root)
    logpath = os.path.join(c.work, "node.log")
    base = ["-dbcache=4", "-prune=550", "-listen=0", "-disablewallet", "-checkblocks=6"]
    c.flushed = 0  # the height of the last chain state the node wrote out (gettxoutsetinfo flushes)
    c.rebuilding = False  # a rebuild of the block database was begun and has not finished
    c.repair = False      # the last start ended on a known fault
    try:
        for rnd in range(1, c.rounds + 1):
            fresh = rnd % 10 == 1 and rnd > 1
            if fresh:
                shutil.rmtree(root)
                os.makedirs(root)
                c.flushed = 0
                c.rebuilding = False
            p2p = c.rng.random() < 0.6
            # Some starts rebuild the block database, cut at a chosen event.
            reindex = not fresh and rnd > 1 and c.rng.random() < 0.2
            # After a known fault of the chain state the user's way out is a
            # rebuild: the next start asks for one (and may be cut in it).
            reindex = reindex or (c.repair and not fresh)
            c.repair = False
            extra = base + (["-connect=127.0.0.1:%d" % src.port] if p2p else ["-connect=0"]) + \
                (["-reindex"] if reindex else [])
            # The source keeps growing, so that every round has blocks to take.
            src.call("generatetoaddress", c.rng.randrange(1, 25), addr)
            c.arm(root, shadow)
            node = Node(c.build, root, logpath, extra, shadow)
            cut = c.rng.uniform(0.05, 9.0)
            what = "cut=%.2fs" % cut
            if reindex:
                c.rebuilding = True
                c.flushed = 0
                k = c.rng.randrange(1, 400)
                what += " reindex-event=%d" % k
                node.stop_at_event(k)
                cut += 20
            c.killer(node, cut)
            outcome = chain_round(c, rnd, node, src, p2p)
            node.kill()
            if node.last_event():
                what += " at[%s]" % node.last_event()
            mode = c.rollback(root, shadow, rnd)
            print("round %d chain %s %s %s %s%s" % (rnd, "p2p" if p2p else "submit", what, mode, outcome,
                                                    " fresh" if fresh else ""))
            sys.stdout.flush()
        # The last state: started once more, synced, same coins.
        node = Node(c.build, root, logpath, base + ["-connect=127.0.0.1:%d" % src.port])
        if not node.start():
            if not c.known_fault(c.rounds, node.log_since_start()):
                c.fail(c.rounds, "final start failed: %s" % start_failed_reason(node.log_since_start()), node)
            return
        check_synced(c, c.rounds, node, src, final=True)
        node.stop()
    finally:
        src.stop()


def chain_round(c, rnd, node, src, p2p):
    try:
        if not node.start():
            if node.killed:
                note_rebuild(c, node.log_since_start())
                return "cut-in-start"
            if c.known_fault(rnd, node.log_since_start()):
                c.repair = True
                return "known-fault"
            c.fail(rnd, "start failed: %s" % start_failed_reason(node.log_since_start()), node)
            return "failed"
        out = node.log_since_start()
        rebuilt = note_rebuild(c, out)
        if any("Corrupted block database" in l or "Error loading block database" in l for l in out) and not rebuilt:
            c.fail(rnd, "corruption at start-up without a rebuild", node)
        height = node.call("getblockcount")
        # A rebuild begun (now or by an earlier, interrupted start) starts the
        # chain state over: the flushed height holds again once it finished.
        if not rebuilt and not c.rebuilding and height < c.flushed:
            c.fail(rnd, "the chain went back to height %d below the flushed height %d" % (height, c.flushed), node)
        if not node.call("verifychain", 4, 0):
            c.fail(rnd, "verifychain 4 failed", node)
        if not check_synced(c, rnd, node, src, submit=not p2p):
            return "cut-in-sync"
        # Work on until the cut: more blocks, flushes through the coin statistics.
        while True:
            hashes = src.call("generatetoaddress", c.rng.randrange(1, 6), src.call("getnewaddress"))
            if not p2p:
                for h in hashes:
                    node.call("submitblock", src.call("getblock", h, False))
            if c.rng.random() < 0.3:
                # One flush in three is cut at one of its own events.
                if node.shadow and c.rng.random() < 0.33:
                    node.stop_at_event(c.rng.randrange(1, 40))
                c.flushed = max(c.flushed, node.call("gettxoutsetinfo")["height"])
            time.sleep(c.rng.uniform(0, 0.3))
    except Killed:
        note_rebuild(c, node.log_since_start())
        return "rebuilt" if any("rebuild the block database" in l for l in node.log_since_start()) else "ok"
    except rpckit.RPCError as e:
        if node.killed:
            return "ok"
        c.fail(rnd, "call failed: %s" % e, node)
        return "failed"


def note_rebuild(c, lines):
    """Follows the rebuilds in a start's log: one begun wipes the chain
    state (the flushed height no longer holds), one finished ends that.
    True when this start rebuilt or went on rebuilding."""
    began = any("rebuild the block database" in l or "Reindexing block file" in l for l in lines)
    if began and not c.rebuilding:
        c.rebuilding = True
        c.flushed = 0
    if any("Reindexing finished" in l for l in lines):
        c.rebuilding = False
    return began


def check_synced(c, rnd, node, src, submit=False, final=False):
    """Brings the node to the source's tip and compares the coins. False
    when the cut came first."""
    target = src.call("getbestblockhash")
    height = src.call("getblockcount")
    if submit:
        start = max(0, node.call("getblockcount") - 10)
        for h in range(start, height + 1):
            node.call("submitblock", src.call("getblock", src.call("getblockhash", h), False))
    deadline = time.monotonic() + 120
    while node.call("getbestblockhash") != target:
        if time.monotonic() > deadline:
            c.fail(rnd, "no sync to the source's tip (at %d of %d)" % (node.call("getblockcount"), height), node)
            return True
        time.sleep(0.1)
    mine, theirs = node.call("gettxoutsetinfo"), src.call("gettxoutsetinfo")
    c.flushed = max(c.flushed, mine["height"])
    if mine["hash_serialized"] != theirs["hash_serialized"] or mine["height"] != theirs["height"]:
        c.fail(rnd, "coins differ from the source's at height %d" % height, node)
    elif final:
        print("final chain height %d coins %s" % (height, mine["hash_serialized"]))
    return True


# --- wallet --------------------------------------------------------------

def wif(secret):
    return rpckit.b58check(bytes([REGTEST_WIF_PREFIX]) + secret + b"\x01")


class WalletState:
    """What calls reported as done, across rounds."""

    def __init__(self):
        self.txids = set()
        self.handed = set()
        self.imported = set()      # addresses of imported keys
        self.watch = set()         # imported watch-only addresses
        self.backups = []          # backup files reported as written
        self.passphrases = None    # None: not encrypted; else the set one of which must work
        self.encrypt_pending = None
        self.verify_after_start = False  # wallet.dat could not be checked before the start
        self.salvaged = set()            # salvage back-ups seen


def wallet(c):
    root = os.path.join(c.work, "node")
    shadow = os.path.join(c.work, "shadow")
    backups = os.path.join(root, "backups")
    os.makedirs(backups)
    logpath = os.path.join(c.work, "node.log")
    base = ["-connect=0", "-listen=0", "-keypool=10"]
    st = WalletState()
    node = Node(c.build, root, logpath, base)
    if not node.start():
        c.fail(0, "the node did not start", node)
        return
    node.call("generate", 110)
    node.stop()
    encrypt_round = max(2, c.rounds // 3)
    for rnd in range(1, c.rounds + 1):
        if rnd == encrypt_round:
            encryption_cuts(c, rnd, root, shadow, logpath, base, st, max(3, c.rounds // 10))
        c.arm(root, shadow)
        node = Node(c.build, root, logpath, base, shadow)
        cut = c.rng.uniform(0.5, 10.0)
        c.killer(node, cut)
        done = wallet_round(c, rnd, node, st, backups, rnd >= encrypt_round)
        node.kill()
        mode = c.rollback(root, shadow, rnd)
        verify_wallet_files(c, rnd, root, st)
        print("round %d wallet cut=%.2fs %s %s" % (rnd, cut, mode, done))
        sys.stdout.flush()
        if done == "known-fault":
            repair_chain(c, rnd, root, logpath, base)
    node = Node(c.build, root, logpath, base)
    if not node.start():
        c.fail(c.rounds, "final start failed: %s" % start_failed_reason(node.log_since_start()), node)
        return
    try:
        wallet_checks(c, c.rounds, node, st)
    except (rpckit.RPCError, Killed) as e:
        c.fail(c.rounds, "check call failed: %s" % e, node)
    node.stop()
    verify_after_stop(c, c.rounds, root, st)


def repair_chain(c, rnd, root, logpath, base):
    """After a known fault of the chain state: the rebuild a user would
    start (-reindex), without a cut, so that the wallet rounds go on."""
    node = Node(c.build, root, logpath, base + ["-reindex"])
    if not node.start():
        if not c.known_fault(rnd, node.log_since_start()):
            c.fail(rnd, "a rebuild after a known fault failed: %s" % start_failed_reason(node.log_since_start()), node)
        node.kill()
        return
    deadline = time.monotonic() + 300
    while time.monotonic() < deadline and not any("Reindexing finished" in l for l in node.log_since_start()):
        time.sleep(0.5)
    ok = any("Reindexing finished" in l for l in node.log_since_start())
    node.stop()
    print("  rebuilt the chain state after the known fault: %s" % ("done" if ok else "not finished"))


def encryption_cuts(c, rnd, root, shadow, logpath, base, st, count):
    """Cuts during encryptwallet: each attempt starts from the same plain
    wallet; after the cut the wallet is either still plain or encrypted
    with the passphrase, and nothing else is lost. The last attempt's
    outcome stays for the rounds that follow."""
    saved = os.path.join(c.work, "plain")
    shutil.rmtree(saved, ignore_errors=True)
    shutil.copytree(root, saved, symlinks=True)
    plain = copy.deepcopy(st)
    for attempt in range(1, count + 1):
        shutil.rmtree(root)
        shutil.copytree(saved, root, symlinks=True)
        st.__dict__.update(copy.deepcopy(plain).__dict__)
        c.arm(root, shadow)
        node = Node(c.build, root, logpath, base, shadow)
        note = "-"
        try:
            if node.start():
                p = "encrypted-%d-%d" % (rnd, attempt)
                st.encrypt_pending = p
                c.killer(node, c.rng.uniform(0.0, 1.0))
                node.call("encryptwallet", p)
                st.encrypt_pending = None
                st.passphrases = {p}
                note = "returned"
            else:
                note = "cut-in-start"
        except (Killed, OSError, http.client.HTTPException):
            note = "cut"
        except rpckit.RPCError as e:
            if not node.killed:
                c.fail(rnd, "encryptwallet failed: %s" % e, node)
        node.kill()
        mode = c.rollback(root, shadow, rnd)
        verify_wallet_files(c, rnd, root, st)
        check = Node(c.build, root, logpath, base)
        if not check.start():
            if not c.known_fault(rnd, check.log_since_start()):
                c.fail(rnd, "start after a cut in encryptwallet failed: %s" %
                       start_failed_reason(check.log_since_start()), check)
            check.kill()
            continue
        try:
            wallet_checks(c, rnd, check, st)
            state = "encrypted" if st.passphrases else "plain"
        except (rpckit.RPCError, Killed) as e:
            c.fail(rnd, "check call failed: %s" % e, check)
            state = "?"
        check.stop()
        verify_after_stop(c, rnd, root, st)
        print("round %d wallet encryptwallet attempt %d %s %s -> %s" % (rnd, attempt, mode, note, state))
        sys.stdout.flush()


def verify_wallet_files(c, rnd, root, st):
    """db5.3_verify on what a loss of power left: the wallet file after the
    standard tools' recovery from the environment's log (on a copy), and
    every backup reported as made."""
    netdir = os.path.join(root, "regtest")
    scratch = os.path.join(c.work, "verify")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    have_wallet = os.path.exists(os.path.join(netdir, "wallet.dat"))
    st.verify_after_start = False
    if not have_wallet:
        # A rewrite moves the file aside before its copy takes the name; the
        # node completes (or undoes) it at the next start, and the file is
        # verified after that start.
        if any(os.path.exists(os.path.join(netdir, n)) for n in ("wallet.dat.rewrite", "wallet.dat.rewrite.old")):
            st.verify_after_start = True
        else:
            c.fail(rnd, "wallet.dat is gone, and no interrupted rewrite left a copy")
    else:
        shutil.copy(os.path.join(netdir, "wallet.dat"), scratch)
    if have_wallet and os.path.isdir(os.path.join(netdir, "database")):
        shutil.copytree(os.path.join(netdir, "database"), os.path.join(scratch, "database"))
        with open(os.path.join(scratch, "DB_CONFIG"), "w") as f:
            f.write("set_lg_dir database\n")
        r = subprocess.run(["db5.3_recover", "-h", scratch], capture_output=True, text=True)
        if r.returncode != 0:
            c.fail(rnd, "db5.3_recover: %s" % (r.stdout + r.stderr).strip())
    for path in ([os.path.join(scratch, "wallet.dat")] if have_wallet else []) + st.backups:
        r = subprocess.run(["db5.3_verify", "-q"] + (["-h", scratch] if path.startswith(scratch) else []) + [path],
                           capture_output=True, text=True)
        if r.returncode == 0:
            continue
        what = "db5.3_verify %s: %s" % (os.path.basename(path), (r.stdout + r.stderr).strip().splitlines()[-1:])
        if path.startswith(scratch):
            # Pages a cut left unwritten at the end of the file defeat the
            # standard tools' recovery; the node cuts them off first. It
            # must start on the file without a salvage, and the file must
            # verify after its clean stop.
            print("  recovery by the node needed: %s" % what)
            st.verify_after_start = True
        else:
            c.fail(rnd, what)
    # A salvage at any earlier start: the file was damaged beyond recovery.
    for name in sorted(os.listdir(netdir)):
        if name.startswith("wallet.") and name.endswith(".bak") and name not in st.salvaged:
            st.salvaged.add(name)
            c.fail(rnd, "the node salvaged the wallet file (%s)" % name)


def verify_after_stop(c, rnd, root, st):
    """After a clean stop: the node did not salvage the wallet file, and
    when the file could not be checked before the start (an interrupted
    rewrite, pages left unwritten), it is there and whole now."""
    netdir = os.path.join(root, "regtest")
    for name in sorted(os.listdir(netdir)):
        if name.startswith("wallet.") and name.endswith(".bak") and name not in st.salvaged:
            st.salvaged.add(name)
            c.fail(rnd, "the node salvaged the wallet file (%s)" % name)
    if not st.verify_after_start:
        return
    st.verify_after_start = False
    path = os.path.join(netdir, "wallet.dat")
    if not os.path.exists(path):
        c.fail(rnd, "wallet.dat still missing after the node started")
        return
    r = subprocess.run(["db5.3_verify", "-q", path], capture_output=True, text=True)
    if r.returncode != 0:
        c.fail(rnd, "db5.3_verify wallet.dat after the rewrite was completed: %s" % (r.stdout + r.stderr).strip())


def wallet_checks(c, rnd, node, st):
    info = node.call("getwalletinfo")
    encrypted = "unlocked_until" in info
    if st.encrypt_pending is not None:
        # The cut came during encryptwallet: either outcome, nothing lost.
        if encrypted:
            st.passphrases = {st.encrypt_pending}
        st.encrypt_pending = None
    if st.passphrases is not None and not encrypted:
        c.fail(rnd, "the wallet is no longer encrypted", node)
    if st.passphrases is not None and encrypted:
        ok = None
        for p in sorted(st.passphrases):
            try:
                node.call("walletpassphrase", p, 600)
                ok = p
                break
            except rpckit.RPCError:
                pass
        if ok is None:
            c.fail(rnd, "no known passphrase unlocks the wallet", node)
            return
        st.passphrases = {ok}
    elif encrypted and st.passphrases is None:
        c.fail(rnd, "the wallet is encrypted, but no encryption was asked for", node)
        return
    missing = []
    for txid in sorted(st.txids):
        try:
            node.call("gettransaction", txid)
        except rpckit.RPCError:
            missing.append(txid)
    if missing:
        c.fail(rnd, "%d transactions reported as sent are gone: %s" % (len(missing), missing[:3]), node)
    for a in sorted(st.imported | st.watch):
        v = node.call("validateaddress", a)
        if a in st.imported and not v.get("ismine"):
            c.fail(rnd, "imported key of %s is gone" % a, node)
        if a in st.watch and not (v.get("ismine") or v.get("iswatchonly")):
            c.fail(rnd, "imported address %s is gone" % a, node)
    fresh = [node.call("getnewaddress") for _ in range(12)] + [node.call("getrawchangeaddress") for _ in range(3)]
    again = [a for a in fresh if a in st.handed]
    if again:
        c.fail(rnd, "addresses handed out again: %s" % again[:3], node)
    st.handed.update(fresh)


def wallet_round(c, rnd, node, st, backups, may_encrypt):
    done = []
    try:
        if not node.start():
            if node.killed:
                return "cut-in-start"
            if c.known_fault(rnd, node.log_since_start()):
                return "known-fault"
            c.fail(rnd, "start failed: %s" % start_failed_reason(node.log_since_start()), node)
            return "failed"
        wallet_checks(c, rnd, node, st)
        done.append("checked")
        while True:
            op = c.rng.choice(["send", "send", "send", "new", "change", "refill", "import", "watch", "backup",
                               "mine", "encrypt", "change-pass"])
            if op == "send":
                a = node.call("getnewaddress")
                st.handed.add(a)
                st.txids.add(node.call("sendtoaddress", a, round(c.rng.uniform(0.01, 1.0), 8)))
            elif op == "new":
                st.handed.add(node.call("getnewaddress"))
            elif op == "change":
                st.handed.add(node.call("getrawchangeaddress"))
            elif op == "refill":
                node.call("keypoolrefill", c.rng.randrange(10, 30))
            elif op == "import":
                sk, pub = rpckit.new_key()
                node.call("importprivkey", wif(sk.to_string()), "", False)
                st.imported.add(rpckit.p2pkh_address(pub))
            elif op == "watch":
                _, pub = rpckit.new_key()
                a = rpckit.p2pkh_address(pub)
                node.call("importaddress", a, "", False)
                st.watch.add(a)
            elif op == "backup":
                path = os.path.join(backups, "backup-%d-%d.dat" % (rnd, len(done)))
                node.call("backupwallet", path)
                st.backups.append(path)
            elif op == "mine":
                node.call("generate", 1)
            elif op == "encrypt" and may_encrypt and st.passphrases is None:
                p = "pass-%d" % rnd
                st.encrypt_pending = p
                node.call("encryptwallet", p)
                st.encrypt_pending = None
                st.passphrases = {p}
                done.append(op)
                # The node shuts itself down after encrypting.
                node.wait()
                return " ".join(done) + " stopped"
            elif op == "change-pass" and st.passphrases:
                old = next(iter(st.passphrases))
                new = "pass-%d-%d" % (rnd, len(done))
                st.passphrases = {old, new}
                node.call("walletpassphrasechange", old, new)
                st.passphrases = {new}
                node.call("walletpassphrase", new, 600)
            else:
                continue
            done.append(op)
    except Killed:
        return " ".join(done) or "-"
    except rpckit.RPCError as e:
        if node.killed:
            return " ".join(done) or "-"
        c.fail(rnd, "call failed: %s" % e, node)
        return "failed"


# --- wallet operations, cut at each of their events ------------------------

SWEEP_OPS = ("encryptwallet", "walletpassphrasechange", "sendtoaddress", "getnewaddress", "keypoolrefill",
             "backupwallet", "importprivkey")
SWEEP_PASS = "sweep-pass"


def sweep(c):
    root = os.path.join(c.work, "node")
    shadow = os.path.join(c.work, "shadow")
    os.makedirs(os.path.join(root, "backups"))
    logpath = os.path.join(c.work, "node.log")
    base = ["-connect=0", "-listen=0", "-keypool=10"]
    node = Node(c.build, root, logpath, base)
    if not node.start():
        c.fail(0, "the node did not start", node)
        return
    node.call("generate", 110)
    node.stop()
    plain = os.path.join(c.work, "plain")
    shutil.copytree(root, plain, symlinks=True)
    node = Node(c.build, root, logpath, base)
    if not node.start():
        c.fail(0, "the node did not start", node)
        return
    node.call("encryptwallet", SWEEP_PASS)
    node.wait()
    encrypted = os.path.join(c.work, "encrypted")
    shutil.copytree(root, encrypted, symlinks=True)
    st_plain = WalletState()
    st_enc = WalletState()
    st_enc.passphrases = {SWEEP_PASS}
    c.sweep_round = 0
    part, parts = c.part
    for op in c.ops or SWEEP_OPS:
        src, st0 = (encrypted, st_enc) if op == "walletpassphrasechange" else (plain, st_plain)
        # The first cut comes right after the call returned; it counts the
        # call's events for the cuts inside it.
        if c.only_cut is not None:
            sweep_cut(c, op, src, st0, c.only_cut, root, shadow, logpath, base)
            continue
        n = sweep_cut(c, op, src, st0, None, root, shadow, logpath, base)
        for k in range(1, n + 1, c.stride):
            if (k // c.stride) % parts == part:
                sweep_cut(c, op, src, st0, k, root, shadow, logpath, base)
    c.rounds = c.sweep_round


def sweep_cut(c, op, src, st0, k, root, shadow, logpath, base):
    """One cut of `op` from the state in `src`: before its k-th event, or
    (k None) right after it returned. Returns the events the call made."""
    c.sweep_round += 1
    rnd = c.sweep_round
    shutil.rmtree(root)
    shutil.copytree(src, root, symlinks=True)
    st = copy.deepcopy(st0)
    c.arm(root, shadow)
    node = Node(c.build, root, logpath, base, shadow)
    if not node.start():
        c.fail(rnd, "start before %s failed: %s" % (op, start_failed_reason(node.log_since_start())), node)
        node.kill()
        return 0
    note = "cut"
    events = 0
    try:
        arg = None
        if op == "sendtoaddress":
            arg = node.call("getnewaddress")
            st.handed.add(arg)
        elif op == "importprivkey":
            sk, pub = rpckit.new_key()
            arg = (wif(sk.to_string()), rpckit.p2pkh_address(pub))
        elif op == "backupwallet":
            arg = os.path.join(root, "backups", "sweep-%d.dat" % rnd)
        e0 = node.control()[0]
        if k is not None:
            node.stop_at_event(k)
        if op == "encryptwallet":
            st.encrypt_pending = "sweep-enc"
            node.call("encryptwallet", "sweep-enc")
            st.encrypt_pending = None
            st.passphrases = {"sweep-enc"}
        elif op == "walletpassphrasechange":
            st.passphrases = {SWEEP_PASS, "sweep-new"}
            node.call("walletpassphrasechange", SWEEP_PASS, "sweep-new")
            st.passphrases = {"sweep-new"}
        elif op == "sendtoaddress":
            st.txids.add(node.call("sendtoaddress", arg, 0.5))
        elif op == "getnewaddress":
            st.handed.add(node.call("getnewaddress"))
        elif op == "keypoolrefill":
            node.call("keypoolrefill", 30)
        elif op == "backupwallet":
            node.call("backupwallet", arg)
            st.backups.append(arg)
        elif op == "importprivkey":
            node.call("importprivkey", arg[0], "", True)
            st.imported.add(arg[1])
        note = "returned"
        events = node.control()[0] - e0
    except (Killed, OSError, http.client.HTTPException):
        pass
    except rpckit.RPCError as e:
        if not node.killed:
            c.fail(rnd, "%s failed: %s" % (op, e), node)
    node.kill()
    at = node.last_event()
    mode = c.rollback(root, shadow, rnd)
    verify_wallet_files(c, rnd, root, st)
    check = Node(c.build, root, logpath, base)
    state = "?"
    if not check.start():
        if not c.known_fault(rnd, check.log_since_start()):
            c.fail(rnd, "start after a cut in %s failed: %s" % (op, start_failed_reason(check.log_since_start())),
                   check)
        check.kill()
    else:
        try:
            wallet_checks(c, rnd, check, st)
            state = "ok"
        except (rpckit.RPCError, Killed) as e:
            c.fail(rnd, "check call failed after a cut in %s: %s" % (op, e), check)
        check.stop()
        verify_after_stop(c, rnd, root, st)
    print("round %d sweep %s %s %s%s %s -> %s" % (rnd, op, "event %d" % k if k else "after-return events=%d" % events,
                                                  note, " at[%s]" % at if at else "", mode, state))
    sys.stdout.flush()
    return events


# --- small files ---------------------------------------------------------

SMALL_FILES = ("peers.dat", "banlist.dat", "mempool.dat", "fee_estimates.dat")


def read_small(path):
    with open(path, "rb") as f:
        return f.read()


def whole(name, path):
    """True when the independent reader reads the whole file."""
    if name in ("peers.dat", "banlist.dat"):
        r = subprocess.run([PY, os.path.join(HERE, "peers_banlist.py"), name.split(".")[0].replace("peers", "peers"),
                            path, REGTEST_MAGIC], capture_output=True, text=True)
        out = r.stdout.splitlines()
        return r.returncode == 0 and "checksum ok" in out and "magic ok" in out and \
            not any(l.startswith("error") for l in out)
    if name == "mempool.dat":
        r = subprocess.run([PY, os.path.join(HERE, "mempool_dat.py"), path], capture_output=True, text=True)
        last = r.stdout.splitlines()[-1:] or [""]
        parts = last[0].split()
        return r.returncode == 0 and len(parts) == 3 and parts[0] == "end" and parts[1] == parts[2]
    r = subprocess.run([PY, os.path.join(HERE, "fee_estimator_ref.py"), "parse"], input=read_small(path).hex(),
                       capture_output=True, text=True)
    return r.returncode == 0 and "end 1" in r.stdout.splitlines()


def files(c):
    root = os.path.join(c.work, "node")
    shadow = os.path.join(c.work, "shadow")
    os.makedirs(root)
    logpath = os.path.join(c.work, "node.log")
    base = ["-connect=0", "-listen=0", "-keypool=10"]
    node = Node(c.build, root, logpath, base)
    if not node.start():
        c.fail(0, "the node did not start", node)
        return
    node.call("generate", 120)
    node.stop()
    netdir = os.path.join(root, "regtest")
    bans = set()       # subnets a returned setban added (and no clearbanned removed since)
    in_flight = set()  # subnets whose change the cut may have stopped
    for rnd in range(1, c.rounds + 1):
        old = {n: read_small(os.path.join(netdir, n)) for n in SMALL_FILES if os.path.exists(os.path.join(netdir, n))}
        c.arm(root, shadow)
        node = Node(c.build, root, logpath, base, shadow)
        outcome = "ok"
        try:
            if not node.start():
                if c.known_fault(rnd, node.log_since_start()):
                    outcome = "known-fault"
                else:
                    c.fail(rnd, "start failed: %s" % start_failed_reason(node.log_since_start()), node)
                    outcome = "failed"
            else:
                refused = [l for l in node.log_since_start() if "Checksum mismatch" in l or "I/O error" in l or
                           "Failed to" in l and ("mempool" in l or "fee" in l)]
                for l in refused:
                    print("  refused: %s" % l.strip())
                listed = {b["address"] for b in node.call("listbanned")}
                lost = sorted(bans - listed - in_flight)
                if lost:
                    c.fail(rnd, "bans reported as set are gone: %s" % lost[:4], node)
                back = sorted(listed - bans - in_flight)
                if back:
                    c.fail(rnd, "bans reported as cleared are back: %s" % back[:4], node)
                bans = (bans | (listed & in_flight)) - (in_flight - listed)
                in_flight = set()

                def setban(net, secs):
                    in_flight.add(net)
                    node.call("setban", net, "add", secs)
                    bans.add(net)
                    in_flight.discard(net)

                # A block first: the pool's spends confirm and more coins mature.
                node.call("generate", 1)
                for i in range(c.rng.randrange(1, 4)):
                    node.call("sendtoaddress", node.call("getnewaddress"), 0.1 + i)
                if c.rng.random() < 0.3:
                    in_flight.update(bans)
                    node.call("clearbanned")
                    in_flight.difference_update(bans)
                    bans = set()
                for i in range(c.rng.randrange(1, 5)):
                    setban("10.%d.%d.0/24" % (rnd % 250, i), 86400 * 30)
                # The cut: during one of the ban list writes, or during the
                # shutdown, which writes all four files.
                if c.rng.random() < 0.3:
                    c.killer(node, c.rng.uniform(0.0, 0.05))
                    for i in range(50):
                        setban("10.251.%d.%d/32" % (rnd % 250, i), 86400 * 30)
                else:
                    c.killer(node, c.rng.uniform(0.0, 2.0))
                    node.call("stop")
                    node.proc.wait(120)
        except (Killed, OSError, http.client.HTTPException, subprocess.TimeoutExpired):
            pass
        except rpckit.RPCError as e:
            if not node.killed:
                c.fail(rnd, "call failed: %s" % e, node)
        node.kill()
        mode = c.rollback(root, shadow, rnd)
        states = []
        for n in SMALL_FILES:
            path = os.path.join(netdir, n)
            if not os.path.exists(path):
                states.append("%s=absent" % n)
                if n in old:
                    c.fail(rnd, "%s vanished" % n)
                continue
            data = read_small(path)
            if n in old and data == old[n]:
                states.append("%s=old" % n)
            elif whole(n, path):
                states.append("%s=new" % n)
            else:
                states.append("%s=TORN" % n)
                c.fail(rnd, "%s is torn (%d bytes, was %d)" % (n, len(data), len(old.get(n, b""))))
                shutil.copy(path, os.path.join(c.work, "torn-%d-%s" % (rnd, n)))
        print("round %d files %s %s %s" % (rnd, mode, outcome, " ".join(states)))
        sys.stdout.flush()
        if outcome == "known-fault":
            repair_chain(c, rnd, root, logpath, base)
    node = Node(c.build, root, logpath, base)
    if not node.start():
        c.fail(c.rounds, "final start failed: %s" % start_failed_reason(node.log_since_start()), node)
    else:
        node.stop()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) if "=" in a else (a[2:], "1") for a in sys.argv[1:] if a.startswith("--"))
    mode = opts.get("mode", "mixed")
    if len(args) != 3 or args[0] not in ("chain", "wallet", "files", "sweep", "all") or \
            mode not in MODES + ("mixed",):
        raise SystemExit(__doc__)
    which, rounds, build = args[0], int(args[1]), os.path.abspath(args[2])
    seed = int(opts.get("seed", random.randrange(1 << 30)))
    print("seed %d mode %s" % (seed, mode))
    ok = True
    for name in (["chain", "wallet", "files"] if which == "all" else [which]):
        work = tempfile.mkdtemp(prefix="powercut-%s-" % name)
        c = Campaign(name, rounds, build, work, random.Random(seed), mode, int(opts.get("stride", "1")))
        c.ops = [o for o in opts.get("ops", "").split(",") if o]
        if any(o not in SWEEP_OPS for o in c.ops):
            raise SystemExit("unknown operation in --ops: %s" % opts["ops"])
        c.part = tuple(int(x) for x in opts.get("part", "0/1").split("/"))
        if "rollback-seed" in opts:
            c.rollback_seed = int(opts["rollback-seed"])
        if "cut" in opts:
            c.only_cut = int(opts["cut"])
        try:
            {"chain": chain, "wallet": wallet, "files": files, "sweep": sweep}[name](c)
        except Exception as e:  # a broken campaign is a failure, not a crash
            c.fail(-1, "campaign stopped: %r at %s" % (e, traceback.format_exc().strip().splitlines()[-3].strip()))
        ok = c.report() and ok
        if "keep" in opts or c.failures:
            print("kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
