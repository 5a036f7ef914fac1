#!/usr/bin/python3
"""Funding, fee bumping, multisig and account moves on two live
regression-test nodes over HTTP (rpckit), node 0 sending replaceable
transactions (-walletrbf=1), the two connected.

    rpc_wallet_fund_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Fees are recomputed here
as the inputs' values (from gettxout before spending, or the funding
transactions) less the outputs' values.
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


def main(binary):
    checks = Checks()
    errors, expect, fails_with = checks.errors, checks.expect, checks.fails_with

    def input_value(node, vin):
        prev = rpc(node, "getrawtransaction", vin["txid"], True)
        return prev["vout"][vin["vout"]]["value"]

    def fee_of(node, hexstr):
        tx = rpc(node, "decoderawtransaction", hexstr)
        return sum(input_value(node, i) for i in tx["vin"]) - sum(o["value"] for o in tx["vout"]), tx

    nodes = start_nodes(2, binary, extra_args=[["-walletrbf=1", "-txindex=1"], ["-txindex=1"]])
    try:
        n0, n1 = nodes
        rpc(n0, "addnode", "127.0.0.1:%d" % n1.p2pport, "onetry")
        expect(wait_for(lambda: len(rpc(n0, "getpeerinfo")) == 1), "connected")
        rpc(n0, "generate", 12)
        expect(wait_for(lambda: rpc(n1, "getblockcount") == 12), "node 1 follows to 12")
        rpc(n1, "generate", 11)
        expect(wait_for(lambda: rpc(n0, "getblockcount") == 23), "node 0 follows to 23")

        # create, fund (an existing input first), sign, send.
        _, pub = new_key()
        payee = p2pkh_address(pub)
        coin = rpc(n0, "listunspent")[0]
        raw = rpc(n0, "createrawtransaction", [{"txid": coin["txid"], "vout": coin["vout"]}],
                  {payee: coin["amount"] + Decimal("1")})
        funded = rpc(n0, "fundrawtransaction", raw, {"lockUnspents": True, "changePosition": 1})
        fee, tx = fee_of(n0, funded["hex"])
        expect(fee == funded["fee"], "fund fee %s, recomputed %s" % (funded["fee"], fee))
        expect(funded["changepos"] == 1 and len(tx["vout"]) == 2, "change at 1: %r" % funded)
        expect((tx["vin"][0]["txid"], tx["vin"][0]["vout"]) == (coin["txid"], coin["vout"]), "existing input first")
        locked = sorted((l["txid"], l["vout"]) for l in rpc(n0, "listlockunspent"))
        expect(locked == sorted((i["txid"], i["vout"]) for i in tx["vin"][1:]), "added inputs locked %r" % locked)
        signed = rpc(n0, "signrawtransaction", funded["hex"])
        expect(signed["complete"] is True, "signed")
        txid = rpc(n0, "sendrawtransaction", signed["hex"])
        expect(wait_for(lambda: txid in rpc(n1, "getrawmempool")), "funded payment relayed")
        rpc(n0, "lockunspent", True)
        fails_with(n0, "fundrawtransaction", [raw, {"changePosition": 3}], -8, "changePosition out of bounds")
        expect(rpc(n0, "listlockunspent") == [], "nothing locked after a refusal")

        # bumpfee: the replacement takes the old one's place in both pools.
        old = rpc(n0, "sendtoaddress", payee, 1)
        expect(wait_for(lambda: old in rpc(n1, "getrawmempool")), "payment relayed")
        old_fee, _ = fee_of(n0, rpc(n0, "getrawtransaction", old))
        bumped = rpc(n0, "bumpfee", old)
        new_fee, _ = fee_of(n0, rpc(n0, "getrawtransaction", bumped["txid"]))
        expect(bumped["origfee"] == old_fee and bumped["fee"] == new_fee and new_fee > old_fee,
               "fees %r, recomputed %s %s" % (bumped, old_fee, new_fee))
        expect(bumped["errors"] == [], "no errors")
        expect(wait_for(lambda: bumped["txid"] in rpc(n1, "getrawmempool") and old not in rpc(n1, "getrawmempool")),
               "replaced in node 1's pool")
        expect(old not in rpc(n0, "getrawmempool"), "replaced in node 0's pool")
        fails_with(n0, "bumpfee", [old], -32600,
                   "Cannot bump transaction %s which was already bumped by transaction %s" % (old, bumped["txid"]))
        rpc(n0, "generate", 1)
        expect(wait_for(lambda: rpc(n1, "getblockcount") == 24), "node 1 follows to 24")

        # A 2-of-2 across the two wallets, funded and spent with two passes.
        a0 = rpc(n0, "getnewaddress")
        a1 = rpc(n1, "getnewaddress")
        k0 = rpc(n0, "validateaddress", a0)["pubkey"]
        k1 = rpc(n1, "validateaddress", a1)["pubkey"]
        ms = rpc(n0, "addmultisigaddress", 2, [a0, k1])
        expect(rpc(n1, "addmultisigaddress", 2, [k0, a1]) == ms, "the same address on both")
        expect(rpc(n0, "getaccount", ms) == "", "default account")
        fund_id = rpc(n0, "sendtoaddress", ms, 2)
        rpc(n0, "generate", 1)
        expect(wait_for(lambda: rpc(n1, "getblockcount") == 25), "node 1 follows to 25")
        ftx = rpc(n0, "getrawtransaction", fund_id, True)
        vout = [o["n"] for o in ftx["vout"] if o["scriptPubKey"].get("addresses") == [ms]][0]
        spend = rpc(n0, "createrawtransaction", [{"txid": fund_id, "vout": vout}], {payee: Decimal("1.999")})
        half = rpc(n0, "signrawtransaction", spend)
        expect(half["complete"] is False, "one signature is not enough")
        full = rpc(n1, "signrawtransaction", half["hex"])
        expect(full["complete"] is True, "two signatures")
        sid = rpc(n1, "sendrawtransaction", full["hex"])
        expect(wait_for(lambda: sid in rpc(n0, "getrawmempool")), "multisig spend relayed")

        # move, then listaccounts.
        expect(rpc(n0, "move", "", "savings", 3) is True, "move")
        accounts = rpc(n0, "listaccounts")
        expect(accounts.get("savings") == Decimal("3"), "listaccounts %r" % accounts)
        fails_with(n0, "move", ["", "savings", 0], -3, "Invalid amount for send")
        expect(rpc(n0, "listaccounts") == accounts, "unchanged after a zero move")
    finally:
        stop_nodes(nodes)

    checks.report()


if __name__ == "__main__":
    main(sys.argv[1])
