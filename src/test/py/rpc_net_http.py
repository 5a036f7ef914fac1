#!/usr/bin/python3
"""The network commands and REST of two live regression-test nodes
(rpckit): node 0 with -rest, node 1 without.

    rpc_net_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. REST: blocks, headers,
transactions and the chain summary equal the RPC answers; getutxos with a
binary body built here and its binary reply parsed here; node 1 answers
404 with an empty body. Peers: addnode onetry, add and remove,
getaddednodeinfo, ping and a ping time, disconnectnode, setban with the
peer dropped, listbanned and banlist.dat (read by peers_banlist.py),
clearbanned, setnetworkactive false leaving no connections, getnetworkinfo
key order, and an -addnode peer connected by the added-node thread.
"""
import json
import os
import struct
import subprocess
import sys
import time
from decimal import Decimal

from rest_client import parse_utxos_reply, request
from rpckit import Checks, RPCError, new_key, p2pkh_address, rpc, start_nodes, stop_nodes
from vtlib import compact_size

def loads(body):
    return json.loads(body.decode(), parse_float=Decimal)


HERE = os.path.dirname(os.path.abspath(__file__))
NETWORKINFO_KEYS = ["version", "subversion", "protocolversion", "localservices", "localrelay", "timeoffset",
                    "networkactive", "connections", "networks", "relayfee", "incrementalfee", "localaddresses",
                    "warnings"]


def wait_for(cond, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.05)
    return cond()


def rest(node, path, body=b"", method="GET"):
    return request(node.rpcport, method, path, body)


def banlist_lines(node):
    path = os.path.join(node.datadir, "regtest", "banlist.dat")
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "peers_banlist.py"), "banlist", path, "aabbbcdd"],
                         capture_output=True, check=True).stdout.decode()
    return out.splitlines()


def main(binary):
    checks = Checks()
    errors, expect = checks.errors, checks.expect

    nodes = start_nodes(2, binary, extra_args=[["-rest"], []])
    try:
        n0, n1 = nodes
        _, pub = new_key()
        hashes = rpc(n0, "generatetoaddress", 12, p2pkh_address(pub))
        tip = hashes[-1]
        genesis = rpc(n0, "getblockhash", 0)

        # Blocks in the three formats.
        raw = bytes.fromhex(rpc(n0, "getblock", tip, False))
        st, ct, body = rest(n0, "/rest/block/%s.bin" % tip)
        expect(st == 200 and ct == "application/octet-stream" and body == raw, "REST block .bin")
        st, ct, body = rest(n0, "/rest/block/%s.hex" % tip)
        expect(st == 200 and ct == "text/plain" and body == raw.hex().encode() + b"\n", "REST block .hex")
        st, ct, body = rest(n0, "/rest/block/notxdetails/%s.json" % tip)
        expect(st == 200 and ct == "application/json" and loads(body) == rpc(n0, "getblock", tip),
               "REST block notxdetails .json")
        st, ct, body = rest(n0, "/rest/block/%s.json" % tip)
        full = loads(body)
        expect(st == 200 and [t["txid"] for t in full["tx"]] == rpc(n0, "getblock", tip)["tx"],
               "REST block .json with transaction objects")

        # Five headers from the genesis block: 400 bytes.
        expect_hdrs = b"".join(bytes.fromhex(rpc(n0, "getblockheader", rpc(n0, "getblockhash", h), False))
                               for h in range(5))
        st, ct, body = rest(n0, "/rest/headers/5/%s.bin" % genesis)
        expect(st == 200 and len(body) == 400 and body == expect_hdrs, "REST headers/5 .bin")

        # The coinbase of block 1 as a transaction (found through its coins).
        cb = rpc(n0, "getblock", hashes[0])["tx"][0]
        st, ct, body = rest(n0, "/rest/tx/%s.hex" % cb)
        expect(st == 200 and body == rpc(n0, "getrawtransaction", cb).encode() + b"\n", "REST tx .hex")

        st, ct, body = rest(n0, "/rest/chaininfo.json")
        info = rpc(n0, "getblockchaininfo")
        got = loads(body)
        expect(st == 200 and got["bestblockhash"] == info["bestblockhash"] and got["blocks"] == 12
               and list(got.keys()) == list(info.keys()), "REST chaininfo")
        st, ct, body = rest(n0, "/rest/mempool/info.json")
        expect(st == 200 and loads(body)["size"] == rpc(n0, "getmempoolinfo")["size"], "REST mempool info")

        # getutxos: the coinbase of block 1 (unspent) and an unknown output.
        req = b"\x00" + compact_size(2)
        for txid, n in ((cb, 0), (cb, 1)):
            req += bytes.fromhex(txid)[::-1] + struct.pack("<I", n)
        st, ct, body = rest(n0, "/rest/getutxos.bin", req, "POST")
        if st != 200:
            errors.append("getutxos status %d %r" % (st, body))
        else:
            r = parse_utxos_reply(body, 2)
            out = rpc(n0, "gettxout", cb, 0)
            expect(r["height"] == 12 and r["tip"] == tip and r["hits"] == "10" and r["bitmap_hex"] == "01"
                   and len(r["utxos"]) == 1 and r["utxos"][0]["height"] == 1
                   and r["utxos"][0]["script_hex"] == out["scriptPubKey"]["hex"] and r["trailing"] == 0,
                   "getutxos binary reply %r" % r)
        st, ct, body = rest(n0, "/rest/getutxos/%s-0/%s-1.json" % (cb, cb))
        expect(st == 200 and loads(body)["bitmap"] == "10", "getutxos json")

        # No REST without -rest: 404 with an empty body.
        for path in ("/rest/chaininfo.json", "/rest/block/%s.bin" % tip, "/rest/getutxos.bin"):
            st, ct, body = rest(n1, path)
            expect(st == 404 and body == b"", "node without -rest: %s" % path)

        # Peers.
        expect(list(rpc(n0, "getnetworkinfo").keys()) == NETWORKINFO_KEYS, "getnetworkinfo key order")
        target = "127.0.0.1:%d" % n1.p2pport
        expect(rpc(n0, "addnode", target, "onetry") is None, "addnode onetry")
        expect(wait_for(lambda: len(rpc(n1, "getpeerinfo")) == 1 and len(rpc(n0, "getpeerinfo")) == 1),
               "onetry connected")
        expect(rpc(n0, "getaddednodeinfo") == [], "onetry is not listed")
        peer = rpc(n0, "getpeerinfo")[0]
        expect(peer["addr"] == target and peer["inbound"] is False, "outbound peer %r" % peer)
        expect(rpc(n1, "getpeerinfo")[0]["inbound"] is True, "inbound on the other side")

        rpc(n0, "addnode", target, "add")
        try:
            rpc(n0, "addnode", target, "add")
            errors.append("addnode add twice")
        except RPCError as e:
            expect(e.code == -23 and e.message == "Error: Node already added", "addnode add twice: %s" % e)
        expect(rpc(n0, "getaddednodeinfo", target) == [{"addednode": target, "connected": True, "addresses": [
            {"address": target, "connected": "outbound"}]}], "getaddednodeinfo connected")
        rpc(n0, "addnode", target, "remove")
        try:
            rpc(n0, "getaddednodeinfo", target)
            errors.append("getaddednodeinfo after remove")
        except RPCError as e:
            expect(e.code == -24, "getaddednodeinfo after remove: %s" % e)

        def ping_bytes():
            p = rpc(n0, "getpeerinfo")
            return p[0]["bytessent_per_msg"].get("ping", 0) if p else -1
        before = ping_bytes()
        expect(rpc(n0, "ping") is None, "ping")
        expect(wait_for(lambda: ping_bytes() >= before + 32), "ping sent")
        expect(wait_for(lambda: "pingtime" in rpc(n0, "getpeerinfo")[0]), "ping time")

        rpc(n0, "disconnectnode", target)
        expect(wait_for(lambda: rpc(n0, "getconnectioncount") == 0), "disconnectnode")
        try:
            rpc(n0, "disconnectnode", target)
            errors.append("disconnectnode twice")
        except RPCError as e:
            expect(e.code == -29 and e.message == "Node not found in connected nodes", "disconnectnode: %s" % e)

        # A ban drops the peer and is written to banlist.dat at once.
        rpc(n1, "addnode", "127.0.0.1:%d" % n0.p2pport, "onetry")
        expect(wait_for(lambda: rpc(n0, "getconnectioncount") == 1), "reconnected")
        rpc(n0, "setban", "127.0.0.1", "add", 1000)
        expect(wait_for(lambda: rpc(n0, "getconnectioncount") == 0), "setban drops the peer")
        bans = rpc(n0, "listbanned")
        expect(len(bans) == 1 and bans[0]["address"] == "127.0.0.1/32" and bans[0]["ban_reason"] == "manually added"
               and bans[0]["banned_until"] - bans[0]["ban_created"] == 1000, "listbanned %r" % bans)
        lines = banlist_lines(n0)
        expect(lines[1:4] == ["checksum ok", "magic ok", "count 1"] and lines[4].startswith(
            "ban 00000000000000000000ffff7f000001 ffffffffffffffffffffffffffffffff 1 1 %d %d 2"
            % (bans[0]["ban_created"], bans[0]["banned_until"])), "banlist.dat %r" % lines)
        # The banned address cannot come back in.
        rpc(n1, "addnode", "127.0.0.1:%d" % n0.p2pport, "onetry")
        time.sleep(0.5)
        expect(rpc(n0, "getconnectioncount") == 0, "banned peer refused")
        rpc(n0, "clearbanned")
        expect(rpc(n0, "listbanned") == [] and banlist_lines(n0)[3] == "count 0", "clearbanned")

        # Switched off: no connections, none made.
        rpc(n0, "addnode", target, "onetry")
        expect(wait_for(lambda: rpc(n0, "getconnectioncount") == 1), "connected again")
        expect(rpc(n0, "setnetworkactive", False) is False, "setnetworkactive false")
        expect(wait_for(lambda: rpc(n0, "getconnectioncount") == 0 and rpc(n1, "getconnectioncount") == 0),
               "no connections when off")
        rpc(n0, "addnode", target, "onetry")
        ni = rpc(n0, "getnetworkinfo")
        expect(ni["networkactive"] is False and ni["connections"] == 0, "getnetworkinfo when off")
        expect(rpc(n0, "setnetworkactive", True) is True, "setnetworkactive true")
        totals = rpc(n0, "getnettotals")
        expect(totals["totalbytessent"] > 0 and totals["totalbytesrecv"] > 0, "getnettotals")

        # -addnode at start: the added-node thread connects it, flagged.
        n0.stop()
        n0.extra_args.append("-addnode=" + target)
        n0.start()
        expect(wait_for(lambda: any(p["addnode"] and p["addr"] == target for p in rpc(n0, "getpeerinfo"))),
               "-addnode connected by the added-node thread")
        expect(rpc(n0, "getaddednodeinfo") == [{"addednode": target, "connected": True, "addresses": [
            {"address": target, "connected": "outbound"}]}], "-addnode listed")
    finally:
        stop_nodes(nodes)

    checks.report()


if __name__ == "__main__":
    main(sys.argv[1])
