#!/usr/bin/python3
"""Wallet payments, balances, settings and encryption over HTTP between live
regression-test nodes (rpckit): A and B with wallets, peered; C started on
a backup copy of B's wallet.

    rpc_wallet_http.py <inittest binary>

Prints "OK", or one "FAIL ..." line per mismatch. Checks: A's balance and
immature balance by the subsidy schedule; A pays B 1.5 (decoded here: the
output's dorniels and script, the fee as inputs less outputs, A's drop);
sendmany's outputs; the fee after settxfee from the rate and the size; the
bad-input table (code and message, nothing changed afterwards); signmessage
verified by verifymessage and by key recovery here; getinfo and
getwalletinfo key order; backupwallet read by db5.3_verify, owner-only, and
a node on the copy with the same balance; encryptwallet's reply and exit,
locked sends, a 2-second unlock, the unlock deadline, NUL pass phrases, the
timeout bound; no pass phrase in the log; the -rpcallowip warning.
"""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import time
from decimal import Decimal

import ecdsa
from ecdsa.util import sigdecode_string

from b58_oracle import b58decode
from block_ref import subsidy
from rpc_net_http import wait_for
from rpckit import Checks, Node, RPCError, rpc, start_nodes, stop_nodes
from vtlib import dsha256, hash160, parse_tx, var_bytes

COIN = 100000000
HALVING = 150
MATURITY_DEPTH = 11
PASS = "correct horse battery staple"
MAGIC = b"Vestralon Signed Message:\n"
ENCRYPT_REPLY = ("wallet encrypted; Vestralon server stopping, restart to run with encrypted wallet. The keypool "
                 "has been flushed and a new HD seed was generated (if you are using HD). You need to make a new "
                 "backup.")
LOCKED = (-13, "Error: Please enter the wallet passphrase with walletpassphrase first.")
GETINFO_KEYS = ["version", "protocolversion", "walletversion", "balance", "blocks", "timeoffset", "connections",
                "proxy", "difficulty", "testnet", "keypoololdest", "keypoolsize", "paytxfee", "relayfee", "errors"]
WALLETINFO_KEYS = ["walletversion", "balance", "unconfirmed_balance", "immature_balance", "txcount",
                   "keypoololdest", "keypoolsize", "paytxfee", "hdmasterkeyid", "warnings"]


def dorniels(v):
    return int(Decimal(v) * COIN)


def address_script(address):
    raw = b58decode(address)
    payload = raw[:-4]
    assert dsha256(payload)[:4] == raw[-4:]
    return bytes([0x76, 0xA9, 20]) + payload[1:] + bytes([0x88, 0xAC])


def call_error(node, method, *args):
    try:
        rpc(node, method, *args)
    except RPCError as e:
        return e.code, e.message
    return None


def raw_call_error(node, body):
    """An error reply to a hand-written request body (duplicate keys)."""
    _, reply = node.post(body)
    err = reply.get("error")
    return (err["code"], err["message"]) if err else None


def main(binary):
    checks = Checks()
    errors, expect = checks.errors, checks.expect

    def expect_error(node, what, code, message, method, *args):
        got = call_error(node, method, *args)
        if isinstance(message, re.Pattern):
            ok = got is not None and got[0] == code and message.fullmatch(got[1])
        else:
            ok = got == (code, message)
        expect(ok, "%s: %s %r gave %r, expected %d %r" % (what, method, args, got, code, message))

    # A logs every category, so the pass phrase check covers the debug log.
    nodes = start_nodes(2, binary, extra_args=[["-debug"], []])
    a, b = nodes
    try:
        rpc(a, "addnode", "127.0.0.1:%d" % b.p2pport, "onetry")
        expect(wait_for(lambda: len(rpc(b, "getpeerinfo")) == 1), "A and B peered")

        # Balances by the subsidy schedule: with 12 blocks, coinbases up to
        # height 12 - 11 + 1 = 2 are mature.
        rpc(a, "generate", 12)
        mature = sum(subsidy(h, HALVING) for h in range(1, 12 - MATURITY_DEPTH + 2))
        immature = sum(subsidy(h, HALVING) for h in range(12 - MATURITY_DEPTH + 2, 13))
        info = rpc(a, "getwalletinfo")
        expect(dorniels(rpc(a, "getbalance")) == mature, "A's balance %s" % rpc(a, "getbalance"))
        expect(dorniels(info["immature_balance"]) == immature, "A's immature balance %s" % info["immature_balance"])
        expect(wait_for(lambda: rpc(b, "getblockcount") == 12), "B synced")

        coinbase_value = {}
        for h in range(1, rpc(a, "getblockcount") + 1):
            coinbase_value[rpc(a, "getblock", rpc(a, "getblockhash", h))["tx"][0]] = subsidy(h, HALVING)

        def fee_of(tx):
            ins = sum(coinbase_value[i["outpoint"][:32][::-1].hex()] for i in tx["vin"])
            return ins - sum(o["value"] for o in tx["vout"])

        # A pays B 1.5.
        addr_b = rpc(b, "getnewaddress")
        before = dorniels(rpc(a, "getbalance"))
        txid = rpc(a, "sendtoaddress", addr_b, 1.5)
        expect(txid in rpc(a, "getrawmempool"), "payment in A's pool")
        tx = parse_tx(bytes.fromhex(rpc(a, "getrawtransaction", txid)))
        to_b = [o for o in tx["vout"] if o["script"] == address_script(addr_b)]
        expect(len(to_b) == 1 and to_b[0]["value"] == 150000000, "one output of 150,000,000 dorniels to B")
        fee = fee_of(tx)
        expect(0 < fee < COIN // 100, "fee %d" % fee)
        expect(before - dorniels(rpc(a, "getbalance")) == 150000000 + fee, "A's drop is 1.5 plus the fee")
        expect(wait_for(lambda: txid in rpc(b, "getrawmempool")), "payment relayed to B")
        expect(wait_for(lambda: dorniels(rpc(b, "getunconfirmedbalance")) == 150000000), "B's unconfirmed balance")
        expect(dorniels(rpc(b, "getbalance")) == 0, "B's balance before mining")
        rpc(a, "generate", 1)
        expect(wait_for(lambda: dorniels(rpc(b, "getbalance")) == 150000000), "B's balance after mining")
        expect(dorniels(rpc(b, "getunconfirmedbalance")) == 0, "B's unconfirmed balance after mining")
        expect(dorniels(rpc(b, "getreceivedbyaddress", addr_b)) == 150000000, "getreceivedbyaddress")
        coinbase_value[rpc(a, "getblock", rpc(a, "getbestblockhash"))["tx"][0]] = subsidy(13, HALVING) + fee

        # sendmany: two outputs besides the change.
        b1, b2 = rpc(b, "getnewaddress"), rpc(b, "getnewaddress", "savings")
        txid = rpc(a, "sendmany", "", {b1: 0.25, b2: "0.75"})
        tx = parse_tx(bytes.fromhex(rpc(a, "getrawtransaction", txid)))
        paid = {o["script"]: o["value"] for o in tx["vout"]}
        expect(paid.get(address_script(b1)) == 25000000 and paid.get(address_script(b2)) == 75000000
               and len(tx["vout"]) == 3, "sendmany outputs")

        # settxfee: the next fee is the rate over the size (the fee is
        # reckoned before signing, so the size may be up to a byte per input
        # smaller than the one reckoned).
        expect(rpc(a, "settxfee", 0.005) is True, "settxfee")
        expect(dorniels(rpc(a, "getwalletinfo")["paytxfee"]) == 500000, "paytxfee reported")
        txid = rpc(a, "sendtoaddress", b1, 2)
        raw = rpc(a, "getrawtransaction", txid)
        tx = parse_tx(bytes.fromhex(raw))
        vsize = rpc(a, "decoderawtransaction", raw)["vsize"]
        fee = fee_of(tx)
        expect(any(fee == 500000 * n // 1000 for n in range(vsize, vsize + len(tx["vin"]) + 1)),
               "fee %d at 0.005 VT/kB for %d bytes" % (fee, vsize))
        rpc(a, "generate", 1)
        wait_for(lambda: rpc(b, "getblockcount") == rpc(a, "getblockcount"))

        # Bad input: exact errors, nothing changed.
        def state():
            w = rpc(a, "getwalletinfo")
            return (w["txcount"], w["keypoolsize"], rpc(a, "getbalance"), sorted(rpc(a, "getrawmempool")))

        before = state()
        balance = rpc(a, "getbalance")
        bad = [
            ("zero", -3, "Invalid amount for send", "sendtoaddress", b1, 0),
            ("negative", -3, "Amount out of range", "sendtoaddress", b1, -1),
            ("too large", -3, "Amount out of range", "sendtoaddress", b1, 25000001),
            ("too precise", -3, "Invalid amount", "sendtoaddress", b1, "0.000000001"),
            ("not a number", -3, "Invalid amount", "sendtoaddress", b1, "abc"),
            ("not a number or string", -3, "Amount is not a number or string", "sendtoaddress", b1, [1]),
            ("bad address", -5, "Invalid Vestralon address", "sendtoaddress", "notanaddress", 1),
            ("sendfrom bad address", -5, "Invalid Vestralon address", "sendfrom", "", "x", 1),
            ("sendmany bad address", -5, "Invalid Vestralon address: x", "sendmany", "", {"x": 1}),
            ("sendmany zero", -3, "Invalid amount for send", "sendmany", "", {b1: 0}),
            ("insufficient", -6, "Insufficient funds", "sendtoaddress", b1, str(Decimal(balance) + 1)),
            ("required fee", -4,
             re.compile(r"Error: This transaction requires a transaction fee of at least [0-9]+\.[0-9]+"),
             "sendtoaddress", b1, str(balance)),
            ("account insufficient", -6, "Account has insufficient funds", "sendfrom", "savings", b1, 1),
            ("reserved account", -11, "Invalid account name", "sendfrom", "*", b1, 1),
            ("reserved account", -11, "Invalid account name", "sendmany", "*", {b1: 1}),
            ("reserved account", -11, "Invalid account name", "getnewaddress", "*"),
            ("passphrase, unencrypted", -15,
             "Error: running with an unencrypted wallet, but walletpassphrase was called.", "walletpassphrase", "x", 1),
            ("lock, unencrypted", -15,
             "Error: running with an unencrypted wallet, but walletlock was called.", "walletlock"),
            ("change, unencrypted", -15,
             "Error: running with an unencrypted wallet, but walletpassphrasechange was called.",
             "walletpassphrasechange", "a", "b"),
            ("negative pool size", -8, "Invalid parameter, expected valid size.", "keypoolrefill", -1),
            ("NUL pass phrase", -8, "Error: The passphrase must not contain a NUL character.",
             "encryptwallet", "ab\0cd"),
            ("signmessage bad address", -3, "Invalid address", "signmessage", "x", "m"),
            ("getreceivedbyaddress bad address", -5, "Invalid Vestralon address", "getreceivedbyaddress", "x"),
        ]
        for row in bad:
            expect_error(a, row[0], row[1], row[2], row[3], *row[4:])
        dup = json.dumps({"jsonrpc": "1.0", "id": 1, "method": "sendmany", "params": ["", {"DUP": 1}]})
        dup = dup.replace('"DUP": 1', '"%s": 1, "%s": 1' % (b1, b1))
        got = raw_call_error(a, dup)
        expect(got == (-8, "Invalid parameter, duplicated address: " + b1), "duplicated address: %r" % (got,))
        expect(state() == before, "nothing changed by the bad input: %r vs %r" % (state(), before))
        expect("unlocked_until" not in rpc(a, "getwalletinfo"), "refused encryption leaves the wallet plain")

        # signmessage: verifymessage and key recovery agree.
        addr_a = rpc(a, "getnewaddress")
        message = "Vestralon says hello \u00e9"
        sig = rpc(a, "signmessage", addr_a, message)
        expect(rpc(a, "verifymessage", addr_a, sig, message) is True, "verifymessage accepts")
        expect(rpc(a, "verifymessage", addr_a, sig, message + "!") is False, "verifymessage refuses another text")
        import base64
        raw_sig = base64.b64decode(sig)
        digest = dsha256(var_bytes(MAGIC) + var_bytes(message.encode()))
        keys = ecdsa.VerifyingKey.from_public_key_recovery_with_digest(
            raw_sig[1:], digest, ecdsa.SECP256k1, sigdecode=sigdecode_string)
        header = raw_sig[0]
        compressed = header >= 31
        key = keys[(header - 27) & 3]
        pub = key.to_string("compressed" if compressed else "uncompressed")
        expect(address_script(addr_a)[3:23] == hash160(pub), "signature recovers the address's key")

        # Key order.
        expect(list(rpc(a, "getinfo").keys()) == GETINFO_KEYS, "getinfo keys %r" % list(rpc(a, "getinfo").keys()))
        expect(list(rpc(a, "getwalletinfo").keys()) == WALLETINFO_KEYS,
               "getwalletinfo keys %r" % list(rpc(a, "getwalletinfo").keys()))
        expect(rpc(a, "echo", 1, "x", [2]) == [1, "x", [2]], "echo")

        # backupwallet: a folder gets wallet.dat, owner-only; the wallet
        # file itself is refused; the copy verifies and loads elsewhere.
        folder = os.path.join(a.root, "backups")
        os.makedirs(folder)
        expect(rpc(b, "backupwallet", folder) is None, "backupwallet to a folder")
        copy = os.path.join(folder, "wallet.dat")
        expect(os.path.exists(copy) and stat.S_IMODE(os.stat(copy).st_mode) == 0o600, "owner-only copy")
        walletfile = os.path.join(b.datadir, "regtest", "wallet.dat")
        expect_error(b, "backup onto itself", -4, "Error: Wallet backup failed!", "backupwallet", walletfile)
        expect_error(b, "backup onto itself via its folder", -4, "Error: Wallet backup failed!", "backupwallet",
                     os.path.dirname(walletfile))
        verify = subprocess.run(["db5.3_verify", copy], capture_output=True, cwd=folder)
        expect(verify.returncode == 0, "db5.3_verify: %r" % verify.stderr)
        c = Node(2, binary, ["-rpcallowip=10.0.0.0/8"], a.root)
        os.makedirs(os.path.join(c.datadir, "regtest"))
        shutil.copy(copy, os.path.join(c.datadir, "regtest", "wallet.dat"))
        nodes.append(c)
        c.start()
        rpc(c, "addnode", "127.0.0.1:%d" % a.p2pport, "onetry")
        expect(wait_for(lambda: rpc(c, "getblockcount") == rpc(a, "getblockcount"), 30), "C synced")
        expect(wait_for(lambda: rpc(c, "getbalance") == rpc(b, "getbalance")),
               "C on the copy: %s vs %s" % (rpc(c, "getbalance"), rpc(b, "getbalance")))
        c_log = open(os.path.join(c.datadir, "regtest", "debug.log"), errors="replace").read()
        expect(c_log.count("WARNING: -rpcallowip admits") == 1, "one warning of non-loopback RPC clients")
        c.stop()

        # Encryption: the reply, then the process ends.
        expect(rpc(a, "encryptwallet", PASS) == ENCRYPT_REPLY, "encryptwallet reply")
        try:
            a.proc.wait(60)
        except subprocess.TimeoutExpired:
            errors.append("node A still running after encryptwallet")
        a.close()
        a.proc = None
        a.start()
        expect_error(a, "locked send", *LOCKED, "sendtoaddress", b1, 1)
        expect_error(a, "locked signmessage", *LOCKED, "signmessage", "x", "m")
        expect_error(a, "second encryption", -15,
                     "Error: running with an encrypted wallet, but encryptwallet was called.", "encryptwallet", "x")
        expect(rpc(a, "getwalletinfo")["unlocked_until"] == 0, "locked after restart")
        keys = GETINFO_KEYS[:]
        keys.insert(keys.index("paytxfee"), "unlocked_until")
        expect(list(rpc(a, "getinfo").keys()) == keys, "encrypted getinfo keys %r" % list(rpc(a, "getinfo").keys()))
        keys = WALLETINFO_KEYS[:]
        keys.insert(keys.index("paytxfee"), "unlocked_until")
        expect(list(rpc(a, "getwalletinfo").keys()) == keys, "encrypted getwalletinfo keys")
        before = state()
        expect_error(a, "wrong pass phrase", -14, "Error: The wallet passphrase entered was incorrect.",
                     "walletpassphrase", "wrong", 10)
        expect(state() == before, "wrong pass phrase changes nothing")

        now = int(time.time())
        expect(rpc(a, "walletpassphrase", PASS, 2) is None, "walletpassphrase")
        until = rpc(a, "getwalletinfo")["unlocked_until"]
        expect(now + 2 <= until <= now + 4, "unlocked_until %d, now %d" % (until, now))
        expect(len(rpc(a, "sendtoaddress", b1, 1)) == 64, "send while unlocked")
        time.sleep(3)
        expect(rpc(a, "getwalletinfo")["unlocked_until"] == 0, "unlocked_until 0 after the relock")
        expect(rpc(a, "getinfo")["unlocked_until"] == 0, "getinfo unlocked_until 0 after the relock")
        expect_error(a, "relocked send", *LOCKED, "sendtoaddress", b1, 1)

        # The timeout's bound and a timeout of 0.
        rpc(a, "walletpassphrase", PASS, 10 ** 18)
        until = rpc(a, "getwalletinfo")["unlocked_until"]
        expect(until <= int(time.time()) + 100000000 + 2, "timeout cut to its bound: %d" % until)
        rpc(a, "walletpassphrase", PASS, 0)
        expect(rpc(a, "getwalletinfo")["unlocked_until"] == 0, "timeout 0 locks at once")
        expect_error(a, "send after timeout 0", *LOCKED, "sendtoaddress", b1, 1)

        # Pass phrase changes: a NUL in the new one is refused; a wrong old
        # one locks the wallet and clears the deadline.
        rpc(a, "walletpassphrase", PASS, 100)
        expect_error(a, "NUL new pass phrase", -8, "Error: The passphrase must not contain a NUL character.",
                     "walletpassphrasechange", PASS, "new\0tail")
        expect_error(a, "wrong old pass phrase", -14, "Error: The wallet passphrase entered was incorrect.",
                     "walletpassphrasechange", "wrong", "new")
        expect(rpc(a, "getwalletinfo")["unlocked_until"] == 0, "deadline cleared by the failed change")
        expect_error(a, "locked by the failed change", *LOCKED, "sendtoaddress", b1, 1)
        expect(rpc(a, "walletpassphrasechange", PASS, "second " + PASS) is None, "walletpassphrasechange")
        expect(rpc(a, "walletpassphrase", "second " + PASS, 100) is None, "new pass phrase unlocks")
        expect(rpc(a, "walletlock") is None and rpc(a, "getwalletinfo")["unlocked_until"] == 0, "walletlock")
        # Unlocking reads a pass phrase up to its first NUL.
        expect(rpc(a, "walletpassphrase", "second " + PASS + "\0tail", 100) is None, "unlock up to the NUL")
        rpc(a, "walletlock")

        a.stop()
        for node in (a, b):
            log = open(os.path.join(node.datadir, "regtest", "debug.log"), errors="replace").read()
            expect(PASS not in log, "node %d's log holds no pass phrase" % node.index)
    finally:
        stop_nodes(nodes)

    checks.report()


if __name__ == "__main__":
    main(sys.argv[1])
