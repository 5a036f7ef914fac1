#!/usr/bin/python3
"""A branch with more work that holds an invalid block, on the start-up
harness as a whole regression-test node over loopback, with the standard
library and Debian's python3-plyvel (to read and change the block index
from outside).

The chain A1..A300 is mined by the node. The branch B101..B301 on A100 is
built here from the layouts alone (a coinbase starting with the height,
the merkle root by double SHA-256, the scrypt proof of work, as
p2p_sync_checks.py builds them); B194 pays one unit more than its
coinbase may. B101..B300 are submitted and written with a full flush
(gettxoutsetinfo); then B301 makes the branch the most work, and the
reorganisation onto it fails at B194 and goes back to A300.

  failed_branch.py marks HARNESS DIR CASE [CASE ...]
      For each CASE, on a fresh data directory:
        reorg        the failed reorganisation above, then a flush and a
                     stop;
        invalidated  A1..A40 with a branch C26..C31 on A25, C26..C30
                     written with a flush before C31 arrives, then
                     invalidateblock A21 (the node moves to A20) and a
                     stop;
        older        the index of "reorg" as a node wrote it before the
                     marks of candidate selection were written: the mark of
                     B195..B300 taken off their records, B301's kept;
        unfailed     the index of "reorg" with B194's own mark taken off as
                     well: B195..B301 are marked for an ancestor that no
                     record marks (damage).
      Prints "<case> marks_written <0|1>" (every block above the invalid
      one is marked in the index the node wrote), "<case> question
      <lines|none>" (the next start: the rebuild question, its lines joined
      by "|"), "<case> fault <0|1>" (that start named an entry marked for a
      failed ancestor), "<case> tip_ok <0|1>" (that start is at the tip and
      coins hash of before the stop) and "<case> marks_kept <0|1>" (after
      it stopped, the index still marks every block above the invalid one).
  failed_branch.py stops HARNESS DIR ROUNDS
      The node holds A1..A300 and B101..B299 (written), with the
      consistency check on. In each round a copy starts, B300 and B301 are
      submitted
      and the stop command follows once the log has shown a number of tip
      changes, from 1 to nearly all of the 586 of the reorganisation and
      the way back, spread over the rounds. Prints per round "round <n>
      changes <count> exit <code> abort
      <0|1> stopped_at <height> question <lines|none> tip_ok <0|1>": the
      exit code of that stop, whether the node died on an assertion, the
      height of the chain state the next start loads (not 300: the stop came
      during the reorganisation), and whether that start asked nothing and
      reached A300 with its coins hash.
"""
import atexit
import http.client
import os
import shutil
import signal
import sys
import threading
import time

import plyvel

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from index_damage import block_key, build_record, index_path, parse_record, question_lines  # noqa: E402
from init_node import Node  # noqa: E402
from p2p_sync_checks import height_script, merkle_root, solve, subsidy  # noqa: E402
from vtlib import compact_size, dsha256, outpoint, push, ser_tx  # noqa: E402

OPTIONS = ["-keypool=1", "-connect=0", "-listen=0", "-checkblockindex=1"]
BLOCK_FAILED_VALID, BLOCK_FAILED_CHILD = 32, 64

# Every node made here, so that a driver that fails half way still ends
# them (atexit).
_nodes = []


def _end_nodes():
    for node in _nodes:
        if node.proc is not None and node.proc.poll() is None:
            node.proc.kill()
            node.proc.wait()


atexit.register(_end_nodes)


def new_node(harness, datadir, **kw):
    node = Node(harness, datadir, OPTIONS, console=True, **kw)
    _nodes.append(node)
    return node


def started(harness, datadir, **kw):
    os.makedirs(datadir, exist_ok=True)
    node = new_node(harness, datadir, **kw)
    if not node.start():
        node.wait()
        raise SystemExit("the node on %s did not start: %r" % (datadir, node.output()[-10:]))
    return node


def stop(node):
    try:
        node.rpc("stop")
    except (OSError, RuntimeError, http.client.HTTPException):
        pass
    return node.wait()


def facts(node):
    return node.rpc("getbestblockhash"), node.rpc("gettxoutsetinfo")["hash_serialized"]


def wait_tip(node, tip, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and node.rpc("getbestblockhash") != tip:
        time.sleep(0.1)
    return node.rpc("getbestblockhash") == tip


def branch(node, fork_height, last, bad, tag):
    """Blocks (height, hash hex, bytes) from fork_height + 1 to last on the
    node's active block at fork_height; the block at height bad pays one
    unit more than its coinbase may."""
    prev_hex = node.rpc("getblockhash", fork_height)
    ntime = node.rpc("getblock", prev_hex)["time"]
    prev = bytes.fromhex(prev_hex)[::-1]
    out = []
    for height in range(fork_height + 1, last + 1):
        cb = ser_tx({"version": 1, "locktime": 0,
                     "vin": [{"outpoint": outpoint(b"\x00" * 32, 0xFFFFFFFF),
                              "script": height_script(height) + push(tag.encode()), "seq": 0xFFFFFFFF}],
                     "vout": [{"value": subsidy(height) + (1 if height == bad else 0), "script": b"\x51"}]})
        header = solve(prev, merkle_root([dsha256(cb)]), ntime + height - fork_height)
        prev = dsha256(header)
        out.append((height, prev[::-1].hex(), header + compact_size(1) + cb))
    return out


def submit(node, blocks):
    for _, _, raw in blocks:
        node.rpc("submitblock", raw.hex())


def statuses(datadir, hashes):
    db = plyvel.DB(index_path(datadir), create_if_missing=False)
    try:
        return [parse_record(db.get(block_key(h)))["status"] for h in hashes]
    finally:
        db.close()


def clear_marks(datadir, hashes, mask):
    db = plyvel.DB(index_path(datadir), create_if_missing=False)
    try:
        for h in hashes:
            fields = parse_record(db.get(block_key(h)))
            fields["status"] &= ~mask
            db.put(block_key(h), build_record(fields), sync=True)
    finally:
        db.close()


def marked(datadir, failed, above):
    """Whether the index marks failed as invalid and every block of above
    as a descendant of an invalid block."""
    got = statuses(datadir, [failed] + above)
    return bool(got[0] & BLOCK_FAILED_VALID) and all(s & BLOCK_FAILED_CHILD for s in got[1:])


def failed_reorg(harness, datadir):
    """The failed reorganisation on datadir, the node stopped afterwards:
    (A300's facts, B194's hash, the hashes of B195..B301)."""
    node = started(harness, datadir)
    node.rpc("generate", 300)
    b = branch(node, 100, 301, 194, "branch B")
    submit(node, b[:-1])
    node.rpc("gettxoutsetinfo")
    submit(node, b[-1:])
    expect = facts(node)
    if expect[0] != node.rpc("getblockhash", 300) or node.rpc("getblockcount") != 300:
        raise SystemExit("the failed reorganisation did not go back to A300")
    stop(node)
    return expect, b[93][1], [h for _, h, _ in b[94:]]


def invalidated(harness, datadir):
    node = started(harness, datadir)
    chain_a = node.rpc("generate", 40)
    c = branch(node, 25, 31, None, "branch C")
    submit(node, c[:-1])
    node.rpc("gettxoutsetinfo")
    submit(node, c[-1:])
    node.rpc("invalidateblock", chain_a[20])
    expect = facts(node)
    if expect[0] != chain_a[19]:
        raise SystemExit("the invalidation did not move the node to A20")
    stop(node)
    return expect, chain_a[20], chain_a[21:] + [h for _, h, _ in c]


def run_marks(harness, datadir, cases):
    reorg_dir = None
    reorg = None
    for case in cases:
        work = os.path.join(datadir, case)
        if case == "invalidated":
            expect, failed, above = invalidated(harness, work)
        elif case in ("reorg", "older", "unfailed"):
            if reorg_dir is None:
                reorg_dir = os.path.join(datadir, "reorg-base")
                reorg = failed_reorg(harness, reorg_dir)
            shutil.copytree(reorg_dir, work)
            expect, failed, above = reorg
        else:
            raise SystemExit("unknown case " + case)
        print("%s marks_written %d" % (case, marked(work, failed, above)))
        if case == "older":
            clear_marks(work, above[:-1], BLOCK_FAILED_CHILD)
        elif case == "unfailed":
            clear_marks(work, [failed], BLOCK_FAILED_VALID)

        node = new_node(harness, work, answers="0")
        ready = node.start()
        tip_ok = False
        if ready:
            tip_ok = wait_tip(node, expect[0]) and facts(node) == expect
            code = stop(node)
            if code != 0:
                print("%s exit %d" % (case, code))
        else:
            node.wait()
        lines = node.output()
        print("%s question %s" % (case, "none" if ready else question_lines(lines, "QUESTION ", 3)))
        print("%s fault %d" % (case, any("marked failed" in l for l in lines)))
        print("%s tip_ok %d" % (case, tip_ok))
        print("%s marks_kept %d" % (case, ready and marked(work, failed, above)))
        shutil.rmtree(work)
    if reorg_dir is not None:
        shutil.rmtree(reorg_dir)


def run_stops(harness, datadir, rounds):
    base = os.path.join(datadir, "base")
    node = started(harness, base)
    node.rpc("generate", 300)
    b = branch(node, 100, 301, 194, "branch B")
    # Not B300: the entries loaded at a start tie on their sequence ids,
    # and a B300 of A300's work might win the tie there and then.
    submit(node, b[:-2])
    expect = facts(node)
    stop(node)

    for n in range(rounds):
        work = os.path.join(datadir, "round")
        shutil.copytree(base, work)
        # The tip changes 586 times on the way to B193 and back to A300.
        changes = 1 + n * 600 // max(rounds, 1)
        node = started(harness, work)
        mark = len(node.output())
        sender = threading.Thread(target=lambda: submit_quietly(node, b[-2:]))
        sender.start()
        with node.cond:
            while sender.is_alive() and sum("UpdateTip: new best=" in l for l in node.lines[mark:] if l) < changes:
                node.cond.wait(0.005)
        _quietly(node.rpc, "stop")
        code = node.wait()
        sender.join(60)
        abort = code == -signal.SIGABRT or any("Assertion" in l for l in node.output())
        if abort:
            for line in node.output()[-10:]:
                sys.stderr.write("said %s\n" % line)

        node = new_node(harness, work, answers="0")
        ready = node.start()
        tip_ok = False
        if ready:
            tip_ok = wait_tip(node, expect[0]) and facts(node) == expect
            stop(node)
        else:
            node.wait()
        print("round %d changes %d exit %d abort %d stopped_at %s question %s tip_ok %d" %
              (n, changes, code, abort, loaded_height(node.output()),
               "none" if ready else question_lines(node.output(), "QUESTION ", 3), tip_ok))
        sys.stdout.flush()
        shutil.rmtree(work)
    shutil.rmtree(base)


def loaded_height(lines):
    """The height of the chain state a start loaded, from its log."""
    for line in lines:
        if "LoadBlockIndexDB: hashBestChain=" in line and " height=" in line:
            return line.split(" height=", 1)[1].split()[0]
    return "none"


def _quietly(call, *args):
    """call(*args), where a node that stops may end the call without a
    reply."""
    try:
        call(*args)
    except (OSError, RuntimeError, ValueError, http.client.HTTPException):
        pass


def submit_quietly(node, blocks):
    for _, _, raw in blocks:
        _quietly(node.rpc, "submitblock", raw.hex())


def main():
    mode = sys.argv[1]
    if mode == "marks":
        run_marks(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "stops":
        run_stops(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
