#!/usr/bin/python3
"""Live regression-test nodes whose wallet file outlived its database log,
and kills at the steps of start-up copies and of -zapwallettxes, with
Berkeley DB's own db5.3_dump as the reference (rpckit, and the helpers of
wallet_recovery_http.py).

    wallet_log_reset_http.py <inittest binary> <group>

Prints "OK", or one "FAIL ..." line per mismatch. Groups:
- logs: a node killed just after payments; copies of its data directory
  with the log files removed, the log folder removed, the last log file cut
  to half, the log files of another (shorter) run in their place, and the
  same with the file's metadata page untouched since the last checkpoint
  (its sequence number zero, as the flush thread leaves it), the last one
  started several times. Every start loads; the first write, getnewaddress
  (pool size + 5), a payment with change and dumpwallet work at once and no
  start hits a "DB_RUNRECOVERY" panic; every key and transaction db5.3_dump
  reads from the file as found is there; the first start's getwalletinfo
  warns that changes may be missing and names the kept copy, which stays
  (0600; byte-equal to the file as found when no log was replayed) and
  which encryptwallet names among the files with plain keys.
- encrypt: 20 kills during encryptwallet at spread delays, each followed by
  removing the log files: every start either stops with a message naming a
  copy equal to the file as found, or loads; a load that lacks a key of
  the file as found (public keys read by db5.3_dump, before and after) says
  so in getwalletinfo's warnings, and the copy is kept after more starts.
- copies: a kill (-inittest-walletkill=copy-written) while the copy of a
  torn tail, of a file newer than its log and of a salvage is written; the
  next start leaves no ".tmp" file in the data directory.
- zap: a -zapwallettxes start killed at each of its steps; the next plain
  start has every transaction and the balance of before.
"""
import copy
import os
import shutil
import stat
import struct
import sys
import threading
import time
from decimal import Decimal

import wallet_recovery_http as wr
from rpckit import Checks, RPCError, rpc, run_in_root

PAGE = wr.PAGE
PANIC = ("DB_RUNRECOVERY", "fatal internal error")


def pubkeys(path):
    """Public keys of the "key" and "ckey" records db5.3_dump reads."""
    keys = set()
    for k, _ in wr.dump_records(path) or []:
        t, rest = wr.record_type(k)
        if t in ("key", "ckey"):
            keys.add(rest[1:1 + rest[0]])
    return keys


def logged_pages(path):
    """Pages of a B-tree file whose log sequence number is not zero: with
    no log left, the file depends on log records that are gone."""
    data = wr.read(path)
    size = struct.unpack_from("<I", data, 20)[0]
    return sum(1 for off in range(0, len(data) - size + 1, size) if struct.unpack_from("<I", data, off)[0] != 0)


def fresh_copy(binary, root, index, source, extra=()):
    node = wr.make_node(index, binary, list(extra), root)
    shutil.rmtree(wr.wallet_dir(node), ignore_errors=True)
    shutil.copytree(source, wr.wallet_dir(node))
    for f in ("debug.log", ".lock"):
        p = os.path.join(wr.wallet_dir(node), f)
        if os.path.exists(p):
            os.remove(p)
    return node


def remove_logs(d):
    for f in os.listdir(os.path.join(d, "database")):
        if f.startswith("log."):
            os.remove(os.path.join(d, "database", f))


def unlogged_copies(d):
    return sorted(f for f in os.listdir(d) if f.startswith("wallet.dat.") and f.endswith(".unlogged"))


def killed_paying_node(binary, root, index, payments):
    """A node killed just after payments made after the flush thread had
    detached its file: pages newer than the last checkpoint."""
    node = wr.paying_node(binary, root, index, payments)
    time.sleep(3)
    for _ in range(3):
        rpc(node, "sendtoaddress", rpc(node, "getnewaddress"), Decimal("0.25"))
    wr.kill(node)
    return node


def logs(binary, root, checks):
    expect = checks.expect
    a = killed_paying_node(binary, root, 0, 40)
    other = wr.paying_node(binary, root, 1, 2)
    wr.kill(other)
    killed = wr.wallet_dir(a)
    ref_addrs, ref_txids = wr.reference(os.path.join(killed, "wallet.dat"))
    expect(len(ref_addrs) > 60 and len(ref_txids) > 40, "reference: %d keys, %d txs" % (len(ref_addrs), len(ref_txids)))
    logs_killed = sorted(f for f in os.listdir(os.path.join(killed, "database")) if f.startswith("log."))
    other_db = os.path.join(wr.wallet_dir(other), "database")
    other_logs = sorted(f for f in os.listdir(other_db) if f.startswith("log."))

    def remove_folder(d):
        shutil.rmtree(os.path.join(d, "database"))

    def truncate_last(d):
        # Half of what the log file holds (its end is zeros up to its size).
        p = os.path.join(d, "database", logs_killed[-1])
        os.truncate(p, len(wr.read(p).rstrip(b"\0")) // 2)

    def other_run(d):
        remove_logs(d)
        for f in other_logs:
            shutil.copyfile(os.path.join(other_db, f), os.path.join(d, "database", f))

    def other_run_meta_untouched(d):
        other_run(d)
        with open(os.path.join(d, "wallet.dat"), "r+b") as f:
            f.write(b"\0" * 8)

    # (name, damage, copy byte-equal to the file as found, starts of a fresh copy)
    cases = [("log files removed", remove_logs, True, 1), ("log folder removed", remove_folder, True, 1),
             ("last log file cut", truncate_last, False, 1), ("log file from another run", other_run, True, 1),
             ("another run's log, metadata page untouched", other_run_meta_untouched, False, 6)]
    index = 10
    for name, damage, byte_equal, copies in cases:
        for attempt in range(copies):
            index += 1
            node = fresh_copy(binary, root, index, killed)
            d = wr.wallet_dir(node)
            damage(d)
            found = wr.read(os.path.join(d, "wallet.dat"))
            for start in (1, 2, 3) if attempt == 0 else (1,):
                what = "%s (copy %d), start %d" % (name, attempt + 1, start)
                result = wr.start_or_output(node)
                if result is not True:
                    expect(wr.stopped_naming_copy(node, result, found),
                           what + ": stopped without naming a copy equal to the file: " + result[-600:])
                    break
                if start == 1:
                    try:
                        warnings = rpc(node, "getwalletinfo").get("warnings", "")
                    except RPCError as e:
                        warnings = "getwalletinfo: " + e.message
                    kept = unlogged_copies(d)
                    boxes = [l for l in node.output().splitlines() if l.startswith("MSG ") and "may be missing" in l]
                    expect(boxes and kept and kept[-1] in boxes[0], what + ": no start-up warning naming the copy")
                    expect("may be missing" in warnings and kept and kept[-1] in warnings,
                           what + ": getwalletinfo does not warn and name the copy: %r (copies %s)" % (warnings, kept))
                    if kept:
                        mode = stat.S_IMODE(os.stat(os.path.join(d, kept[-1])).st_mode)
                        expect(mode == 0o600, what + ": copy mode %o" % mode)
                        if byte_equal:
                            expect(wr.read(os.path.join(d, kept[-1])) == found, what + ": the copy is not the file as found")
                keys = wr.use_wallet(node, what, checks)
                wr.expect_held(node, what, keys, ref_addrs, ref_txids, checks)
                node.stop()
                panics = [l for l in node.output().splitlines() if any(p in l for p in PANIC)]
                expect(not panics, what + ": panic: %s" % panics[:2])
                expect(unlogged_copies(d), what + ": the copy of the file as found is gone after the load")
            if name == "log files removed" and attempt == 0:
                expect(wr.start_or_output(node) is True, name + ": start before encryptwallet")
                kept = unlogged_copies(d)
                try:
                    answer = rpc(node, "encryptwallet", "correct horse battery")
                    expect(kept and kept[-1] in answer, name + ": encryptwallet does not name %s: %s" % (kept, answer))
                except RPCError as e:
                    expect(False, name + ": encryptwallet: " + e.message)
                try:
                    node.proc.wait(60)
                except Exception:
                    node.stop()
                node.proc = None


def call_in_thread(node, method, *args):
    """Starts the call on a connection of its own; the thread."""
    def run():
        try:
            own = copy.copy(node)
            own.conn = None
            own.call(method, *args)
            own.close()
        except Exception:
            pass
    t = threading.Thread(target=run, daemon=True)
    t.start()
    return t


def encrypt(binary, root, checks):
    expect = checks.expect
    base = wr.paying_node(binary, root, 2, 30)
    base.stop()
    plain = wr.wallet_dir(base)
    # How long an encryption of this wallet takes here.
    probe = fresh_copy(binary, root, 3, plain)
    expect(wr.start_or_output(probe) is True, "encrypt: probe start")
    t0 = time.time()
    try:
        rpc(probe, "encryptwallet", "pass phrase")
    except RPCError as e:
        expect(False, "encrypt: probe: " + e.message)
    try:
        probe.proc.wait(120)
    except Exception:
        probe.stop()
    probe.proc = None
    took = max(0.2, time.time() - t0)
    lacking_noted = resets = 0
    for i in range(20):
        what = "kill %d of 20 during encryptwallet (%.2fs)" % (i + 1, took * i / 19)
        node = fresh_copy(binary, root, 30 + i, plain)
        d = wr.wallet_dir(node)
        if wr.start_or_output(node) is not True:
            expect(False, what + ": start before the kill")
            continue
        # Pages written since the start's checkpoint: a send, then the kill.
        rpc(node, "sendtoaddress", rpc(node, "getnewaddress"), Decimal("0.3"))
        call_in_thread(node, "encryptwallet", "pass phrase")
        time.sleep(took * i / 19)
        if node.proc.poll() is None:
            wr.kill(node)
        else:
            node.proc = None
            node.close()
        if os.path.isdir(os.path.join(d, "database")):
            remove_logs(d)
        found_path = os.path.join(d, "wallet.dat")
        if not os.path.exists(found_path):
            continue  # a rewrite's renames; the start puts a whole file back
        found = wr.read(found_path)
        found_keys = pubkeys(found_path)
        needs_reset = logged_pages(found_path) > 0
        result = wr.start_or_output(node)
        if result is not True:
            expect(wr.stopped_naming_copy(node, result, found), what + ": stopped without naming a copy: " + result[-600:])
            continue
        try:
            warnings = rpc(node, "getwalletinfo").get("warnings", "")
        except RPCError as e:
            warnings = ""
            expect(False, what + ": getwalletinfo: " + e.message)
        out = node.output()
        node.stop()
        after = pubkeys(found_path)
        lacking = found_keys - after
        said = ("may be missing" in warnings or "partly salvaged" in out)
        kept = unlogged_copies(d) + [f for f in os.listdir(d) if f.startswith("wallet.") and f.endswith(".bak")]
        if lacking:
            lacking_noted += 1
            expect(said and kept, what + ": %d of %d keys of the file gone without a word: %r" %
                   (len(lacking), len(found_keys), warnings))
        if needs_reset:
            resets += 1
            expect("may be missing" in warnings and unlogged_copies(d),
                   what + ": a file that needed its lost log loaded without a warning and a copy: %r" % warnings)
        # The copy outlives later starts.
        if kept:
            expect(wr.start_or_output(node) is True, what + ": second start")
            node.stop()
            expect(all(os.path.exists(os.path.join(d, k)) for k in kept), what + ": the kept copy is gone")
    print("encrypt: %d of 20 loads reset the file, %d lacked keys of it" % (resets, lacking_noted), file=sys.stderr)
    expect(resets > 0, "encrypt: no kill left a file that needed its log (the cases show nothing)")


def copies(binary, root, checks):
    expect = checks.expect
    a = killed_paying_node(binary, root, 4, 20)
    killed = wr.wallet_dir(a)

    def torn_tail(d):
        with open(os.path.join(d, "wallet.dat"), "ab") as f:
            f.write(b"\xa5" * (2 * PAGE))

    def garbled_page(d):
        remove_logs(d)
        data = bytearray(wr.read(os.path.join(d, "wallet.dat")))
        page = (len(data) // 2) // PAGE * PAGE
        data[page + 26:page + 60] = b"\xa5" * 34
        with open(os.path.join(d, "wallet.dat"), "wb") as f:
            f.write(bytes(data))

    cases = [("torn tail", torn_tail), ("newer than its log", remove_logs), ("salvage", garbled_page)]
    for n, (name, damage) in enumerate(cases):
        node = fresh_copy(binary, root, 60 + n, killed, ["-inittest-walletkill=copy-written"])
        d = wr.wallet_dir(node)
        damage(d)
        result = wr.start_or_output(node)
        expect(result is not True and "KILLED copy-written" in result, name + ": not killed while copying: %s" %
               ("started" if result is True else result[-300:]))
        left = [f for f in os.listdir(d) if f.endswith(".tmp")]
        expect(left, name + ": the kill left no unfinished copy (the case shows nothing)")
        node.extra_args = []
        # The copies of the next start get other names (their time).
        time.sleep(1.1)
        for start in (1, 2):
            result = wr.start_or_output(node)
            if result is True:
                node.stop()
            left = [f for f in os.listdir(d) if f.endswith(".tmp")]
            expect(not left, "%s, start %d after the kill: unfinished copies left: %s" % (name, start, left))


ZAP_STEPS = ["zap-noted", "zap-erasing:1", "zap-erasing:20", "zap-erased", "wallet-loaded", "rescan-block:1",
             "rescan-block:60", "rescan-done", "rescan-flushed"]


def zap(binary, root, checks):
    expect = checks.expect
    base = wr.paying_node(binary, root, 5, 40)
    txids = set(t["txid"] for t in rpc(base, "listtransactions", "*", 10000))
    balance = rpc(base, "getbalance")
    count = rpc(base, "getwalletinfo")["txcount"]
    base.stop()
    source = wr.wallet_dir(base)
    expect(count > 40, "zap: %d transactions" % count)
    for n, step in enumerate(ZAP_STEPS):
        what = "-zapwallettxes killed at %s" % step
        node = fresh_copy(binary, root, 70 + n, source, ["-zapwallettxes", "-inittest-walletkill=" + step])
        result = wr.start_or_output(node)
        expect(result is not True and "KILLED " + step.split(":")[0] in result,
               what + ": not killed there: %s" % ("started" if result is True else result[-300:]))
        if result is True:
            node.stop()
        node.extra_args = []
        for start in (1, 2):
            result = wr.start_or_output(node)
            expect(result is True, what + ": start %d: %s" % (start, "" if result is True else result[-400:]))
            if result is not True:
                break
            have = set(t["txid"] for t in rpc(node, "listtransactions", "*", 10000))
            info = rpc(node, "getwalletinfo")
            expect(info["txcount"] == count and txids <= have,
                   what + ", start %d: %d of %d transactions (%d missing)" %
                   (start, info["txcount"], count, len(txids - have)))
            got = rpc(node, "getbalance")
            expect(got == balance, what + ", start %d: balance %s, not %s" % (start, got, balance))
            node.stop()


def main(binary, group):
    checks = Checks()
    run_in_root("walletlogreset-",
                lambda root: {"logs": logs, "encrypt": encrypt, "copies": copies, "zap": zap}[group](binary, root, checks),
                checks, wr.NODES)

if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
