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
"""
import hashlib
import os
import random
import shutil
import signal
import struct
import sys
import time

import plyvel

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from init_node import Node, wait_height  # noqa: E402
from vtlib import Reader  # noqa: E402

OBF_KEY = b"\x0e\x00obfuscate_key"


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


def main():
    mode = sys.argv[1]
    if mode == "damage":
        run_damage(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif mode == "crash":
        run_crash(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    elif mode == "synccrash":
        run_synccrash(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
