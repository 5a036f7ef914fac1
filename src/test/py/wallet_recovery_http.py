#!/usr/bin/python3
"""The wallet file of a live regression-test node through damage from
outside, with Berkeley DB's own db5.3_dump as the reference (rpckit).

    wallet_recovery_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Checks:
- damage table: a node with a wallet of its own is killed (SIGKILL) just
  after three payments; copies of its data directory get one damage each
  (log files removed; log folder removed; last log file cut to half; the
  log files of another node's run in place of its own). Each is started
  three times: every start either has every key and transaction that
  db5.3_dump reads from the killed node's wallet file, or stops with a
  message, and a copy byte-equal to that file is in the data directory.
- half-file salvage: a wallet file cut to half at a page boundary; after
  the salvage and after two restarts, getnewaddress (key pool size + 5
  times), a payment with change and dumpwallet all succeed at once, and the
  dump lists every key of the file (db5.3_dump once the node is stopped).
- encrypted wallet damaged: an encrypted wallet killed just after
  payments; copies get a file cut to half, a zeroed page in the middle or
  the last log file cut to half. Each is started three times: every start
  either loads a wallet that unlocks with its passphrase (the node goes on
  running), holds every key and transaction db5.3_dump reads from the file
  as found, hands out key pool size + 5 addresses, pays with change and
  dumps, or stops with a message naming a copy byte-equal to the file as
  found; the same copy stays named at every later such start.
- encryption after recovery: a killed node's file with unwritten pages at
  its end (the torn tail, cut off and kept as a copy) and then a salvage
  (its original kept): after encryptwallet, no private key that the wallet
  held is in the clear anywhere in the data directory (wallet_key_scan.py)
  except in the files the answer names, and the torn-tail copy is gone.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
from decimal import Decimal

from rpc_wallet_dump import b58check_decode
from rpckit import Checks, Node, RPCError, p2pkh_address, rpc, run_in_root

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = 4096
# A start on a machine whose disk is busy waits for every sync it makes;
# minutes, not rpckit's minute, before it counts as hung.
START_TIMEOUT = 300
NODES = []  # every node made, stopped at the end whatever happened


def make_node(index, binary, args, root):
    node = Node(index, binary, args, root)
    NODES.append(node)
    return node


def read(path):
    with open(path, "rb") as f:
        return f.read()


def dump_records(path):
    """The (key bytes, value bytes) pairs db5.3_dump reads from a copy of
    the file (outside any environment)."""
    tmp = tempfile.mkdtemp(prefix="walletref-")
    try:
        copy = os.path.join(tmp, "w.dat")
        shutil.copyfile(path, copy)
        out = subprocess.run(["db5.3_dump", copy], capture_output=True, text=True)
        if out.returncode != 0:
            return None
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    lines = out.stdout.split("\n")
    body = lines[lines.index("HEADER=END") + 1:]
    records = []
    for i in range(0, len(body) - 1, 2):
        if body[i] == "DATA=END":
            break
        records.append((bytes.fromhex(body[i].strip()), bytes.fromhex(body[i + 1].strip())))
    return records


def record_type(key):
    n = key[0]
    return key[1:1 + n].decode("latin-1"), key[1 + n:]


def reference(path):
    """Addresses of the "key" and "ckey" records and ids of the "tx"
    records."""
    addrs, txids = set(), set()
    for k, _ in dump_records(path) or []:
        t, rest = record_type(k)
        if t in ("key", "ckey"):
            addrs.add(p2pkh_address(rest[1:1 + rest[0]]))
        elif t == "tx":
            txids.add(rest[:32][::-1].hex())
    return addrs, txids


def dump_keys(node, name):
    """(address -> WIF) of dumpwallet, or None when it fails."""
    path = os.path.join(node.root, name)
    if os.path.exists(path):
        os.remove(path)
    try:
        rpc(node, "dumpwallet", path)
    except RPCError:
        return None
    keys = {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or " # addr=" not in line:
                continue
            keys[line.split(" # addr=")[1].split()[0]] = line.split(" ")[0]
    os.remove(path)
    return keys


def kill(node):
    node.proc.kill()
    node.proc.wait()
    node.proc = None
    node.close()
    node.log.close()


def wait_exit(node):
    """Waits for a node that is ending on its own (a minute, then stops it)."""
    try:
        node.proc.wait(60)
    except subprocess.TimeoutExpired:
        node.stop()
    node.proc = None
    node.close()
    node.log.close()


def start_or_output(node):
    """True when the node runs; else the text it ended with."""
    try:
        node.start(START_TIMEOUT)
        return True
    except RuntimeError as e:
        node.proc = None
        return str(e)
    except ValueError:
        # A reply that is not JSON: the server of a start that is failing.
        wait_exit(node)
        return "exited with %s: %s" % (node.proc, node.output())


def paying_node(binary, root, index, payments, extra=()):
    node = make_node(index, binary, ["-keypool=20"] + list(extra), root)
    node.start(START_TIMEOUT)
    rpc(node, "generate", 110)
    for i in range(payments):
        rpc(node, "sendtoaddress", rpc(node, "getnewaddress"), Decimal("0.5") + Decimal(i) / 100)
        if i % 10 == 9:
            rpc(node, "generate", 1)
    rpc(node, "generate", 1)
    return node


def wallet_dir(node):
    return os.path.join(node.datadir, "regtest")


def damaged_copy(binary, root, index, killed, damage, args=()):
    """A node on a copy of a killed node's data directory, damaged."""
    node = make_node(index, binary, list(args), root)
    shutil.copytree(killed, wallet_dir(node))
    for f in ("debug.log", ".lock"):
        if os.path.exists(os.path.join(wallet_dir(node), f)):
            os.remove(os.path.join(wallet_dir(node), f))
    damage(wallet_dir(node))
    return node


def missing_transactions(node, txids):
    lost = []
    for txid in txids:
        try:
            rpc(node, "gettransaction", txid)
        except RPCError:
            lost.append(txid)
    return lost


def copies_of(node, data):
    """Files of the node's data directory, other than the wallet file, whose
    bytes are data."""
    d = wallet_dir(node)
    return [f for f in os.listdir(d)
            if f != "wallet.dat" and os.path.isfile(os.path.join(d, f)) and read(os.path.join(d, f)) == data]


def damage_table(binary, root, checks):
    expect = checks.expect
    a = paying_node(binary, root, 0, 40)
    time.sleep(3)  # the flush thread detaches the file: most is in it
    for _ in range(3):
        rpc(a, "sendtoaddress", rpc(a, "getnewaddress"), Decimal("0.25"))
    kill(a)
    other = paying_node(binary, root, 1, 3)
    kill(other)
    killed = wallet_dir(a)
    original = read(os.path.join(killed, "wallet.dat"))
    ref_addrs, ref_txids = reference(os.path.join(killed, "wallet.dat"))
    expect(len(ref_addrs) > 60 and len(ref_txids) > 40, "reference: %d keys, %d txs" % (len(ref_addrs), len(ref_txids)))
    logs = sorted(f for f in os.listdir(os.path.join(killed, "database")) if f.startswith("log."))
    other_logs = sorted(f for f in os.listdir(os.path.join(wallet_dir(other), "database")) if f.startswith("log."))
    expect(logs and other_logs, "log files at the kill")

    def remove_logs(d):
        for f in logs:
            os.remove(os.path.join(d, "database", f))

    def remove_folder(d):
        shutil.rmtree(os.path.join(d, "database"))

    def truncate_last(d):
        p = os.path.join(d, "database", logs[-1])
        os.truncate(p, os.path.getsize(p) // 2)

    def other_run(d):
        remove_logs(d)
        for f in other_logs:
            shutil.copyfile(os.path.join(wallet_dir(other), "database", f), os.path.join(d, "database", f))

    cases = [("log files removed", remove_logs), ("log folder removed", remove_folder),
             ("last log file truncated", truncate_last), ("log file from another run", other_run)]
    for n, (name, damage) in enumerate(cases):
        node = damaged_copy(binary, root, 10 + n, killed, damage)
        for start in (1, 2, 3):
            what = "%s, start %d" % (name, start)
            result = start_or_output(node)
            if result is True:
                keys = dump_keys(node, "dump.txt")
                expect(keys is not None, what + ": dumpwallet")
                expect_held(node, what, keys or {}, ref_addrs, ref_txids, checks)
                node.stop()
            else:
                expect(stopped_naming_copy(node, result, original),
                       what + ": stopped without naming a copy equal to the original: " + result[-600:])


def expect_held(node, what, keys, ref_addrs, ref_txids, checks):
    """Every reference address among the dumped keys, every reference
    transaction in the wallet."""
    missing = ref_addrs - set(keys)
    checks.expect(not missing, what + ": %d of %d keys missing" % (len(missing), len(ref_addrs)))
    lost = missing_transactions(node, ref_txids)
    checks.expect(not lost, what + ": %d of %d transactions missing" % (len(lost), len(ref_txids)))


def stopped_naming_copy(node, result, original):
    """The start ended with a message naming a file of the data directory
    whose bytes are original."""
    copies = copies_of(node, original)
    return "MSG " in result and bool(copies) and any(c in result for c in copies)


def pool_size(node):
    return rpc(node, "getwalletinfo")["keypoolsize"]


def use_wallet(node, what, checks):
    """getnewaddress (pool size + 5 times), a payment with change and
    dumpwallet, each at the first try; the dumped keys."""
    expect = checks.expect
    n = pool_size(node) + 5
    failures = []
    for _ in range(n):
        try:
            rpc(node, "getnewaddress")
        except RPCError as e:
            failures.append(e.message)
    expect(not failures, what + ": getnewaddress failed %d of %d times: %s" % (len(failures), n, failures[:1]))
    try:
        txid = rpc(node, "sendtoaddress", rpc(node, "getnewaddress"), Decimal("0.1"))
        tx = rpc(node, "gettransaction", txid)
        expect(len(rpc(node, "decoderawtransaction", tx["hex"])["vout"]) == 2, what + ": payment with change")
        rpc(node, "getrawchangeaddress")
    except RPCError as e:
        expect(False, what + ": payment with change: " + e.message)
    keys = dump_keys(node, "dump.txt")
    expect(keys is not None, what + ": dumpwallet")
    return keys or {}


def half_file(binary, root, checks):
    expect = checks.expect
    node = paying_node(binary, root, 2, 60)
    node.stop()
    path = os.path.join(wallet_dir(node), "wallet.dat")
    data = read(path)
    half = (len(data) // 2) // PAGE * PAGE
    with open(path, "wb") as f:
        f.write(data[:half])
    first = start_or_output(node)
    if first is not True:
        expect("MSG " in first and ".bak" in first, "half file: first start: " + first[-400:])
        first = start_or_output(node)
    expect(first is True, "half file: the salvaged wallet starts: %s" % ("" if first is True else first[-400:]))
    if first is not True:
        return
    expect("partly salvaged" in node.output() and "keys and" in node.output(), "half file: warning with counts")
    for start in (1, 2, 3):
        what = "half file, start %d" % start
        if start > 1:
            expect(start_or_output(node) is True, what + ": starts")
        keys = use_wallet(node, what, checks)
        node.stop()
        held, _ = reference(path)
        missing = held - set(keys)
        expect(not missing, what + ": dump lacks %d of the %d keys of the file" % (len(missing), len(held)))


PASSPHRASE = "damaged but whole"


def encrypted_damage(binary, root, checks):
    expect = checks.expect
    a = paying_node(binary, root, 6, 20)
    rpc(a, "encryptwallet", PASSPHRASE)
    wait_exit(a)
    a.start(START_TIMEOUT)
    rpc(a, "walletpassphrase", PASSPHRASE, 600)
    for i in range(15):
        rpc(a, "sendtoaddress", rpc(a, "getnewaddress"), Decimal("0.3") + Decimal(i) / 100)
    rpc(a, "generate", 1)
    time.sleep(3)  # the flush thread detaches the file
    for _ in range(3):
        rpc(a, "sendtoaddress", rpc(a, "getnewaddress"), Decimal("0.25"))
    kill(a)
    killed = wallet_dir(a)
    logs = sorted(f for f in os.listdir(os.path.join(killed, "database")) if f.startswith("log."))

    def half_file(d):
        p = os.path.join(d, "wallet.dat")
        os.truncate(p, (os.path.getsize(p) // 2) // PAGE * PAGE)

    def zeroed_page(d):
        p = os.path.join(d, "wallet.dat")
        data = bytearray(read(p))
        page = (len(data) // 2) // PAGE * PAGE
        data[page:page + PAGE] = bytes(PAGE)
        with open(p, "wb") as f:
            f.write(bytes(data))

    def last_log_cut(d):
        p = os.path.join(d, "database", logs[-1])
        os.truncate(p, os.path.getsize(p) // 2)

    cases = [("half file", half_file), ("zeroed page", zeroed_page), ("last log cut", last_log_cut)]
    for n, (name, damage) in enumerate(cases):
        node = damaged_copy(binary, root, 20 + n, killed, damage, ["-keypool=20"])
        found = read(os.path.join(wallet_dir(node), "wallet.dat"))
        ref_addrs, ref_txids = reference(os.path.join(wallet_dir(node), "wallet.dat"))
        named = None
        for start in (1, 2, 3):
            what = "encrypted, %s, start %d" % (name, start)
            result = start_or_output(node)
            if result is not True:
                copies = copies_of(node, found)
                expect("MSG " in result and "EXCEPTION" not in result and any(c in result for c in copies),
                       what + ": stopped without naming a copy equal to the file as found: " + result[-600:])
                named = named or [c for c in copies if c in result]
                continue
            try:
                rpc(node, "walletpassphrase", PASSPHRASE, 600)
            except RPCError as e:
                expect(False, what + ": walletpassphrase: " + e.message)
            time.sleep(1)
            try:
                rpc(node, "getinfo")
            except Exception as e:  # the node shut down at the unlock
                expect(False, what + ": the node is gone after the unlock: %r %s" % (e, node.output()[-400:]))
                node.proc = None
                node.close()
                node.log.close()
                continue
            keys = use_wallet(node, what, checks)
            expect_held(node, what, keys, ref_addrs, ref_txids, checks)
            expect(bool(keys), what + ": empty wallet")
            node.stop()
        if named:
            expect(all(read(os.path.join(wallet_dir(node), c)) == found for c in named),
                   "encrypted, %s: a copy named changed" % name)


def scan(directory, wifs):
    lines = []
    for wif in wifs:
        raw = b58check_decode(wif)
        lines.append("key %s %d" % (raw[1:33].hex(), 1 if len(raw) == 34 else 0))
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "wallet_key_scan.py"), directory, "ef"],
                         input="\n".join(lines) + "\n", capture_output=True, text=True)
    return [l.split() for l in out.stdout.splitlines() if not l.startswith("hits ")]


def encryption_after_recovery(binary, root, checks):
    expect = checks.expect
    for salvaged in (False, True):
        what = "encryption after %s" % ("a salvage" if salvaged else "a torn-tail recovery")
        node = paying_node(binary, root, 3 + salvaged, 20)
        time.sleep(3)
        rpc(node, "sendtoaddress", rpc(node, "getnewaddress"), Decimal("0.25"))
        kill(node)
        d = wallet_dir(node)
        with open(os.path.join(d, "wallet.dat"), "ab") as f:
            f.write(b"\xa5" * (2 * PAGE))
        if salvaged:
            # A garbled leaf page besides: the start salvages.
            data = bytearray(read(os.path.join(d, "wallet.dat")))
            page = (len(data) // 2) // PAGE * PAGE
            data[page + 26:page + 60] = b"\xa5" * 34
            with open(os.path.join(d, "wallet.dat"), "wb") as f:
                f.write(bytes(data))
        result = start_or_output(node)
        if result is not True:
            result = start_or_output(node)
        expect(result is True, what + ": starts: %s" % ("" if result is True else result[-400:]))
        if result is not True:
            continue
        keys = dump_keys(node, "dump.txt") or {}
        torn = [f for f in os.listdir(d) if f.endswith(".torn")]
        expect(not torn, what + ": torn-tail copy left after the load: %s" % torn)
        try:
            answer = rpc(node, "encryptwallet", "correct horse battery")
        except RPCError as e:
            expect(False, what + ": encryptwallet: " + e.message)
            node.stop()
            continue
        try:
            node.proc.wait(60)
        except subprocess.TimeoutExpired:
            node.stop()
        node.proc = None
        hits = scan(d, keys.values())
        unnamed = [h for h in hits if os.path.relpath(h[1], d) not in answer]
        expect(not unnamed, what + ": keys in the clear in files the answer does not name: %s (answer: %s)" %
               (sorted(set(os.path.relpath(h[1], d) for h in unnamed)), answer))
        if salvaged:
            expect(any(os.path.relpath(h[1], d).endswith(".bak") for h in hits), what + ": the salvage's copy holds keys")


def main(binary):
    checks = Checks()

    def body(root):
        damage_table(binary, root, checks)
        half_file(binary, root, checks)
        encrypted_damage(binary, root, checks)
        encryption_after_recovery(binary, root, checks)

    run_in_root("walletrecovery-", body, checks, NODES)

if __name__ == "__main__":
    main(sys.argv[1])
