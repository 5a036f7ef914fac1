#!/usr/bin/python3
"""Drives the headless start-up harness over a damaged block index and over
a node killed with SIGKILL, with the standard library and Debian's
python3-plyvel (for the damage done from outside).

  index_damage.py damage HARNESS DIR CASE [CASE ...]
      mines a chain of 200 blocks (and 50 more for the cases that mix an
      index and a chain state of different heights), stops the node, then
      for each CASE damages a copy of the data directory and starts on it:
      once answering the rebuild question with Abort, once with OK. Prints
      per case "<case> question <its lines joined by |>" (or "none"),
      "<case> noninteractive <its lines>", "<case> said_behind <0|1>" (the
      log says the index is behind the chain state), "<case> exit_abort
      <code>",
      "<case> tip_ok <0|1>" (the tip after the answer OK, reached within 60 s,
      is the undamaged one), "<case> utxo_ok <0|1>" (the same coins hash),
      "<case> signal <0|1>" (a start ended by a signal).
  index_damage.py crash HARNESS DIR ROUNDS SEED
      a lone node: round 0 mines 101 blocks, each later round 10 (the
      calls' results named), reads balance, immature balance and the
      confirmations of every wallet transaction, waits a moment chosen
      from SEED (0 to 400 ms) and kills the node with SIGKILL; the next
      start must find everything named before. Prints "round <n> missing
      <count> wallet_same <0|1> height <h>" per round, then after a start
      with -reindex "reindex_same <0|1>".
  index_damage.py synccrash HARNESS DIR_A DIR_B BLOCKS
      node A mines BLOCKS blocks, node B syncs them over P2P and is killed
      with SIGKILL once it has them all; B started alone again prints
      "synced <h>", "after <h>", "same_tip <0|1>".

  index_damage.py invalidated HARNESS DIR CASE [CASE ...]
      a chain A1..A40 with a valid branch C21..C30 off A20; invalidateblock
      A21 moves the node to C30 and a stop writes the index with the marks.
      Each CASE starts on that index with the chain state of before the
      invalidation, at A40 ("tip") or A35 ("between"): what the node writes
      when the hourly index write came after an invalidation but before the
      coins were flushed; "tail" is "tip" after five more blocks C31..C35
      were stored and the node was killed before the index heard of them.
      Prints "<case> question <lines|none>", "<case> tip_ok", "<case>
      utxo_ok" (C30, or C35 for "tail", and its coins hash within 60 s) and
      "<case> restart_ok" (a second start: no question, the same tip).
  index_damage.py blockfiles HARNESS DIR CASE [CASE ...]
      node A mines 300 blocks; node T holds them in three block files
      (0-99, 100-199 and 200-300, written here and reindexed). For each CASE
      the middle file of a copy of T is damaged (below), T starts (prints
      "<case> first_start <0|1>", 1 for a start without question), the
      independent peer asks T for a damaged block ("<case> refused <0|1>":
      a "notfound" for it, no block) and then for a good one ("<case>
      served <0|1>"), a fresh node syncs from T ("<case> sync_stuck <0|1>":
      it stops below the damage) while T stays up ("<case> node_up <0|1>",
      and "<case> logged <0|1>": the log names blk00001.dat and a
      position), T is stopped ("<case> exit_stop <code>"); the next start
      asks the question ("<case> question <lines|none>", "<case> exit_abort
      <code>"), and the rebuild with A as its peer reaches A's tip and coins
      ("<case> tip_ok", "<case> utxo_ok"), "<case> signal <0|1>".
      Also "<case> getblock <0|1>": getblock of the damaged block answers
      "Can't read block from disk".
      Cases: emptied (file cut to 0 bytes), halved (cut to half), foreign
      (another chain's blocks of the same heights), page (the 4 KiB page
      under the record of the block at height 150 zeroed), afterheader (the
      4 KiB that start right after the 80-byte header of the block at height
      150 zeroed: its header still reads), position (one byte of the index
      record of the block at height 150 changed: its data position off by
      one).
  index_damage.py reorgdamage HARNESS DIR
      a chain A1..A30 and a branch B11..B35 of more work, invalidated at B11
      so that A30 is the tip; stopped. A reference copy reconsiders B11 and
      goes to B35. On the node, the 4 KiB after B20's 80-byte header are
      zeroed and reconsiderblock B11 makes it reorganise onto the branch.
      Prints "stopped <0|1>" (the node ended by itself within 20 s),
      "exit_reorg <code>", "log_growth <bytes>" (debug.log from the call to
      the end), "logged <0|1>" (the log names blk00000.dat and B20's
      position), then for the next start "reorg question <lines|none>",
      "exit_abort <code>", and for the rebuild with the reference as its
      peer "tip_ok <0|1>", "utxo_ok <0|1>" (B35 and the reference's coins
      hash).
  index_damage.py passing HARNESS DIR_T DIR_B
      node T mines 200 blocks; node B syncs from T while T's blk00000.dat is
      moved away and back five times (0.05 to 0.5 s each). Meanwhile an
      independent peer asks T for block 100: "moved_refused <0|1>" (a
      notfound while the file is away), "moved_getblock_refused <0|1>" (and
      getblock fails), "moved_served <0|1>" (the block once it is back).
      Then getblock of block 100 on a kept-alive RPC connection while T may
      open no descriptor: "emfile_refused <0|1>", "emfile_logged <0|1>"
      (the log names the cause), "emfile_served <0|1>" (after). T is
      stopped and started: "passing restart_question <lines|none>", "all_read
      <0|1>" (getblock of every block). Then damage that a start clears:
      the 4 KiB after block 150's header zeroed while T runs, asked for
      ("restored_refused <0|1>"), the file restored while T is stopped:
      "passing restored_question <lines|none>", "restored_cleared <0|1>"
      (the log says the record is cleared), "passing restored_again
      <lines|none>" (a further start). Last, the same damage left in place:
      "damaged_refused <0|1>", "passing damaged_question <lines|none>".
  index_damage.py withheld HARNESS DIR ROUNDS
      node S mines 30 x ROUNDS blocks; the independent peer serves them to a
      fresh node T, 30 a round, withholding the 11th of each round; once T
      has the other 29 it is killed with SIGKILL. Every readable record of
      T's block files is noted, T restarts, the peer serves the round again
      in full, and the records noted are read back. Prints "round <n> changed
      <count> of <records> height <h>" per round.

The cases of damage:
  middle       the record of the block at height 100 removed
  end          the records of the last 5 blocks removed
  tip          the record of the tip alone removed
  behind       the index of height 200 with the chain state of height 250
  ahead        the index of height 250 with the chain state of height 200
  orphan       a record added whose parent has no record
  truncated    the value of the record at height 150 cut short
  last-1, last-2, last-max
               the last block file's number set to -1, -2 and 2^31-1
  file         the record at height 150 pointing into block file 7
  position     the record at height 150 pointing past the recorded end
  bestblock    the chain state's best-block record removed, its coins kept
"""
import base64
import errno
import hashlib
import http.client
import json
import os
import random
import resource
import shutil
import signal
import struct
import sys
import time

import plyvel

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import p2p_peer  # noqa: E402
import init_node  # noqa: E402
from init_node import wait_height  # noqa: E402
from vtlib import Reader, compact_size, dsha256  # noqa: E402

OBF_KEY = b"\x0e\x00obfuscate_key"
# A fresh wallet fills a key pool of 100 keys, each written with a sync,
# before the node leaves warm-up: on a busy disk that alone outlasts a
# start's time-out. The drivers' nodes need one key at a time.
KEYPOOL = "-keypool=1"


# Every node started, so that a driver that fails half-way ends them all.
STARTED = []


def Node(harness, datadir, extra=(), **kw):
    node = init_node.Node(harness, datadir, [KEYPOOL] + list(extra), **kw)
    STARTED.append(node)
    return node


def with_cleanup(run, *args):
    """run(*args), then kills every node still running (a failure half-way
    leaves some)."""
    try:
        run(*args)
    finally:
        for node in STARTED:
            if node.proc is not None and node.proc.poll() is None:
                node.proc.kill()
                node.proc.wait()


def enc_varint(n):
    """The node's VarInt: base 128, most significant group first, each
    continued group one less than its digit."""
    out = []
    while True:
        out.append((n & 0x7F) | (0x80 if out else 0))
        if n <= 0x7F:
            break
        n = (n >> 7) - 1
    return bytes(reversed(out))


def block_key(hash_hex):
    return b"b" + bytes.fromhex(hash_hex)[::-1]


def netdir(datadir):
    return os.path.join(datadir, "regtest")


def index_path(datadir):
    return os.path.join(netdir(datadir), "blocks", "index")


def stop(node):
    node.rpc("stop")
    return node.wait()


def explain(node, what):
    """What a node that went wrong knows and does, for the test's log: its
    chain tips, where its threads are and what it said last."""
    sys.stderr.write("%s\n" % what)
    try:
        for tip in node.rpc("getchaintips"):
            sys.stderr.write("chaintip %d %s %s\n" % (tip["height"], tip["hash"], tip["status"]))
    except (OSError, RuntimeError, ValueError) as e:
        sys.stderr.write("getchaintips failed: %s\n" % e)
    for line in node.stacks():
        sys.stderr.write("stack %s\n" % line)
    for line in node.output()[-80:]:
        sys.stderr.write("said %s\n" % line)


def chain_facts(node):
    return node.rpc("getbestblockhash"), node.rpc("gettxoutsetinfo")["hash_serialized"]


def parse_record(value):
    r = Reader(value)
    fields = {"client": r.varint(), "height": r.varint(), "status": r.varint(), "ntx": r.varint()}
    fields["file"] = r.varint() if fields["status"] & (8 | 16) else None
    fields["data"] = r.varint() if fields["status"] & 8 else None
    fields["undo"] = r.varint() if fields["status"] & 16 else None
    fields["header"] = r.take(80)
    return fields


def build_record(f):
    out = enc_varint(f["client"]) + enc_varint(f["height"]) + enc_varint(f["status"]) + enc_varint(f["ntx"])
    for name in ("file", "data", "undo"):
        if f[name] is not None:
            out += enc_varint(f[name])
    return out + f["header"]


def damage(case, datadir, hashes, pristine250):
    """Applies one case to the closed databases of datadir. hashes[h] is the
    block hash at height h of the 200-block chain."""
    if case in ("behind", "ahead"):
        # Mix the 200-block directory with the one of 250 blocks: the block
        # files always from 250, which hold every block.
        keep = "chainstate" if case == "behind" else os.path.join("blocks", "index")
        mixed = os.path.join(netdir(datadir), keep)
        shutil.rmtree(mixed)
        shutil.copytree(os.path.join(netdir(pristine250), keep), mixed)
        for name in os.listdir(os.path.join(netdir(pristine250), "blocks")):
            src = os.path.join(netdir(pristine250), "blocks", name)
            if os.path.isfile(src):
                shutil.copy(src, os.path.join(netdir(datadir), "blocks", name))
        return
    if case == "bestblock":
        db = plyvel.DB(os.path.join(netdir(datadir), "chainstate"), create_if_missing=False)
        try:
            assert db.get(b"B") is not None
            db.delete(b"B", sync=True)
        finally:
            db.close()
        return
    db = plyvel.DB(index_path(datadir), create_if_missing=False)
    try:
        if case == "middle":
            db.delete(block_key(hashes[100]), sync=True)
        elif case == "end":
            for h in range(196, 201):
                db.delete(block_key(hashes[h]), sync=True)
        elif case == "tip":
            db.delete(block_key(hashes[200]), sync=True)
        elif case == "orphan":
            f = parse_record(db.get(block_key(hashes[150])))
            # Another parent gives another header, so another key; the
            # parent named is no block at all.
            f["header"] = f["header"][:4] + bytes(range(32)) + f["header"][36:]
            f["status"] = 2
            f["ntx"] = 0
            f["file"] = f["data"] = f["undo"] = None
            h = hashlib.sha256(hashlib.sha256(f["header"]).digest()).digest()
            db.put(b"b" + h, build_record(f), sync=True)
        elif case == "truncated":
            value = db.get(block_key(hashes[150]))
            db.put(block_key(hashes[150]), value[:len(value) - 20], sync=True)
        elif case.startswith("last"):
            n = {"last-1": -1, "last-2": -2, "last-max": 2 ** 31 - 1}[case]
            db.put(b"l", struct.pack("<i", n), sync=True)
        elif case in ("file", "position"):
            f = parse_record(db.get(block_key(hashes[150])))
            if case == "file":
                f["file"] = 7
            else:
                f["data"] = 2 ** 31
            db.put(block_key(hashes[150]), build_record(f), sync=True)
        else:
            raise SystemExit("unknown case " + case)
    finally:
        db.close()


def question_lines(lines, tag, count):
    """The text after tag and the count - 1 console lines after it, joined
    by "|" (the text has newlines), or "none"."""
    for i, line in enumerate(lines):
        if line.startswith(tag):
            first = line.split("text=", 1)[1] if "text=" in line else line[len(tag):]
            return "|".join([first] + lines[i + 1:i + count])
    return "none"


def run_damage(harness, datadir, cases):
    base = os.path.join(datadir, "base")
    base250 = os.path.join(datadir, "base250")
    os.makedirs(base)
    node = Node(harness, base)
    if not node.start():
        raise SystemExit("the first node did not start")
    node.rpc("generate", 200)
    hashes = [node.rpc("getblockhash", h) for h in range(201)]
    facts200 = chain_facts(node)
    stop(node)
    shutil.copytree(base, base250)
    node = Node(harness, base250)
    node.start()
    node.rpc("generate", 50)
    facts250 = chain_facts(node)
    stop(node)

    for case in cases:
        work = os.path.join(datadir, case)
        shutil.copytree(base, work)
        damage(case, work, hashes, base250)
        expect = facts200 if case != "behind" and case != "ahead" else facts250
        height = 200 if expect is facts200 else 250

        node = Node(harness, work, console=True, answers="0")
        ready = node.start()
        if ready:
            # A start that needs no question: it must reach the expected
            # chain by itself.
            tip_ok = wait_height(node, height) == height and chain_facts(node) == expect
            print("%s question none" % case)
            print("%s tip_ok %d" % (case, tip_ok))
            print("%s utxo_ok %d" % (case, tip_ok))
            node.rpc("stop")
            code = node.wait()
            if code != 0:
                # A stop that failed or never ended: what the node said last.
                for line in node.output()[-30:]:
                    print("%s out %s" % (case, line))
            print("%s exit_abort %d" % (case, code))
            print("%s signal %d" % (case, code < 0))
            continue
        code_abort = node.wait()
        lines = node.output()
        print("%s question %s" % (case, question_lines(lines, "QUESTION ", 3)))
        print("%s noninteractive %s" % (case, question_lines(lines, "NONINTERACTIVE ", 2)))
        print("%s said_behind %d" % (case, any("the index is behind the chain state" in l for l in lines)))
        print("%s aborted %d" % (case, any("Aborted block database rebuild. Exiting." in l for l in lines)))
        print("%s exit_abort %d" % (case, code_abort))

        node = Node(harness, work, console=True, answers="1")
        ok = node.start()
        tip_ok = utxo_ok = False
        code_ok = -1
        if ok:
            reached = wait_height(node, height) == height
            got = chain_facts(node)
            tip_ok = reached and got[0] == expect[0]
            utxo_ok = reached and got[1] == expect[1]
            node.rpc("stop")
            code_ok = node.wait()
        else:
            code_ok = node.wait()
            for line in node.output()[-20:]:
                print("%s out %s" % (case, line))
        print("%s tip_ok %d" % (case, tip_ok))
        print("%s utxo_ok %d" % (case, utxo_ok))
        print("%s signal %d" % (case, code_abort < 0 or code_ok < 0))
        shutil.rmtree(work)


def wallet_state(node):
    info = node.rpc("getwalletinfo")
    txs = node.rpc("listtransactions", "*", 100000)
    confs = sorted((t["txid"], t.get("confirmations", 0), t.get("category")) for t in txs)
    return (node.rpc("getbalance"), info["immature_balance"], confs)


def in_active_chain(node, hashes):
    missing = 0
    for h in hashes:
        try:
            block = node.rpc("getblock", h)
            if block.get("confirmations", -1) < 1:
                missing += 1
        except RuntimeError:
            missing += 1
    return missing


def run_crash(harness, datadir, rounds, seed):
    rng = random.Random(seed)
    named = []
    for n in range(rounds):
        node = Node(harness, datadir)
        if not node.start():
            print("round %d start_failed 1" % n)
            for line in node.output()[-20:]:
                print("out %s" % line)
            return
        missing_before = in_active_chain(node, named)
        named += node.rpc("generate", 101 if n == 0 else 10)
        before = wallet_state(node)
        height_before = node.rpc("getblockcount")
        time.sleep(rng.randint(0, 400) / 1000.0)
        node.signal(signal.SIGKILL)
        node.wait()

        node = Node(harness, datadir)
        if not node.start():
            print("round %d restart_failed 1" % n)
            for line in node.output()[-20:]:
                print("out %s" % line)
            return
        wait_height(node, height_before, timeout=20)
        missing = in_active_chain(node, named)
        after = wallet_state(node)
        print("round %d missing %d wallet_same %d height %d before %d" %
              (n, missing + missing_before, after == before, node.rpc("getblockcount"), height_before))
        tip = node.rpc("getbestblockhash")
        height = node.rpc("getblockcount")
        stop(node)

    node = Node(harness, datadir, ["-reindex"])
    node.start()
    wait_height(node, height)
    print("reindex_same %d" % (node.rpc("getbestblockhash") == tip and in_active_chain(node, named) == 0))
    stop(node)


def run_synccrash(harness, dir_a, dir_b, blocks):
    a = Node(harness, dir_a, ["-whitelist=127.0.0.1"])
    a.start()
    a.rpc("generate", blocks)
    tip = a.rpc("getbestblockhash")
    b = Node(harness, dir_b, ["-connect=127.0.0.1:%d" % a.port])
    b.start()
    print("synced %d" % wait_height(b, blocks, timeout=120))
    b.signal(signal.SIGKILL)
    b.wait()
    stop(a)
    b = Node(harness, dir_b, ["-connect=0"])
    b.start()
    print("after %d" % wait_height(b, blocks, timeout=30))
    print("same_tip %d" % (b.rpc("getbestblockhash") == tip))
    stop(b)


def replace_dir(datadir, name, source):
    """Puts the folder name of source's network directory into datadir."""
    target = os.path.join(netdir(datadir), name)
    shutil.rmtree(target)
    shutil.copytree(os.path.join(netdir(source), name), target)


def started(harness, path):
    """A node started on path; a start that fails (or hangs) ends the
    driver, and the node with it."""
    node = Node(harness, path)
    if not node.start():
        if node.proc.poll() is None:
            node.signal(signal.SIGKILL)
        node.wait()
        raise SystemExit("a node on %s did not start" % path)
    return node


def copied(src, datadir, name):
    """A copy of the (stopped) directory src as datadir/name."""
    dst = os.path.join(datadir, name)
    shutil.copytree(src, dst)
    return dst


def run_invalidated(harness, datadir, cases):
    base = os.path.join(datadir, "base")
    os.makedirs(base)
    node = started(harness, base)
    chain_a = node.rpc("generate", 35)
    stop(node)
    at35 = copied(base, datadir, "at35")
    node = started(harness, base)
    chain_a += node.rpc("generate", 5)
    a21 = chain_a[20]
    node.rpc("invalidateblock", a21)
    chain_c = node.rpc("generate", 10)
    node.rpc("reconsiderblock", a21)
    if node.rpc("getbestblockhash") != chain_a[-1]:
        raise SystemExit("the reconsidered chain is not the tip")
    stop(node)
    at40 = copied(base, datadir, "at40")
    node = started(harness, base)
    node.rpc("invalidateblock", a21)
    expect30 = chain_facts(node)
    if expect30[0] != chain_c[-1]:
        raise SystemExit("the invalidation did not move the node to the valid branch")
    stop(node)
    # Five more blocks on the valid branch, then a kill: they are in the
    # block files but not in the index.
    killed = copied(base, datadir, "killed")
    node = started(harness, killed)
    chain_c += node.rpc("generate", 5)
    node.signal(signal.SIGKILL)
    node.wait()
    node = started(harness, copied(killed, datadir, "reference"))
    wait_height(node, 35)
    expect35 = chain_facts(node)
    stop(node)
    if expect35[0] != chain_c[-1]:
        raise SystemExit("the killed node did not take back its blocks")

    for case in cases:
        work = os.path.join(datadir, case)
        shutil.copytree(killed if case == "tail" else base, work)
        replace_dir(work, "chainstate", {"tip": at40, "between": at35, "tail": at40}[case])
        expect = expect35 if case == "tail" else expect30
        node = Node(harness, work, console=True, answers="0")
        ready = node.start()
        tip_ok = utxo_ok = restart_ok = False
        if ready:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and node.rpc("getbestblockhash") != expect[0]:
                time.sleep(0.1)
            got = chain_facts(node)
            tip_ok, utxo_ok = got[0] == expect[0], got[1] == expect[1]
            if not tip_ok:
                explain(node, "%s: not at the expected tip %s within 60 s" % (case, expect[0]))
            stop(node)
            node = Node(harness, work, console=True, answers="0")
            if node.start():
                restart_ok = node.rpc("getbestblockhash") == expect[0]
                if not restart_ok:
                    explain(node, "%s: started again, not at the expected tip %s" % (case, expect[0]))
                stop(node)
            else:
                node.wait()
        else:
            node.wait()
        print("%s question %s" % (case, "none" if ready else question_lines(node.output(), "QUESTION ", 3)))
        print("%s tip_ok %d" % (case, tip_ok))
        print("%s utxo_ok %d" % (case, utxo_ok))
        print("%s restart_ok %d" % (case, restart_ok))
        shutil.rmtree(work)


MSG_BLOCK = 2


def write_block_file(path, blocks):
    """blocks (bytes) as the records of one blk file; returns the offset of
    each record's header."""
    offsets = []
    with open(path, "wb") as f:
        for raw in blocks:
            offsets.append(f.tell())
            f.write(p2p_peer.MAGIC + struct.pack("<I", len(raw)) + raw)
    return offsets


def inv_payload(kind, hash_hex):
    return compact_size(1) + struct.pack("<I", kind) + bytes.fromhex(hash_hex)[::-1]


def ask_block(peer, hash_hex, timeout=10):
    """What the node answers a getdata for the block: "block" with the
    block's hash, "notfound" naming it, or "none"."""
    peer.send("getdata", inv_payload(MSG_BLOCK, hash_hex))
    want = bytes.fromhex(hash_hex)[::-1]
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            cmd, payload = peer.recv(max(0.05, deadline - time.monotonic()))
        except (OSError, p2p_peer.Closed):
            return "none"
        if cmd == "ping":
            peer.send("pong", payload)
        elif cmd == "block" and dsha256(payload[:80]) == want:
            return "block"
        elif cmd == "notfound" and want in payload:
            return "notfound"
    return "none"


def zero_after_header(path, payload):
    """Zeroes the 4 KiB page that starts right after the 80-byte header of
    the block whose payload starts at payload in path."""
    with open(path, "r+b") as f:
        f.seek(payload + 80)
        f.write(bytes(4096))


def getblock_refused(node, hash_hex):
    try:
        node.rpc("getblock", hash_hex)
    except RuntimeError as e:
        return "Can't read block from disk" in str(e)
    return False


def damage_block_file(case, work, hashes, offsets1, foreign):
    """Damages blk00001.dat (heights 100 to 199) of work; returns the
    height of a block the damage makes unreadable."""
    path = os.path.join(netdir(work), "blocks", "blk00001.dat")
    if case == "emptied":
        os.truncate(path, 0)
        return 150
    if case == "halved":
        os.truncate(path, os.path.getsize(path) // 2)
        return 190
    if case == "foreign":
        write_block_file(path, foreign)
        return 150
    if case == "page":
        page = (offsets1[50] + 8) // 4096 * 4096
        with open(path, "r+b") as f:
            f.seek(page)
            f.write(bytes(4096))
        return 150
    if case == "afterheader":
        zero_after_header(path, offsets1[50] + 8)
        return 150
    if case == "position":
        db = plyvel.DB(index_path(work), create_if_missing=False)
        try:
            f = parse_record(db.get(block_key(hashes[150])))
            f["data"] ^= 1
            db.put(block_key(hashes[150]), build_record(f), sync=True)
        finally:
            db.close()
        return 150
    raise SystemExit("unknown case " + case)


def rebuilt_from(harness, datadir, peer, expect):
    """Starts on datadir answering the rebuild question with OK, with peer
    (a running node) as its only peer; (tip_ok, utxo_ok, exit code) against
    expect (tip hash, coins hash) within 90 s."""
    t = Node(harness, datadir, ["-connect=127.0.0.1:%d" % peer.port], console=True, answers="1")
    if not t.start():
        return False, False, t.wait()
    deadline = time.monotonic() + 90
    while time.monotonic() < deadline and t.rpc("getbestblockhash") != expect[0]:
        time.sleep(0.2)
    got = chain_facts(t)
    return got[0] == expect[0], got[1] == expect[1], stop(t)


def wait_stable_height(node, least, still=3, timeout=60):
    """The node's height once it is at least least and has not changed for
    still seconds (or after timeout)."""
    deadline = time.monotonic() + timeout
    height, since = node.rpc("getblockcount"), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.2)
        now = node.rpc("getblockcount")
        if now != height:
            height, since = now, time.monotonic()
        elif height >= least and time.monotonic() - since >= still:
            break
    return height


def run_blockfiles(harness, datadir, cases):
    dir_a = os.path.join(datadir, "a")
    dir_f = os.path.join(datadir, "f")
    base = os.path.join(datadir, "base")
    for d in (dir_a, dir_f, base):
        os.makedirs(d)
    other = Node(harness, dir_f)
    other.start()
    other.rpc("generate", 200)
    foreign = [bytes.fromhex(other.rpc("getblock", other.rpc("getblockhash", h), False)) for h in range(100, 200)]
    stop(other)
    shutil.rmtree(dir_f)

    a = Node(harness, dir_a, ["-whitelist=127.0.0.1"])
    a.start()
    a.rpc("generate", 300)
    hashes = [a.rpc("getblockhash", h) for h in range(301)]
    blocks = [bytes.fromhex(a.rpc("getblock", h, False)) for h in hashes]
    expect = chain_facts(a)
    try:
        os.makedirs(os.path.join(netdir(base), "blocks"))
        write_block_file(os.path.join(netdir(base), "blocks", "blk00000.dat"), blocks[:100])
        offsets1 = write_block_file(os.path.join(netdir(base), "blocks", "blk00001.dat"), blocks[100:200])
        write_block_file(os.path.join(netdir(base), "blocks", "blk00002.dat"), blocks[200:])
        t = Node(harness, base, ["-reindex", "-connect=0"])
        t.start()
        if wait_height(t, 300) != 300:
            raise SystemExit("the reindex did not reach 300")
        stop(t)

        for case in cases:
            work = os.path.join(datadir, case)
            shutil.copytree(base, work)
            bad = damage_block_file(case, work, hashes, offsets1, foreign)
            t = Node(harness, work, ["-listen=1"], console=True, answers="0")
            first = t.start()
            print("%s first_start %d" % (case, first))
            code_stop = -1
            if first:
                peer = p2p_peer.Peer(t.port)
                peer.handshake(height=0)
                print("%s refused %d" % (case, ask_block(peer, hashes[bad]) == "notfound"))
                print("%s served %d" % (case, ask_block(peer, hashes[50]) == "block"))
                peer.close()
                print("%s getblock %d" % (case, getblock_refused(t, hashes[bad])))
                dir_b = os.path.join(datadir, case + "-b")
                os.makedirs(dir_b)
                b = Node(harness, dir_b, ["-connect=127.0.0.1:%d" % t.port])
                b.start()
                synced = wait_stable_height(b, 99)
                print("%s sync_stuck %d" % (case, 99 <= synced < bad))
                stop(b)
                shutil.rmtree(dir_b)
                up = t.proc.poll() is None and t.rpc("getblockcount") == 300
                print("%s node_up %d" % (case, up))
                print("%s logged %d" % (case, any("cannot be read" in l and "blk00001.dat at position" in l
                                                  for l in t.output())))
                code_stop = stop(t) if t.proc.poll() is None else t.wait()
            else:
                t.wait()
            print("%s exit_stop %d" % (case, code_stop))

            t = Node(harness, work, console=True, answers="0")
            asked = not t.start()
            code_abort = t.wait() if asked else stop(t)
            print("%s question %s" % (case, question_lines(t.output(), "QUESTION ", 3) if asked else "none"))
            print("%s exit_abort %d" % (case, code_abort))

            tip_ok, utxo_ok, code_ok = rebuilt_from(harness, work, a, expect)
            print("%s tip_ok %d" % (case, tip_ok))
            print("%s utxo_ok %d" % (case, utxo_ok))
            print("%s signal %d" % (case, code_stop < -1 or code_abort < 0 or code_ok < 0))
            shutil.rmtree(work)
    finally:
        stop(a)


def payload_offset(datadir, raw):
    """Where the block raw (bytes) starts in blk00000.dat of datadir."""
    with open(os.path.join(netdir(datadir), "blocks", "blk00000.dat"), "rb") as f:
        data = f.read()
    pos = data.find(p2p_peer.MAGIC + struct.pack("<I", len(raw)) + raw[:80])
    if pos < 0:
        raise SystemExit("block not found in blk00000.dat")
    return pos + 8


def run_reorgdamage(harness, datadir):
    base = os.path.join(datadir, "base")
    ref_dir = os.path.join(datadir, "ref")
    os.makedirs(base)
    n = Node(harness, base)
    n.start()
    n.rpc("generate", 30)
    a11 = n.rpc("getblockhash", 11)
    a30 = n.rpc("getbestblockhash")
    n.rpc("invalidateblock", a11)
    branch = n.rpc("generate", 25)
    n.rpc("reconsiderblock", a11)
    n.rpc("invalidateblock", branch[0])
    if n.rpc("getbestblockhash") != a30:
        raise SystemExit("the node is not back on A30")
    raw20 = bytes.fromhex(n.rpc("getblock", branch[9], False))
    stop(n)
    shutil.copytree(base, ref_dir)
    ref = Node(harness, ref_dir, ["-listen=1", "-whitelist=127.0.0.1"])
    ref.start()
    try:
        ref.rpc("reconsiderblock", branch[0])
        expect = chain_facts(ref)
        if expect[0] != branch[-1]:
            raise SystemExit("the reference is not at B35")
        pos20 = payload_offset(base, raw20)
        zero_after_header(os.path.join(netdir(base), "blocks", "blk00000.dat"), pos20)

        # Without the console: everything it says goes to debug.log.
        t = Node(harness, base, answers="0")
        if not t.start():
            raise SystemExit("the damaged node did not start")
        log = os.path.join(netdir(base), "debug.log")
        size0 = os.path.getsize(log)
        started = time.monotonic()
        try:
            t.rpc("reconsiderblock", branch[0])
        except (OSError, RuntimeError, ValueError, http.client.HTTPException):
            pass  # the node stops: an error or no answer
        code = t.wait(max(1, 20 - (time.monotonic() - started)))
        print("stopped %d" % (code != -9))
        print("exit_reorg %d" % code)
        if code < 0:
            for line in t.output()[-20:]:
                print("said %s" % line)
        print("log_growth %d" % (os.path.getsize(log) - size0))
        where = "in blk00000.dat at position %d cannot be read" % pos20
        with open(log, "rb") as f:
            f.seek(size0)
            said = f.read(4 << 20).decode("utf-8", "replace").splitlines()
        print("logged %d" % any(branch[9] in l and where in l for l in said))

        t = Node(harness, base, console=True, answers="0")
        asked = not t.start()
        code_abort = t.wait() if asked else stop(t)
        print("reorg question %s" % (question_lines(t.output(), "QUESTION ", 3) if asked else "none"))
        print("exit_abort %d" % code_abort)

        tip_ok, utxo_ok, _ = rebuilt_from(harness, base, ref, expect)
        print("tip_ok %d" % tip_ok)
        print("utxo_ok %d" % utxo_ok)
    finally:
        stop(ref)


class KeptRpc:
    """JSON-RPC calls over one kept-alive HTTP connection, so that a call
    needs no new descriptor on the node's side."""

    def __init__(self, node):
        self.conn = http.client.HTTPConnection("127.0.0.1", node.rpcport, timeout=60)
        self.auth = "Basic " + base64.b64encode(b"u:p").decode()

    def call(self, method, *params):
        body = json.dumps({"id": 1, "method": method, "params": list(params)})
        self.conn.request("POST", "/", body=body, headers={"Authorization": self.auth, "Connection": "keep-alive"})
        reply = json.loads(self.conn.getresponse().read())
        return reply.get("result"), reply.get("error")

    def close(self):
        self.conn.close()


def started_question(harness, datadir, answers="0"):
    """Starts a node on datadir: "none" (stopped again) or the question's
    lines (answered with answers), with the node's output."""
    t = Node(harness, datadir, console=True, answers=answers)
    if t.start():
        stop(t)
        return "none", t.output()
    t.wait()
    return question_lines(t.output(), "QUESTION ", 3), t.output()


def run_passing(harness, dir_t, dir_b):
    blk = os.path.join(netdir(dir_t), "blocks", "blk00000.dat")
    t = Node(harness, dir_t, ["-listen=1"], console=True, answers="0")
    t.start()
    t.rpc("generate", 200)
    hashes = [t.rpc("getblockhash", h) for h in range(201)]
    raw150 = bytes.fromhex(t.rpc("getblock", hashes[150], False))
    b = Node(harness, dir_b, ["-connect=127.0.0.1:%d" % t.port])
    b.start()
    peer = p2p_peer.Peer(t.port)
    peer.handshake(height=0)
    rng = random.Random(7)
    refused = getblock = True
    for _ in range(5):
        os.rename(blk, blk + ".away")
        try:
            refused = refused and ask_block(peer, hashes[100]) == "notfound"
            getblock = getblock and getblock_refused(t, hashes[100])
            time.sleep(rng.uniform(0.05, 0.5))
        finally:
            os.rename(blk + ".away", blk)
    print("moved_refused %d" % refused)
    print("moved_getblock_refused %d" % getblock)
    print("moved_served %d" % (ask_block(peer, hashes[100]) == "block"))
    peer.close()
    stop(b)

    kept = KeptRpc(t)
    kept.call("getblockcount")
    # A limit of no descriptors at all: with the lowest free number as the
    # limit, a descriptor the node closes meanwhile (a peer's socket that
    # was just dropped) would let the read open its file after all.
    old = resource.prlimit(t.proc.pid, resource.RLIMIT_NOFILE)
    resource.prlimit(t.proc.pid, resource.RLIMIT_NOFILE, (0, old[1]))
    try:
        _, err = kept.call("getblock", hashes[100])
    finally:
        resource.prlimit(t.proc.pid, resource.RLIMIT_NOFILE, old)
    kept.close()
    print("emfile_refused %d" % (err is not None and "Can't read block from disk" in err.get("message", "")))
    if err is None or "Can't read block from disk" not in err.get("message", ""):
        print("emfile_answer %s" % json.dumps(err))
    # The node logs the cause before it answers, but this script reads its
    # output on another thread: the line may come a moment after the reply.
    print("emfile_logged %d" % t.wait_line(os.strerror(errno.EMFILE), 30))
    print("emfile_served %d" % (not getblock_refused(t, hashes[100])))
    stop(t)

    question, _ = started_question(harness, dir_t)
    print("passing restart_question %s" % question)
    t = Node(harness, dir_t, ["-listen=1"], console=True, answers="0")
    all_read = False
    if t.start():
        all_read = all(bytes.fromhex(t.rpc("getblock", h, False))[:80] for h in hashes)
        pristine = blk + ".pristine"
        stop(t)
        shutil.copyfile(blk, pristine)
    print("all_read %d" % all_read)
    if not all_read:
        return

    pos150 = payload_offset(dir_t, raw150)
    for sub in ("restored", "damaged"):
        t = Node(harness, dir_t, ["-listen=1"], console=True, answers="0")
        if not t.start():
            print("%s_refused 0" % sub)
            t.wait()
            return
        zero_after_header(blk, pos150)
        peer = p2p_peer.Peer(t.port)
        peer.handshake(height=0)
        print("%s_refused %d" % (sub, ask_block(peer, hashes[150]) == "notfound"))
        peer.close()
        stop(t)
        if sub == "restored":
            shutil.copyfile(pristine, blk)
            question, lines = started_question(harness, dir_t)
            print("passing restored_question %s" % question)
            print("restored_cleared %d" % any("the record is cleared" in l for l in lines))
            print("passing restored_again %s" % started_question(harness, dir_t)[0])
        else:
            print("passing damaged_question %s" % started_question(harness, dir_t)[0])
    os.remove(pristine)


def readable_records(datadir, known):
    """{(file name, offset): block hash} of every record of the block files
    that holds a block of known (hash -> bytes) in full."""
    blocks = os.path.join(netdir(datadir), "blocks")
    out = {}
    for name in sorted(os.listdir(blocks)):
        if not (name.startswith("blk") and name.endswith(".dat")):
            continue
        with open(os.path.join(blocks, name), "rb") as f:
            data = f.read()
        pos = data.find(p2p_peer.MAGIC)
        while pos >= 0 and pos + 88 <= len(data):
            size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
            h = dsha256(data[pos + 8:pos + 88])
            if h in known and data[pos + 8:pos + 8 + size] == known[h]:
                out[(name, pos)] = h
                pos = data.find(p2p_peer.MAGIC, pos + 8 + size)
            else:
                pos = data.find(p2p_peer.MAGIC, pos + 1)
    return out


def run_withheld(harness, datadir, rounds):
    dir_s = os.path.join(datadir, "s")
    dir_t = os.path.join(datadir, "t")
    os.makedirs(dir_s)
    os.makedirs(dir_t)
    s = Node(harness, dir_s)
    s.start()
    s.rpc("generate", 30 * rounds)
    chain = []
    known = {}
    for height in range(0, 30 * rounds + 1):
        raw = bytes.fromhex(s.rpc("getblock", s.rpc("getblockhash", height), False))
        known[dsha256(raw[:80])] = raw
        if height > 0:
            chain.append((raw[:80], raw, None))
    stop(s)
    shutil.rmtree(dir_s)

    t = Node(harness, dir_t, ["-listen=1", "-connect=0"])
    t.start()
    for n in range(rounds):
        k = 30 * n
        upto, withhold = k + 30, k + 11
        peer = p2p_peer.Peer(t.port)
        peer.handshake(height=upto)
        others = set(range(k + 1, upto + 1)) - {withhold}
        served = []
        p2p_peer.serve_chain(peer, chain[:upto], lambda: others <= set(served), {withhold}, served, 60)
        time.sleep(0.5)
        t.signal(signal.SIGKILL)
        t.wait()
        peer.close()
        before = readable_records(dir_t, known)

        t = Node(harness, dir_t, ["-listen=1", "-connect=0"])
        if not t.start():
            print("round %d restart_failed 1" % n)
            for line in t.output()[-20:]:
                print("out %s" % line)
            return
        tip = dsha256(chain[upto - 1][0])[::-1].hex()
        peer = p2p_peer.Peer(t.port)
        peer.handshake(height=upto)
        p2p_peer.serve_chain(peer, chain[:upto], lambda: t.rpc("getbestblockhash") == tip, timeout=60)
        peer.close()
        if t.rpc("getbestblockhash") != tip:
            with open(os.path.join(netdir(dir_t), "debug.log"), errors="replace") as f:
                for line in f.readlines()[-40:]:
                    print("out %s" % line.rstrip())
        after = readable_records(dir_t, known)
        changed = sum(1 for key, h in before.items() if after.get(key) != h)
        print("round %d changed %d of %d height %d" % (n, changed, len(before), t.rpc("getblockcount")))
    stop(t)


def main():
    mode = sys.argv[1]
    if mode == "reorgdamage":
        with_cleanup(run_reorgdamage, sys.argv[2], sys.argv[3])
    elif mode == "passing":
        with_cleanup(run_passing, sys.argv[2], sys.argv[3], sys.argv[4])
    elif mode == "damage":
        run_damage(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "crash":
        run_crash(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif mode == "invalidated":
        run_invalidated(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "blockfiles":
        run_blockfiles(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "withheld":
        run_withheld(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif mode == "synccrash":
        run_synccrash(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
