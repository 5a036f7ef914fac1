#!/usr/bin/python3
"""The raw-transaction, pool, proof and key-utility commands of two live
regression-test nodes (rpckit), with no wallet loaded on node 0:

    rpc_raw_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Node 0 mines to a key made
here, a spend is created, signed with the key and the previous output, sent
and announced to node 1, which fetches it (blocks reach node 1 through
submitblock); Python checks the DER signature over the legacy
digest (python3-ecdsa), the ids, fees and sizes of the pool entries, the
parent in "depends" and the ancestor and descendant calls; after mining the
proof's partial tree is checked by pmt_verify.py against the header's root.
Message signatures are recovered and made here; a 2-of-3 multisig script and
address are rebuilt here and two partial signatures merged into a complete
one. Refused calls leave the pool unchanged.
"""
import os
import subprocess
import sys
import time
from decimal import Decimal

import rpc_raw_ref as ref
from rpckit import RPCError, b58check, new_key, p2pkh_address, p2pkh_script, rpc, start_nodes, stop_nodes
from vtlib import dsha256, parse_tx, ser_tx

HERE = os.path.dirname(os.path.abspath(__file__))
COINBASE_MATURITY = 10
FAILS = []


def check(cond, what):
    if not cond:
        FAILS.append(what)


def wait_for(cond, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if cond():
            return True
        time.sleep(0.1)
    return False


def wif(sk):
    return b58check(bytes([239]) + sk.to_string() + b"\x01")


def sats(v):
    return int(Decimal(v) * 100000000)


def vt(n):
    return "%d.%08d" % divmod(n, 100000000)


def coinbase_at(node, height):
    block = rpc(node, "getblock", rpc(node, "getblockhash", height))
    txid = block["tx"][0]
    out = rpc(node, "gettxout", txid, 0)
    return txid, sats(out["value"]), out["scriptPubKey"]["hex"]


def sync_blocks(src, dst):
    """Hands dst the blocks of src it lacks through submitblock, so the test
    does not depend on block relay (and dst leaves initial download)."""
    for h in range(rpc(dst, "getblockcount") + 1, rpc(src, "getblockcount") + 1):
        rpc(dst, "submitblock", rpc(src, "getblock", rpc(src, "getblockhash", h), False))
    return rpc(dst, "getbestblockhash") == rpc(src, "getbestblockhash")


def fails_with(node, method, args, code, message):
    pool = rpc(node, "getrawmempool")
    try:
        rpc(node, method, *args)
        FAILS.append("%s %r succeeded" % (method, args))
    except RPCError as e:
        check(e.code == code and e.message == message,
              "%s %r: %d %r, expected %d %r" % (method, args, e.code, e.message, code, message))
    check(rpc(node, "getrawmempool") == pool, "%s %r changed the pool" % (method, args))


def main():
    nodes = start_nodes(2, sys.argv[1], extra_args=[["-disablewallet"], []])
    try:
        run(*nodes)
    except RPCError as e:
        FAILS.append("unexpected error reply: %s" % e)
    finally:
        stop_nodes(nodes)
    print("\n".join(["FAIL " + f for f in FAILS]) if FAILS else "OK")


def run(n0, n1):
    rpc(n1, "addnode", "127.0.0.1:%d" % n0.p2pport, "onetry")
    check(wait_for(lambda: len(rpc(n0, "getpeerinfo")) == 1), "nodes did not connect")

    sk, pub = new_key()
    addr = p2pkh_address(pub)
    sk2, pub2 = new_key()
    addr2 = p2pkh_address(pub2)
    rpc(n0, "generatetoaddress", COINBASE_MATURITY + 5, addr)
    check(sync_blocks(n0, n1), "node 1 did not take the blocks")
    cb_txid, cb_value, cb_script = coinbase_at(n0, 1)
    check(cb_script == p2pkh_script(pub).hex(), "coinbase does not pay the key made here")

    # Create -> sign with the key and the previous output -> send.
    fee = 100000
    half = (cb_value - fee) // 2
    raw = rpc(n0, "createrawtransaction", [{"txid": cb_txid, "vout": 0}],
              {addr: vt(half), addr2: vt(cb_value - fee - half)})
    prev = [{"txid": cb_txid, "vout": 0, "scriptPubKey": cb_script, "amount": vt(cb_value)}]
    signed = rpc(n0, "signrawtransaction", raw, prev, [wif(sk)])
    check(signed["complete"] and "errors" not in signed, "parent not completely signed: %r" % signed)
    verdict = ref.check_sig(signed["hex"], 0, cb_script).split()
    check(verdict[0] == "ok", "parent signature: %s" % verdict)
    txid = rpc(n0, "sendrawtransaction", signed["hex"])
    check(txid == dsha256(ser_tx(parse_tx(bytes.fromhex(signed["hex"])), False))[::-1].hex(), "parent txid")
    check(verdict[-1] == txid, "Python's txid")
    # Announced to the peer, which asks for it and is sent it.
    check(wait_for(lambda: rpc(n0, "getpeerinfo")[0]["bytessent_per_msg"].get("tx", 0) > 0),
          "parent not announced and served to node 1")

    # A child spending both outputs of the parent, signed with both keys.
    child_fee = 50000
    raw = rpc(n0, "createrawtransaction", [{"txid": txid, "vout": 0}, {"txid": txid, "vout": 1}],
              {addr: vt(cb_value - fee - child_fee)})
    child = rpc(n0, "signrawtransaction", raw, None, [wif(sk), wif(sk2)])
    check(child["complete"], "child not completely signed")
    child_id = rpc(n0, "sendrawtransaction", child["hex"])

    for tid, hexs, f in ((txid, signed["hex"], fee), (child_id, child["hex"], child_fee)):
        entry = rpc(n0, "getmempoolentry", tid)
        size, vsize, pyid = ref.sizes(hexs).split()
        check(pyid == tid, "id of %s" % tid)
        check(entry["size"] == int(vsize), "size of %s: %r vs %s" % (tid, entry["size"], vsize))
        check(sats(entry["fee"]) == f, "fee of %s: %r" % (tid, entry["fee"]))
        decoded = rpc(n0, "decoderawtransaction", hexs)
        check(decoded["size"] == int(size) and decoded["vsize"] == int(vsize), "decoded sizes of %s" % tid)
    ce = rpc(n0, "getmempoolentry", child_id)
    pe = rpc(n0, "getmempoolentry", txid)
    check(ce["depends"] == [txid], "child depends: %r" % ce["depends"])
    check(ce["ancestorcount"] == 2 and pe["descendantcount"] == 2, "package counts")
    check(ce["ancestorfees"] == fee + child_fee, "ancestor fees %r" % ce["ancestorfees"])
    check(rpc(n0, "getmempoolancestors", child_id) == [txid], "ancestors")
    check(rpc(n0, "getmempooldescendants", txid) == [child_id], "descendants")
    check(rpc(n0, "getmempoolancestors", child_id, True) == {txid: pe}, "verbose ancestors")
    check(rpc(n0, "getmempooldescendants", txid, True) == {child_id: ce}, "verbose descendants")
    check(rpc(n0, "getrawmempool", True)[child_id] == ce, "verbose pool entry")

    # Refused calls leave the pool alone.
    fails_with(n0, "sendrawtransaction", [signed["hex"][:-2]], -22, "TX decode failed")
    fails_with(n0, "createrawtransaction", [[], {addr: 1, "data": "zz"}], -8, "Data must be hexadecimal string (not 'zz')")
    fails_with(n0, "createrawtransaction", [[], {}, 4294967296], -8, "Invalid parameter, locktime out of range")
    fails_with(n0, "signrawtransaction", [raw, None, [wif(sk)], "all"], -8, "Invalid sighash param")
    fails_with(n0, "getmempoolentry", ["00" * 31], -8, "parameter 1 must be of length 64 (not 62)")
    fails_with(n0, "verifymessage", [addr, "AAA", "m"], -5, "Malformed base64 encoding")

    # Mined: the proof's tree recomputes the header's root.
    best = rpc(n0, "generatetoaddress", 1, addr)[0]
    check(sync_blocks(n0, n1), "node 1 did not take the block")
    check(rpc(n0, "getrawmempool") == [] and rpc(n1, "getrawmempool") == [], "pools not emptied")
    fails_with(n0, "sendrawtransaction", [child["hex"]], -27, "transaction already in block chain")
    check(child_id in rpc(n0, "getblock", best)["tx"], "child not mined")
    for node in (n0, n1):
        proof = rpc(node, "gettxoutproof", [txid, child_id])
        b = bytes.fromhex(proof)
        check(dsha256(b[:80])[::-1].hex() == best, "proof header is not the block's")
        out = subprocess.run([sys.executable, os.path.join(HERE, "pmt_verify.py")], input="%s %s\n" % (
            b[36:68].hex(), b[80:].hex()), capture_output=True, text=True, check=True).stdout.split()
        check(out[:2] == ["ok", "1,2"], "partial tree: %r" % out)
        check(out[2:] == [",".join(bytes.fromhex(t)[::-1].hex() for t in (txid, child_id))], "tree ids")
        check(rpc(node, "verifytxoutproof", proof) == [txid, child_id], "verifytxoutproof")
        altered = b[:36] + bytes([b[36] ^ 1]) + b[37:]
        check(rpc(node, "verifytxoutproof", altered.hex()) == [], "altered root proved something")

    # Message signatures both ways.
    msg = "a message to sign"
    sig = rpc(n0, "signmessagewithprivkey", wif(sk), msg)
    check(ref.recover("regtest", msg.encode().hex(), sig) == addr, "recovered address")
    pysig = ref.sign_message(sk.to_string().hex(), True, msg.encode().hex())
    check(rpc(n0, "verifymessage", addr, pysig, msg) is True, "Python's signature refused")
    check(rpc(n0, "verifymessage", addr, pysig, msg + ".") is False, "altered message verified")

    # 2-of-3 multisig: rebuilt here, funded, signed twice apart, merged.
    keys = [new_key() for _ in range(3)]
    ms = rpc(n0, "createmultisig", 2, [k[1].hex() for k in keys])
    script_hex, ms_addr = ref.multisig("regtest", 2, ",".join(k[1].hex() for k in keys)).split()
    check(ms == {"address": ms_addr, "redeemScript": script_hex}, "createmultisig %r" % ms)
    check(rpc(n0, "validateaddress", ms_addr)["isscript"] is True, "multisig address not a script")
    cb2_txid, cb2_value, cb2_script = coinbase_at(n0, 2)
    raw = rpc(n0, "createrawtransaction", [{"txid": cb2_txid, "vout": 0}], {ms_addr: vt(cb2_value - fee)})
    fund = rpc(n0, "signrawtransaction", raw, None, [wif(sk)])
    fund_id = rpc(n0, "sendrawtransaction", fund["hex"])
    rpc(n0, "generatetoaddress", 1, addr)
    spk = rpc(n0, "gettxout", fund_id, 0)["scriptPubKey"]["hex"]
    spend = rpc(n0, "createrawtransaction", [{"txid": fund_id, "vout": 0}], {addr: vt(cb2_value - 2 * fee)})
    prevms = [{"txid": fund_id, "vout": 0, "scriptPubKey": spk, "redeemScript": script_hex,
               "amount": vt(cb2_value - fee)}]
    parts = [rpc(n0, "signrawtransaction", spend, prevms, [wif(keys[i][0])]) for i in (0, 1)]
    check(not parts[0]["complete"] and not parts[1]["complete"], "one signature of two completed")
    merged = rpc(n0, "signrawtransaction", parts[0]["hex"] + parts[1]["hex"])
    check(merged["complete"], "merged 2-of-3 incomplete: %r" % merged.get("errors"))
    check(rpc(n0, "sendrawtransaction", merged["hex"]) in rpc(n0, "getrawmempool"), "merged spend not pooled")


if __name__ == "__main__":
    main()
