#!/usr/bin/python3
"""The wallet's history and coin commands on two live regression-test nodes
over HTTP (rpckit): node 0 with a broadcasting wallet, node 1 with
-walletbroadcast=0, connected to each other.

    rpc_wallet_history_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Checks: the coinbase
history by depth and its pages as slices of the whole list; every
listunspent entry against gettxout of both nodes (node 1 has no part in
node 0's wallet); a 1 VT payment built from listunspent, signed by the
wallet and sent raw: gettransaction (amount, fee, one send detail, the hex),
listsinceblock from the tip and with a target, the lock of an outpoint;
resendwallettransactions announcing the payment, and returning nothing on
the node that does not broadcast while that node keeps answering.
"""
import sys
import time
from decimal import Decimal

from rpckit import Checks, new_key, p2pkh_address, rpc, start_nodes, stop_nodes


def wait_for(cond, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.05)
    return cond()


def category_for(conf):
    return "orphan" if conf < 1 else ("immature" if conf <= 10 else "generate")


def main(binary):
    checks = Checks()
    errors, expect, fails_with = checks.errors, checks.expect, checks.fails_with

    nodes = start_nodes(2, binary, extra_args=[[], ["-walletbroadcast=0"]])
    try:
        n0, n1 = nodes
        rpc(n0, "addnode", "127.0.0.1:%d" % n1.p2pport, "onetry")
        expect(wait_for(lambda: len(rpc(n0, "getpeerinfo")) == 1 and len(rpc(n1, "getpeerinfo")) == 1), "connected")

        # Twelve coinbases to node 0's wallet, then eleven to node 1's.
        rpc(n0, "generate", 12)
        expect(wait_for(lambda: rpc(n1, "getblockcount") == 12), "node 1 follows to 12")
        rpc(n1, "generate", 11)
        expect(wait_for(lambda: rpc(n0, "getblockcount") == 23), "node 0 follows to 23")

        # Node 0's history: one entry per coinbase, categories by depth,
        # oldest first; pages are slices of the whole.
        whole = rpc(n0, "listtransactions", "*", 100)
        expect(len(whole) == 12, "12 coinbase entries, got %d" % len(whole))
        confs = [e["confirmations"] for e in whole]
        expect(confs == list(range(23, 11, -1)), "oldest first: %r" % confs)
        for e in whole:
            expect(e["category"] == category_for(e["confirmations"]) and e.get("generated") is True,
                   "category of %r" % e)
            expect(rpc(n0, "getblock", e["blockhash"])["tx"][0] == e["txid"], "coinbase of its block")
        for count, skip in [(10, 0), (3, 4), (5, 10), (0, 0), (4, 12), (2147483647, 1)]:
            page = rpc(n0, "listtransactions", "*", count, skip)
            end = len(whole) - min(skip, len(whole))
            expect(page == whole[max(0, end - count):end], "page %d %d" % (count, skip))
        expect(rpc(n0, "listtransactions", count=3, skip=1) == whole[8:11], "named arguments")

        # Every unspent output as both nodes' coin set sees it.
        unspent = rpc(n0, "listunspent")
        expect(len(unspent) == 12, "12 mature coinbases: %d" % len(unspent))
        for u in unspent:
            for node in (n0, n1):
                out = rpc(node, "gettxout", u["txid"], u["vout"], True)
                expect(out is not None and out["value"] == u["amount"] and
                       out["scriptPubKey"]["hex"] == u["scriptPubKey"] and
                       out["confirmations"] == u["confirmations"] and
                       out["scriptPubKey"]["addresses"] == [u["address"]], "gettxout of %s" % u["txid"])
            expect(u["spendable"] is True and u["solvable"] is True and "account" not in u, "flags of %r" % u)

        # A 1 VT payment to a key made here, change back to the coin's own
        # address (no address-book entry: change), signed by the wallet.
        coin = max(unspent, key=lambda u: u["confirmations"])
        _, pub = new_key()
        payee = p2pkh_address(pub)
        change = coin["amount"] - Decimal("1") - Decimal("0.001")
        raw = rpc(n0, "createrawtransaction", [{"txid": coin["txid"], "vout": coin["vout"]}],
                  {payee: Decimal("1"), coin["address"]: change})
        signed = rpc(n0, "signrawtransaction", raw)
        expect(signed["complete"] is True, "signed by the wallet")
        txid = rpc(n0, "sendrawtransaction", signed["hex"])
        expect(wait_for(lambda: txid in rpc(n1, "getrawmempool")), "payment relayed")
        tx = rpc(n0, "gettransaction", txid)
        expect(tx["amount"] == Decimal("-1") and tx["fee"] == Decimal("-0.001"), "amount and fee: %r" % tx)
        expect(tx["confirmations"] == 0 and tx["trusted"] is True and tx["hex"] == signed["hex"], "unconfirmed %r" % tx)
        expect([(d["category"], d["address"], d["amount"], d["fee"], d["vout"]) for d in tx["details"]] ==
               [("send", payee, Decimal("-1"), Decimal("-0.001"), 0)], "details %r" % tx["details"])
        expect(rpc(n0, "listtransactions", "*", 1)[0]["txid"] == txid, "newest entry")

        tip = rpc(n0, "getbestblockhash")
        since = rpc(n0, "listsinceblock", tip)
        expect([e["txid"] for e in since["transactions"]] == [txid] and since["lastblock"] == tip, "since the tip")
        since = rpc(n0, "listsinceblock", blockhash=tip, target_confirmations=6)
        expect(since["lastblock"] == rpc(n0, "getblockhash", 18), "lastblock with 6 confirmations")
        expect(len(rpc(n0, "listsinceblock")["transactions"]) == 13, "everything")
        fails_with(n0, "listsinceblock", [tip, 0], -8, "Invalid parameter")
        fails_with(n0, "gettransaction", [rpc(n1, "getblock", tip)["tx"][0]], -5,
                   "Invalid or non-wallet transaction id")

        # The change at zero confirmations is the wallet's own (trusted);
        # locked, it is listed nowhere, unlocked it is back.
        mine0 = [u for u in rpc(n0, "listunspent", 0, 0, None, False) if u["txid"] == txid]
        expect([u["vout"] for u in mine0] == [1] and mine0[0]["amount"] == change, "trusted change %r" % mine0)
        expect(rpc(n0, "lockunspent", False, [{"txid": txid, "vout": 1}]) is True, "lock")
        expect(rpc(n0, "listlockunspent") == [{"txid": txid, "vout": 1}], "listlockunspent")
        expect(not [u for u in rpc(n0, "listunspent", 0) if u["txid"] == txid], "locked output hidden")
        expect(rpc(n0, "lockunspent", True) is True and rpc(n0, "listlockunspent") == [], "unlock all")
        fails_with(n0, "abandontransaction", [txid], -5, "Transaction not eligible for abandonment")

        # Rebroadcast: node 0 announces its unconfirmed payment; node 1,
        # which does not broadcast, returns nothing for its own one and
        # keeps running.
        expect(rpc(n0, "resendwallettransactions") == [txid], "resend on node 0")
        coin1 = [u for u in rpc(n1, "listunspent") if u["confirmations"] >= 11][0]
        raw1 = rpc(n1, "createrawtransaction", [{"txid": coin1["txid"], "vout": coin1["vout"]}],
                   {payee: coin1["amount"] - Decimal("0.001")})
        txid1 = rpc(n1, "sendrawtransaction", rpc(n1, "signrawtransaction", raw1)["hex"])
        expect(rpc(n1, "gettransaction", txid1)["confirmations"] == 0, "node 1's payment in its wallet")
        expect(rpc(n1, "resendwallettransactions") == [], "no rebroadcast without wallet broadcasting")
        expect(rpc(n1, "getblockcount") == 23, "node 1 still answers")

        # Mined: the payment leaves listsinceblock's old tip view confirmed.
        rpc(n0, "generate", 1)
        expect(wait_for(lambda: rpc(n1, "getblockcount") == 24), "node 1 follows to 24")
        expect(rpc(n0, "gettransaction", txid)["confirmations"] == 1, "payment confirmed")
        expect([e["txid"] for e in rpc(n0, "listsinceblock", tip)["transactions"]].count(txid) == 1,
               "confirmed after the old tip")
        expect(rpc(n0, "listsinceblock", rpc(n0, "getbestblockhash"))["transactions"] == [], "nothing after the tip")
    finally:
        stop_nodes(nodes)

    checks.report()


if __name__ == "__main__":
    main(sys.argv[1])
