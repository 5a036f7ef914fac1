#!/usr/bin/python3
"""A live regression-test node killed with unflushed blocks and unconfirmed
payments (rpckit).

    wallet_kill_resubmit.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. A node mines, stops
cleanly (its chain state is written), starts again, sweeps its coins into
ten outputs that a block mined after the start confirms, then makes 30
payments, most spending the change of another. It is killed
(SIGKILL) before any further flush: the next start takes that block back
and the import thread connects it again. Once the node has its blocks
back, every one of the 30 payments must be in the pool, and every balance
answer (getbalance in its forms, getunconfirmedbalance, getwalletinfo,
getinfo) must be the one read before the kill.
"""
import sys
import time
from decimal import Decimal

from rpckit import Checks, Node, run_in_root
from wallet_recovery_http import kill

START_TIMEOUT = 300
PAYMENTS = 30


def balances(node):
    info = node.call("getwalletinfo")
    return {
        "getbalance": node.call("getbalance"),
        "getbalance * 0": node.call("getbalance", "*", 0),
        "getbalance * 1": node.call("getbalance", "*", 1),
        "getbalance * 0 watch-only": node.call("getbalance", "*", 0, True),
        "getbalance '' 0": node.call("getbalance", "", 0),
        "getunconfirmedbalance": node.call("getunconfirmedbalance"),
        "getwalletinfo balance": info["balance"],
        "getwalletinfo unconfirmed_balance": info["unconfirmed_balance"],
        "getwalletinfo immature_balance": info["immature_balance"],
        "getinfo balance": node.call("getinfo")["balance"],
    }


def wait_for(fn, timeout=120):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if fn():
            return True
        time.sleep(0.2)
    return False


def run(binary, root, checks):
    expect = checks.expect
    node = Node(0, binary, [], root)
    try:
        node.start(START_TIMEOUT)
        node.call("generate", 110)
        node.stop()
        node.start(START_TIMEOUT)
        # Every coin goes into ten outputs that only the block mined now
        # confirms.
        share = (node.call("getbalance") / 10 - Decimal("0.01")).quantize(Decimal("0.00000001"))
        node.call("sendmany", "", {node.call("getnewaddress"): share for _ in range(10)})
        node.call("generate", 1)
        expect(node.call("getbalance") < 11 * share, "the old coins are swept")
        txids = []
        for i in range(PAYMENTS):
            txids.append(node.call("sendtoaddress", node.call("getnewaddress"), Decimal("1.25") + i))
        pool = set(node.call("getrawmempool"))
        expect(pool == set(txids), "the %d payments are in the pool before the kill (%d)" % (PAYMENTS, len(pool)))
        # Most spend the change of another: parents must go first.
        children = 0
        for txid in txids:
            tx = node.call("getrawtransaction", txid, 1)
            children += any(vin["txid"] in pool for vin in tx["vin"])
        expect(children >= PAYMENTS // 2, "payments that spend another's change: %d" % children)
        height = node.call("getblockcount")
        before = balances(node)
        kill(node)

        node.start(START_TIMEOUT)
        expect(wait_for(lambda: node.call("getblockcount") == height),
               "the node has its %d blocks back (%d)" % (height, node.call("getblockcount")))
        wait_for(lambda: set(node.call("getrawmempool")) >= set(txids), 60)
        pool = set(node.call("getrawmempool"))
        expect(set(txids) <= pool, "after the kill, %d of the %d payments are back in the pool" %
               (len(set(txids) & pool), PAYMENTS))
        after = balances(node)
        for k in sorted(before):
            expect(before[k] == after[k], "%s: %s before the kill, %s after" % (k, before[k], after[k]))
    finally:
        if node.proc is not None:
            node.stop()


def main(binary):
    checks = Checks()
    run_in_root("walletkill-", lambda root: run(binary, root, checks), checks)

if __name__ == "__main__":
    main(sys.argv[1])
