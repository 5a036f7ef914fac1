"""Compact block relay between two nodes (start-up harness processes) over
loopback. Usage: p2p_cmpct_checks.py <check> <inittest program>. Prints one
"ok <name>" or "fail <name>: <why>" line per case."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from p2p_sync_checks import report, started, stopped  # noqa: E402


def check_cmpct_relay():
    a = started(["-mine=200", "-debug=net", "-debug=cmpctblock"])
    b = None
    try:
        mined = a.mined
        b = started(["-connect=127.0.0.1:%d" % a.port, "-debug=net", "-debug=cmpctblock", "-debug=mempool"])
        report("B synced", b.wait_line("new best=%s" % mined[1], 60) is not None)

        # A block fetched from A alone makes A one of B's high-bandwidth
        # sources.
        tip201 = a.mine()[1]
        report("block 201 reaches B", b.wait_line("new best=%s" % tip201, 30) is not None, b.lines[-3:])

        # Three transactions reach both pools; the block holding them goes
        # to B as a compact block rebuilt with nothing requested.
        txids = []
        for _ in range(3):
            txids.append(a.tx())
        for txid in txids:
            report("B pools %s" % txid[:8], b.wait_line("accepted %s" % txid, 60) is not None)
        mark_a, mark_b = a.mark(), b.mark()
        tip202 = a.mine()[1]
        pushed = a.wait_line("PeerLogicValidation::NewPoWValidBlock sending header-and-ids %s" % tip202, 10, mark_a)
        report("A pushes the block early", pushed is not None, a.lines[-5:])
        report("block 202 reaches B", b.wait_line("new best=%s" % tip202, 30, mark_b) is not None, b.lines[-3:])
        rebuilt = b.wait_line("Successfully reconstructed block %s" % tip202, 5, mark_b)
        report("rebuilt from the pool, nothing requested",
               rebuilt is not None and "3 txn from mempool" in rebuilt and "and 0 txn requested" in rebuilt, rebuilt)
        report("no getblocktxn sent", b.wait_line("sending getblocktxn", 1, mark_b) is None)
        tb = stopped(b)
        ta = stopped(a)
        report("same tip", ta is not None and tb is not None and ta[:2] == tb[:2], (ta, tb))
    finally:
        for n in (a, b):
            if n:
                n.stop()


CHECKS = {"cmpct_relay": check_cmpct_relay}

if __name__ == "__main__":
    try:
        CHECKS[sys.argv[1]]()
    except Exception as e:  # noqa: BLE001
        report(sys.argv[1], False, "%s: %s" % (type(e).__name__, e))
