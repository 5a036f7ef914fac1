#!/usr/bin/python3
"""A kill at every step of a -reindex start: a regression-test node with a
short chain is started with -reindex under the power-cut library
(src/test/powercut), which kills it (SIGKILL) before its k-th write-open,
sync or directory change in the data directory, for every k from 1 until a
start runs to its end without reaching k. With --powercut the data
directory is also rolled back to what a disk would have kept (unsynced
tails cut off) before the next start.

After every cut the node is started again without -reindex and must ask no
question, go on with the rebuild where one was begun, and reach the tip and
the gettxoutsetinfo hash of the chain it had before.

  reindex_kills.py BUILD_DIR [--blocks=N] [--jobs=J] [--stride=S] [--powercut]

BUILD_DIR holds src/test/inittest, src/test/powercut and
src/test/libpowercut_preload.so. Prints one "cut <k> ..." line per cut,
"FAIL <what>" for every failed expectation and at the end
"OK reindex-kills <cuts>" or "FAILED reindex-kills <count>"; the exit code
is 1 when anything failed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from powercut_campaign import Killed, Node  # noqa: E402
import rpckit  # noqa: E402

BASE = ["-connect=0", "-listen=0", "-disablewallet", "-checkblocks=0", "-checklevel=4"]


def wait_for(pred, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if pred():
            return True
        time.sleep(0.05)
    return False


def make_chain(build, work, nblocks):
    """A clean data directory holding nblocks blocks: (path, tip, coins hash)."""
    root = os.path.join(work, "clean")
    os.makedirs(root)
    node = Node(build, root, os.path.join(work, "clean.log"), ["-connect=0", "-listen=0"])
    if not node.start():
        raise RuntimeError("the node that makes the chain did not start")
    try:
        node.call("generatetoaddress", nblocks, node.call("getnewaddress"))
        tip = node.call("getbestblockhash")
        coins = node.call("gettxoutsetinfo")["hash_serialized"]
    finally:
        node.stop()
    return root, tip, coins


class Run:
    def __init__(self, build, work, clean, tip, coins, powercut):
        self.build = build
        self.work = work
        self.clean = clean
        self.tip = tip
        self.coins = coins
        self.powercut = powercut
        self.tool = os.path.join(build, "src/test/powercut")
        self.lock = threading.Lock()
        self.failures = []
        self.cuts = 0

    def fail(self, k, what, node=None):
        with self.lock:
            self.failures.append(what)
            print("FAIL cut %d: %s" % (k, what))
            if node:
                for line in node.log_tail(20):
                    print("  | " + line)
            sys.stdout.flush()

    def finished(self, node):
        return any("Reindexing finished" in l for l in node.log_since_start())

    def reindex_start(self, root, shadow, logpath, k):
        """A -reindex start under the library, killed before its k-th event
        (k = 0: never). Returns (node, killed, events counted)."""
        subprocess.run([self.tool, "arm", root, shadow], check=True)
        node = Node(self.build, root, logpath, BASE + ["-reindex"], shadow)
        if k:
            node.stop_at_event(k)
        try:
            node.start()
        except Killed:
            pass
        except BaseException:
            node.kill()
            raise
        # The reindex runs on after RPC answers: a kill may come later.
        wait_for(lambda: node.proc.poll() is not None or self.finished(node), 180)
        killed = node.proc.poll() is not None
        events = node.control()[0]
        if not killed:
            try:
                wait_for(lambda: node.call("getbestblockhash") == self.tip, 60)
            except (Killed, OSError, rpckit.RPCError):
                pass
            events = node.control()[0]
            node.stop()
        else:
            node.wait()
        return node, killed, events

    def count_events(self):
        """The events of a whole -reindex start, up to its end."""
        root = os.path.join(self.work, "count")
        shutil.copytree(self.clean, root, symlinks=True)
        node, killed, events = self.reindex_start(root, root + ".shadow", os.path.join(self.work, "count.log"), 0)
        ok = not killed and self.finished(node)
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(root + ".shadow", ignore_errors=True)
        if not ok:
            self.fail(0, "the uncut -reindex start did not finish", node)
            return 0
        return events

    def cut(self, k):
        root = os.path.join(self.work, "cut%d" % k)
        shadow = root + ".shadow"
        logpath = os.path.join(self.work, "cut%d.log" % k)
        shutil.copytree(self.clean, root, symlinks=True)
        after = None
        try:
            node, killed, _ = self.reindex_start(root, shadow, logpath, k)
            if not killed:
                return False
            what = node.last_event()
            rollback = ""
            if self.powercut:
                r = subprocess.run([self.tool, "rollback", root, shadow, "--mode=truncate", "--seed=%d" % k],
                                   capture_output=True, text=True)
                if r.returncode != 0:
                    self.fail(k, "rollback: " + (r.stdout + r.stderr).strip().replace("\n", "; "))
                rollback = " rollback[%s]" % (r.stdout.splitlines() or ["-"])[0]
            after = Node(self.build, root, logpath, BASE)
            started = after.start()
            out = after.log_since_start()
            questions = [l for l in out if l.startswith("QUESTION") or l.startswith("NONINTERACTIVE")]
            if questions:
                self.fail(k, "the start after the cut asked: %s" % questions[0], after)
            if not started:
                self.fail(k, "the start after the cut failed", after)
                after.kill()
                return True
            try:
                if not wait_for(lambda: after.call("getbestblockhash") == self.tip, 120):
                    self.fail(k, "the tip is %s at height %d, not %s" % (
                        after.call("getbestblockhash"), after.call("getblockcount"), self.tip), after)
                elif after.call("gettxoutsetinfo")["hash_serialized"] != self.coins:
                    self.fail(k, "the coins differ from those before the cut", after)
                resumed = any("Reindexing block file" in l for l in after.log_since_start())
            except (Killed, OSError, rpckit.RPCError) as e:
                self.fail(k, "a call after the cut failed: %s" % e, after)
                resumed = False
            after.stop()
            with self.lock:
                self.cuts += 1
                print("cut %d at[%s]%s %s" % (k, what, rollback, "reindexed-again" if resumed else "done"))
                sys.stdout.flush()
            return True
        finally:
            # A driver error leaves no node running.
            if after and after.proc and after.proc.poll() is None:
                after.kill()
            shutil.rmtree(root, ignore_errors=True)
            shutil.rmtree(shadow, ignore_errors=True)


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    opts = dict(a[2:].split("=", 1) if "=" in a else (a[2:], "1") for a in sys.argv[1:] if a.startswith("--"))
    if len(args) != 1:
        print(__doc__)
        return 2
    build = os.path.abspath(args[0])
    work = tempfile.mkdtemp(prefix="reindex_kills_")
    try:
        clean, tip, coins = make_chain(build, work, int(opts.get("blocks", "12")))
        run = Run(build, work, clean, tip, coins, "powercut" in opts)
        total = run.count_events()
        print("events of a whole -reindex start: %d" % total)
        sys.stdout.flush()
        stride = int(opts.get("stride", "1"))
        todo = list(range(1, total + 1, stride))
        lock = threading.Lock()

        def worker():
            while True:
                with lock:
                    if not todo:
                        return
                    k = todo.pop(0)
                try:
                    run.cut(k)
                except Exception as e:  # noqa: BLE001 - every failure is reported
                    run.fail(k, "driver error: %r" % e)

        threads = [threading.Thread(target=worker) for _ in range(int(opts.get("jobs", "4")))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        if total == 0 or run.failures:
            print("FAILED reindex-kills %d" % max(1, len(run.failures)))
            return 1
        print("OK reindex-kills %d" % run.cuts)
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
