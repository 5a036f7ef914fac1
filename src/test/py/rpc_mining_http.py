#!/usr/bin/python3
"""Mining and chain steering on two live regression-test nodes (rpckit).

    rpc_mining_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Node 1 runs with
-connect to node 0. Templates refused with no peer and during the initial
download; an outside miner (gbt_miner.py) builds and grinds a block from
node 0's template and submits it, node 1 converges, a resubmission is a
duplicate; proposals; a long poll on node 0 returns within about a second
of a new block; the wait commands; preciousblock between two equal-work
tips made while the nodes were cut apart; invalidate and reconsider;
verifychain; an empty fee estimate; getnetworkhashps against hashps_ref
over the headers; and "stop" releasing a waiting call.

Blocks reach the other node by the usual announcements; after the nodes
were cut apart node 1 catches up by reconnecting.
"""
import copy
import sys
import tempfile
import threading
import time

from gbt_miner import build_block
from hashps_ref import estimate
from rpckit import Checks, Node, RPCError, new_key, p2pkh_address, rpc, stop_nodes


def wait_for(cond, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.05)
    return cond()


class Background:
    """One call on its own connection to the node, on a thread of its own."""

    def __init__(self, node, method, *args):
        self.conn = copy.copy(node)
        self.conn.conn = None
        self.result = self.error = None
        self.done_at = None
        self.thread = threading.Thread(target=self.run, args=(method, args))
        self.thread.start()

    def run(self, method, args):
        try:
            self.result = rpc(self.conn, method, *args)
        except Exception as e:  # noqa: BLE001 - reported by the caller
            self.error = e
        self.done_at = time.time()
        self.conn.close()

    def join(self, timeout):
        self.thread.join(timeout)
        return not self.thread.is_alive()


def main(binary):
    checks = Checks()
    errors, expect = checks.errors, checks.expect

    def expect_error(node, what, code, message, method, *args):
        try:
            rpc(node, method, *args)
            errors.append("%s: no error" % what)
        except RPCError as e:
            expect((e.code, e.message) == (code, message), "%s: %d %s" % (what, e.code, e.message))

    root = tempfile.mkdtemp(prefix="rpcmining-")
    n0 = Node(0, binary, ["-disablewallet"], root)
    nodes = [n0]
    try:
        _, pub = new_key()
        addr = p2pkh_address(pub)
        n0.start()
        expect_error(n0, "no peer", -9, "Vestralon is not connected!", "getblocktemplate")
        n1 = Node(1, binary, ["-disablewallet", "-connect=127.0.0.1:%d" % n0.p2pport], root)
        nodes.append(n1)
        n1.start()

        def connected():
            return wait_for(lambda: len(rpc(n0, "getpeerinfo")) == 1 and len(rpc(n1, "getpeerinfo")) == 1)

        def resync(blockhash):
            """Node 1 reconnects and syncs; true once its tip is blockhash."""
            for peer in rpc(n1, "getpeerinfo"):
                rpc(n1, "disconnectnode", peer["addr"])
            return wait_for(lambda: rpc(n1, "getbestblockhash") == blockhash)

        expect(connected(), "connected")
        expect_error(n0, "initial download", -10, "Vestralon is downloading blocks...", "getblocktemplate")
        first = rpc(n0, "generatetoaddress", 1, addr)[0]
        expect(resync(first), "first block reached node 1")

        # The outside miner.
        t = rpc(n0, "getblocktemplate")
        expect(t["height"] == 2 and t["previousblockhash"] == rpc(n0, "getbestblockhash"), "template on the tip")
        expect(rpc(n0, "getblocktemplate", {"mode": "proposal", "data": build_block(t, "unsolved")[0]}) is None,
               "proposal valid")
        expect(rpc(n0, "getblocktemplate", {"mode": "proposal", "data": build_block(t, "badmerkle")[0]})
               == "bad-txnmrklroot", "proposal bad merkle root")
        expect(rpc(n0, "getblocktemplate", {"mode": "proposal", "data": build_block(t, "wrongparent")[0]})
               == "inconclusive-not-best-prevblk", "proposal wrong parent")
        block, blockhash = build_block(t, "solve", bytes.fromhex("76a914") + bytes(20) + bytes.fromhex("88ac"))
        expect(rpc(n0, "submitblock", block) is None, "submitblock accepted")
        expect(rpc(n0, "getbestblockhash") == blockhash, "submitted block is the tip")
        expect(wait_for(lambda: rpc(n1, "getbestblockhash") == blockhash), "node 1 converged on the mined block")
        expect(rpc(n0, "submitblock", block) == "duplicate", "resubmission is a duplicate")
        expect(rpc(n1, "submitblock", block) == "duplicate", "resubmission to node 1 is a duplicate")
        expect_error(n0, "undecodable", -22, "Block decode failed", "submitblock", "00")

        # Long poll on node 0, woken by a block node 1 mines.
        lp = rpc(n0, "getblocktemplate")["longpollid"]
        expect(rpc(n0, "getblocktemplate", {"longpollid": "00" * 32 + "0"})["longpollid"] == lp,
               "long poll on another tip returns at once")
        poll = Background(n0, "getblocktemplate", {"longpollid": lp})
        time.sleep(0.5)
        expect(poll.done_at is None, "long poll waits")
        mined = rpc(n1, "generatetoaddress", 1, addr)[0]
        expect(wait_for(lambda: rpc(n0, "getbestblockhash") == mined), "node 0 received node 1's block")
        # Woken by the new tip, not by the one-minute check of the pool; the
        # margin leaves room for a loaded machine.
        seen_at = time.time()
        expect(poll.join(10), "long poll returned")
        expect(poll.result is not None and poll.result["previousblockhash"] == mined,
               "long poll reply on the new tip: %r" % (poll.error,))
        expect(poll.done_at is not None and poll.done_at - seen_at < 5,
               "long poll returned within seconds of the new tip")

        # The wait commands.
        height = rpc(n0, "getblockcount")
        newblock = Background(n0, "waitfornewblock")
        nextheight = Background(n0, "waitforblockheight", height + 1, 30000)
        time.sleep(0.3)
        expect(newblock.done_at is None and nextheight.done_at is None, "waits wait")
        mined = rpc(n0, "generatetoaddress", 1, addr)[0]
        expect(newblock.join(10) and newblock.result == {"hash": mined, "height": height + 1}, "waitfornewblock")
        expect(nextheight.join(10) and nextheight.result == {"hash": mined, "height": height + 1},
               "waitforblockheight")
        expect(rpc(n0, "waitforblock", mined) == {"hash": mined, "height": height + 1}, "waitforblock of the tip")
        expect(rpc(n0, "waitfornewblock", 300) == {"hash": mined, "height": height + 1}, "waitfornewblock timeout")

        # Two tips of equal work, made while the nodes were cut apart.
        expect(resync(mined), "converged before the split")
        rpc(n0, "setnetworkactive", False)
        expect(wait_for(lambda: not rpc(n0, "getpeerinfo") and not rpc(n1, "getpeerinfo")), "cut apart")
        a = rpc(n0, "generatetoaddress", 1, addr)[0]
        # Another address: the same parent, script and second would make
        # the same block.
        b = rpc(n1, "generatetoaddress", 1, p2pkh_address(new_key()[1]))[0]
        rpc(n0, "setnetworkactive", True)
        expect(connected(), "reconnected")
        # Node 0 gets b's data handed in (its header may have come with the
        # reconnection); with the same work it stays on a.
        stored = rpc(n0, "submitblock", rpc(n1, "getblock", b, False))
        expect(stored in ("inconclusive", "duplicate-inconclusive"), "equal-work block stored: %r" % stored)
        expect(rpc(n0, "getbestblockhash") == a, "first seen stays")
        expect(rpc(n0, "preciousblock", b) is None and rpc(n0, "getbestblockhash") == b, "preciousblock b")
        expect(rpc(n0, "preciousblock", a) is None and rpc(n0, "getbestblockhash") == a, "preciousblock a again")

        # Invalidate and reconsider the tip.
        count = rpc(n0, "getblockcount")
        expect(rpc(n0, "invalidateblock", a) is None, "invalidateblock")
        expect(rpc(n0, "getbestblockhash") == b and rpc(n0, "getblockcount") == count,
               "the other tip of equal height takes over: %r" % rpc(n0, "getchaintips"))
        expect(rpc(n0, "invalidateblock", b) is None and rpc(n0, "getblockcount") == count - 1, "both invalid")
        tips = {tip["hash"]: tip["status"] for tip in rpc(n0, "getchaintips")}
        expect(tips.get(a) == "invalid" and tips.get(b) == "invalid", "chain tips invalid: %r" % tips)
        expect(rpc(n0, "reconsiderblock", a) is None and rpc(n0, "getbestblockhash") == a, "reconsiderblock")
        rpc(n0, "reconsiderblock", b)
        expect_error(n0, "genesis", -20, "cannot invalidate the genesis block", "invalidateblock",
                     rpc(n0, "getblockhash", 0))
        expect(rpc(n0, "getbestblockhash") == a, "genesis refusal changed nothing")
        expect(rpc(n0, "verifychain") is True and rpc(n0, "verifychain", 4, 0) is True, "verifychain")

        # Fee estimates without statistics.
        expect(rpc(n0, "estimatefee", 6) == -1, "estimatefee empty")
        expect(rpc(n0, "estimatesmartfee", 0) == {"feerate": -1, "blocks": 0}, "estimatesmartfee 0")
        expect(rpc(n0, "estimatesmartfee", 3)["feerate"] == -1, "estimatesmartfee empty")
        expect_error(n0, "estimatefee string", -3, "Expected type number, got string", "estimatefee", "6")

        # The hash rate against the headers.
        count = rpc(n0, "getblockcount")
        headers = [rpc(n0, "getblockheader", rpc(n0, "getblockhash", h)) for h in range(count + 1)]
        blocks = [(hd["time"], int(hd["bits"], 16)) for hd in headers]
        for lookup, height in [(120, -1), (0, -1), (1, 2), (2, 5), (3, 100)]:
            got = rpc(n0, "getnetworkhashps", lookup, height)
            want = estimate(blocks, lookup, height)
            expect(got == want if want == 0 else abs(float(got) - want) <= want * 1e-9,
                   "getnetworkhashps %d %d: %r != %r" % (lookup, height, got, want))
        info = rpc(n0, "getmininginfo")
        expect(list(info) == ["blocks", "currentblocksize", "currentblockweight", "currentblocktx", "difficulty",
                              "errors", "networkhashps", "pooledtx", "chain"], "getmininginfo keys")
        expect(info["blocks"] == count and info["chain"] == "regtest", "getmininginfo values")

        # "stop" releases a waiting call with the current tip.
        tip = rpc(n1, "getbestblockhash")
        waiting = Background(n1, "waitforblock", "ab" * 32)
        time.sleep(0.3)
        expect(waiting.done_at is None, "waitforblock of an unknown block waits")
        n1.stop()
        expect(waiting.join(20), "stop released the waiting call")
        # The reply is the current tip when the HTTP server still sends it
        # while shutting down; a connection closed without one is accepted.
        expect(waiting.result is None or waiting.result["hash"] == tip,
               "released with the current tip: %r %r" % (waiting.result, waiting.error))
    finally:
        stop_nodes(nodes)

    checks.report()


if __name__ == "__main__":
    main(sys.argv[1])
