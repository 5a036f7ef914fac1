#!/usr/bin/python3
"""Key import and export between live regression-test nodes (rpckit): A
mines and pays its labelled address; B prunes; C starts empty.

    rpc_wallet_dump_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Checks: A's dump is
owner-only and read by rpc_wallet_dump.py (keys checked with python3-ecdsa);
C importing it has A's balance and label, and importing again changes
nothing; a second dump to the same path and a FIFO import are refused; B (pruned) refuses the
import and rescans but imports a key without rescan and then A's payment to
it with A's proof (importprunedfunds), undone by removeprunedfunds; C
watches an address of A (importaddress) in its watch-only balance; no
private key of A appears in any node's log.
"""
import os
import shutil
import stat
import subprocess
import sys
from decimal import Decimal

from rpc_net_http import wait_for
from rpckit import Checks, RPCError, new_key, p2pkh_address, rpc, start_nodes, stop_nodes

HERE = os.path.dirname(os.path.abspath(__file__))


def call_error(node, method, *args):
    try:
        rpc(node, method, *args)
    except RPCError as e:
        return (e.code, e.message)
    return None


def main(binary):
    checks = Checks()
    errors, expect = checks.errors, checks.expect

    nodes = start_nodes(3, binary, extra_args=[["-debug"], ["-prune=550"], []])
    a, b, c = nodes
    try:
        for n in (b, c):
            rpc(n, "addnode", "127.0.0.1:%d" % a.p2pport, "onetry")
        rpc(a, "generate", 12)
        label = "a b%"
        labelled = rpc(a, "getnewaddress", label)
        rpc(a, "sendtoaddress", labelled, 2)
        rpc(a, "generate", 1)
        height = rpc(a, "getblockcount")
        for n in (b, c):
            expect(wait_for(lambda: rpc(n, "getblockcount") == height, 30), "node %d synced" % n.index)

        path = os.path.join(a.root, "dump.txt")
        expect(rpc(a, "dumpwallet", path) is None, "dumpwallet result")
        expect(stat.S_IMODE(os.stat(path).st_mode) == 0o600, "dump is owner-only")
        out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "rpc_wallet_dump.py"), path, "ef", "6f",
                              "04358394", str(height), rpc(a, "getbestblockhash")],
                             capture_output=True, text=True)
        expect(out.returncode == 0, "dump reader: " + out.stderr.strip().splitlines()[-1] if out.stderr else "")
        lines = out.stdout.splitlines()
        keyed = [l.split() for l in lines if l.startswith("KEY ")]
        expect(any(k[1] == labelled and k[3] == "label" and k[4] == label.encode().hex() for k in keyed),
               "labelled key in the dump")
        expect(call_error(a, "dumpwallet", path) == (-8, "Wallet dump file already exists; it is not overwritten"),
               "second dump refused")

        balance = rpc(a, "getbalance")
        expect(rpc(c, "importwallet", path) is None, "importwallet result")
        expect(rpc(c, "getbalance") == balance, "C's balance after import %s vs %s" % (rpc(c, "getbalance"), balance))
        expect(labelled in rpc(c, "getaddressesbyaccount", label), "label imported")
        n_keys = len(keyed)
        expect(rpc(c, "importwallet", path) is None, "second importwallet")
        expect(rpc(c, "getbalance") == balance, "second import adds nothing")

        # A FIFO would block the node with its main locks held.
        fifo = os.path.join(c.root, "fifo")
        os.mkfifo(fifo)
        expect(call_error(c, "importwallet", fifo) == (-8, "Cannot open wallet dump file"), "FIFO refused")
        expect(rpc(c, "getblockcount") == height, "C answers after the FIFO")

        expect(call_error(b, "importwallet", path) == (-4, "Importing wallets is disabled in pruned mode"),
               "pruned import refused")
        # A key of A's that received funds, imported into B without rescan.
        payee = rpc(a, "getnewaddress")
        txid = rpc(a, "sendtoaddress", payee, Decimal("1.25"))
        rpc(a, "generate", 1)
        expect(wait_for(lambda: rpc(b, "getblockcount") == height + 1, 30), "B synced again")
        key = rpc(a, "dumpprivkey", payee)
        expect(call_error(b, "importprivkey", key) == (-4, "Rescan is disabled in pruned mode"), "pruned rescan")
        rpc(b, "importprivkey", key, "", False)
        before = rpc(b, "getbalance")
        txhex = rpc(a, "gettransaction", txid)["hex"]
        proof = rpc(a, "gettxoutproof", [txid])
        expect(rpc(b, "importprunedfunds", txhex, proof) is None, "importprunedfunds")
        expect(rpc(b, "getbalance") == before + Decimal("1.25"), "pruned funds counted")
        expect(rpc(b, "removeprunedfunds", txid) is None, "removeprunedfunds")
        expect(rpc(b, "getbalance") == before, "pruned funds removed")
        expect(call_error(b, "removeprunedfunds", txid) == (-32603, "Transaction does not exist in wallet."),
               "second removal")

        # Not one of A's: A's pooled keys are in the dump C imported.
        watched = p2pkh_address(new_key()[1])
        rpc(a, "sendtoaddress", watched, 3)
        rpc(a, "generate", 1)
        expect(wait_for(lambda: rpc(c, "getblockcount") == height + 2, 30), "C synced again")
        expect(rpc(c, "importaddress", watched, "w") is None, "importaddress")
        watch_only = rpc(c, "getbalance", "*", 1, True) - rpc(c, "getbalance", "*", 1)
        expect(watch_only == Decimal(3), "watch-only balance %s" % watch_only)
        expect(n_keys > 0, "keys in dump")
    finally:
        stop_nodes(nodes, keep=True)
    with open(path) as f:
        secrets = [l.split(" ")[0] for l in f if l and l[0] not in "#\n"]
    for n in nodes:
        log = n.output()
        for name in ("debug.log",):
            p = os.path.join(n.datadir, "regtest", name)
            if os.path.exists(p):
                with open(p, errors="replace") as f:
                    log += f.read()
        expect(not any(s in log for s in secrets + [key]), "a private key in node %d's log" % n.index)
    shutil.rmtree(nodes[0].root, ignore_errors=True)
    checks.report()


if __name__ == "__main__":
    main(sys.argv[1])
