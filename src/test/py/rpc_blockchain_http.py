#!/usr/bin/python3
"""The block-chain and generating commands of two live regression-test
nodes over HTTP (rpckit): node 0 with a wallet, node 1 with -disablewallet.

    rpc_blockchain_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Checks: 12 blocks mined to
an address made here, every block, header, the coin set and its digest
verified by rpc_chain_check from the raw bytes; named arguments; a batch
answered in order; the error table (code, message, HTTP status) with the tip
unchanged after each; generate with and without a wallet; help by
category; stop.
"""
import os
import sys

import rpc_chain_check
from rpckit import RPCError, new_key, p2pkh_address, p2pkh_script, rpc, start_nodes, stop_nodes


def main(binary):
    errors = []
    notes = []

    def expect(cond, what):
        if not cond:
            errors.append(what)

    nodes = start_nodes(2, binary, extra_args=[[], ["-disablewallet"]])
    try:
        n0, n1 = nodes
        expect(n0.rpcport != n1.rpcport, "distinct ports")
        _, pub = new_key()
        address = p2pkh_address(pub)
        hashes = rpc(n0, "generatetoaddress", 12, address)
        expect(len(hashes) == 12 and hashes[-1] == rpc(n0, "getbestblockhash"), "generatetoaddress: hashes")

        t = rpc_chain_check.build_transcript(lambda m, *a: rpc(n0, m, *a))
        errors += rpc_chain_check.verify(t)
        out = t["txout"]["result"]
        expect(out is not None and out["scriptPubKey"]["hex"] == p2pkh_script(pub).hex()
               and out["scriptPubKey"]["addresses"] == [address] and out["coinbase"] is True,
               "gettxout: block 1's coinbase pays the address")
        expect(len(t["chaintips"]) == 1, "getchaintips: one tip")

        # Named arguments give what positional ones give.
        best = hashes[-1]
        expect(rpc(n0, "getblock", blockhash=best, verbose=False) == rpc(n0, "getblock", best, False),
               "named getblock")
        expect(rpc(n0, "getblockheader", blockhash=best) == rpc(n0, "getblockheader", best), "named getblockheader")
        expect(rpc(n0, "getblockhash", height=3) == hashes[2], "named getblockhash")
        expect(rpc(n0, "gettxout", txid=t["txout"]["txid"], n=0) == out, "named gettxout")

        # A batch answers in order, a failing element among the others.
        status, replies = n0.batch([("getblockcount", []), ("getblockhash", [0]), ("nosuchmethod", []),
                                    ("getbestblockhash", [])])
        expect(status == 200 and [r["id"] for r in replies] == sorted(r["id"] for r in replies), "batch: order")
        expect(replies[0]["result"] == 12 and replies[1]["result"] == t["blocks"][0]["hash"]
               and replies[2]["error"]["code"] == -32601 and replies[3]["result"] == best, "batch: replies")

        # The error table: code, message and HTTP status; the tip stays.
        help_getblock = rpc(n0, "help", "getblock")
        cases = [
            ("getblockhash", [-1], -8, "Block height out of range", 500),
            ("getblockhash", [13], -8, "Block height out of range", 500),
            ("getblockhash", ["1"], -1, "JSON value is not an integer as expected", 500),
            ("getblock", ["11" * 32], -5, "Block not found", 500),
            ("getblockheader", ["11" * 32], -5, "Block not found", 500),
            ("getblock", [best, 1], -1, "JSON value is not a boolean as expected", 500),
            ("getblock", [best, True, 1], -1, help_getblock, 500),
            ("getblock", {"hash": best}, -8, "Unknown named parameter hash", 500),
            ("gettxout", [best], -1, rpc(n0, "help", "gettxout"), 500),
            ("nosuchmethod", [], -32601, "Method not found", 404),
            ("generatetoaddress", [1, "notanaddress"], -5, "Error: Invalid address", 500),
            ("generatetoaddress", [1, address[:-1] + ("1" if address[-1] != "1" else "2")], -5,
             "Error: Invalid address", 500),
        ]
        for method, args, code, message, http_status in cases:
            try:
                if isinstance(args, dict):
                    rpc(n0, method, **args)
                else:
                    rpc(n0, method, *args)
                errors.append("%s %r succeeded" % (method, args))
            except RPCError as e:
                expect((e.code, e.message, e.http_status) == (code, message, http_status),
                       "%s %r: got %d %r HTTP %d" % (method, args, e.code, e.message, e.http_status))
            expect(rpc(n0, "getbestblockhash") == best, "%s %r moved the tip" % (method, args))
        expect(help_getblock.startswith('getblock "blockhash" ( verbose )\n'), "help getblock")

        # generate: without a wallet the key pool error; with one, blocks.
        try:
            rpc(n1, "generate", 1)
            errors.append("generate without a wallet succeeded")
        except RPCError as e:
            expect((e.code, e.message) == (-12, "Error: Keypool ran out, please call keypoolrefill first"),
                   "generate without a wallet: %d %r" % (e.code, e.message))
        expect(rpc(n1, "getblockcount") == 0, "node 1 tip moved")
        if not os.path.exists(os.path.join(n0.datadir, "regtest", "wallet.dat")):
            notes.append("node 0 runs without a wallet: generate with a wallet not checked")
        else:
            try:
                mined = rpc(n0, "generate", 2)
                expect(len(mined) == 2 and rpc(n0, "getblockcount") == 14, "generate with a wallet")
                scripts = {rpc(n0, "gettxout", rpc(n0, "getblock", h)["tx"][0], 0)["scriptPubKey"]["hex"] for h in mined}
                expect(len(scripts) == 1, "generate: one key per call")
            except RPCError as e:
                errors.append("generate with a wallet: %s" % e)

        listing = rpc(n0, "help")
        expect("== Blockchain ==\n" in listing and "== Generating ==\n" in listing
               and "waitforblock" not in listing and "\ngetblockcount\n" in listing, "help by category")
        expect("== Wallet ==" not in rpc(n1, "help"), "help without a wallet lists no wallet command")
    finally:
        stop_nodes(nodes)
    for n in nodes:
        expect(n.proc is None, "node %d stopped" % n.index)
    print("\n".join("FAIL " + e for e in errors) if errors else "OK")
    for n in notes:
        print("NOTE " + n)


if __name__ == "__main__":
    main(sys.argv[1])
