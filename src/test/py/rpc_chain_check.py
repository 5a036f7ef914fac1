#!/usr/bin/python3
"""Independent checks of the block-chain command replies, written from the
block, header and coin-set layouts alone.

A transcript (a JSON object) holds what the node answered:
  "blocks":   one element per active height from 0 up:
              {"hash", "block_hex" (getblock <hash> false),
               "block" (getblock <hash>), "header_hex" (getblockheader
               <hash> false), "header" (getblockheader <hash>)}
  "chaintips":     getchaintips
  "txoutsetinfo":  gettxoutsetinfo
  "txout":         {"txid", "n", "result"}: gettxout of block 1's coinbase
  "txs":           [{"hex", "json"}]: transactions and their JSON object
                   (TxToJSON, without block keys)
Every member is optional.
verify(transcript) recomputes from the raw block bytes every id, proof of
work, merkle root, size, median time, difficulty and chain work, rebuilds
the coin set and its digest, and returns the list of mismatches (empty
when all agree).

Run as a script it reads a transcript on standard input and prints "OK",
or one "FAIL ..." line per mismatch.
"""
import hashlib
import json
import sys
from decimal import Decimal

from vtlib import Reader, compact_size, compact_to_target, dsha256, parse_tx, read_tx, ser_tx, ser_txout

HEADER_KEYS = ["hash", "confirmations", "height", "version", "versionHex", "merkleroot", "time",
               "mediantime", "nonce", "bits", "difficulty", "chainwork"]
BLOCK_KEYS = ["hash", "confirmations", "strippedsize", "size", "weight", "height", "version",
              "versionHex", "merkleroot", "tx", "time", "mediantime", "nonce", "bits",
              "difficulty", "chainwork"]


def write_varint(n):
    """Base-128, most significant group first, every group but the last
    stored one less and with the high bit set."""
    out = [n & 0x7F]
    while n > 0x7F:
        n = (n >> 7) - 1
        out.append((n & 0x7F) | 0x80)
    return bytes(reversed(out))


def compress_amount(n):
    if n == 0:
        return 0
    e = 0
    while n % 10 == 0 and e < 9:
        n //= 10
        e += 1
    if e < 9:
        return 1 + 10 * (9 * (n // 10) + (n % 10) - 1) + e
    return 10 * n


def compressed_script_size(script):
    if len(script) == 25 and script[:3] == bytes([0x76, 0xA9, 20]) and script[23:] == bytes([0x88, 0xAC]):
        return 21
    if len(script) == 23 and script[:2] == bytes([0xA9, 20]) and script[22] == 0x87:
        return 21
    if len(script) == 35 and script[0] == 33 and script[1] in (2, 3) and script[34] == 0xAC:
        return 33
    if len(script) == 67 and script[0] == 65 and script[1] == 4 and script[66] == 0xAC:
        return 33  # a key on the curve; every key here is one
    return len(write_varint(6 + len(script))) + len(script)


def coins_record_size(c):
    """The stored size of a coins record (doc/coins-format.md)."""
    outs = c["outs"]
    last = max(outs)
    mask = bytearray(max(0, (last - 2) // 8 + 1) if last >= 2 else 0)
    for i in outs:
        if i >= 2:
            mask[(i - 2) // 8] |= 1 << ((i - 2) % 8)
    nonzero = sum(1 for b in mask if b)
    low = (0 in outs) or (1 in outs)
    code = 8 * (nonzero - (0 if low else 1)) + (2 if 0 in outs else 0) + (4 if 1 in outs else 0) + int(c["coinbase"])
    size = len(write_varint(c["version"] & 0xFFFFFFFF)) + len(write_varint(code)) + len(mask)
    for i in outs:
        size += len(write_varint(compress_amount(outs[i]["value"]))) + compressed_script_size(outs[i]["script"])
    return size + len(write_varint(c["height"]))


def parse_block(raw):
    r = Reader(raw)
    header = r.take(80)
    txs = [read_tx(r) for _ in range(r.compact())]
    if not r.done():
        raise ValueError("trailing bytes after the block")
    return header, txs


def merkle_root(hashes):
    if not hashes:
        return b"\0" * 32
    level = list(hashes)
    while len(level) > 1:
        if len(level) % 2:
            level.append(level[-1])
        level = [dsha256(level[i] + level[i + 1]) for i in range(0, len(level), 2)]
    return level[0]


def difficulty(bits):
    shift = (bits >> 24) & 0xFF
    d = 65535.0 / (bits & 0x00FFFFFF)
    while shift < 29:
        d *= 256.0
        shift += 1
    while shift > 29:
        d /= 256.0
        shift -= 1
    return d


def unspendable(script):
    return (len(script) > 0 and script[0] == 0x6A) or len(script) > 10000


def close(a, b):
    return abs(a - b) <= 1e-12 * max(abs(a), abs(b), 1e-300)


TX_KEYS = ["txid", "hash", "size", "vsize", "version", "locktime", "vin", "vout"]


def verify_tx(raw, j, expect):
    tx = parse_tx(raw)
    plain = ser_tx(tx, with_witness=False)
    txid = dsha256(plain)[::-1].hex()
    expect(j["txid"] == txid and j["hash"] == dsha256(raw)[::-1].hex(), "tx %s: ids" % txid)
    expect(j["size"] == len(raw) and j["vsize"] == (3 * len(plain) + len(raw) + 3) // 4, "tx %s: sizes" % txid)
    expect(j["version"] == tx["version"] and j["locktime"] == tx["locktime"], "tx %s: version, locktime" % txid)
    expect(list(j.keys()) == TX_KEYS, "tx %s: key order %s" % (txid, list(j.keys())))
    coinbase = len(tx["vin"]) == 1 and tx["vin"][0]["outpoint"] == b"\0" * 32 + b"\xff\xff\xff\xff"
    witness = any(i["witness"] for i in tx["vin"])
    expect(len(j["vin"]) == len(tx["vin"]), "tx %s: input count" % txid)
    for k, (i, ji) in enumerate(zip(tx["vin"], j["vin"])):
        keys = ["coinbase"] if coinbase else ["txid", "vout", "scriptSig"]
        keys += ["txinwitness"] if witness else []
        expect(list(ji.keys()) == keys + ["sequence"], "tx %s input %d: keys %s" % (txid, k, list(ji.keys())))
        expect(ji["sequence"] == i["seq"], "tx %s input %d: sequence" % (txid, k))
        if coinbase:
            expect(ji["coinbase"] == i["script"].hex(), "tx %s: coinbase script" % txid)
        else:
            expect(ji["txid"] == i["outpoint"][:32][::-1].hex()
                   and ji["vout"] == int.from_bytes(i["outpoint"][32:], "little")
                   and ji["scriptSig"]["hex"] == i["script"].hex(), "tx %s input %d: outpoint, script" % (txid, k))
        if witness:
            expect(ji["txinwitness"] == [w.hex() for w in i["witness"]], "tx %s input %d: witness" % (txid, k))
    expect(len(j["vout"]) == len(tx["vout"]), "tx %s: output count" % txid)
    for n, (o, jo) in enumerate(zip(tx["vout"], j["vout"])):
        expect(list(jo.keys()) == ["value", "n", "scriptPubKey"] and jo["n"] == n
               and Decimal(str(jo["value"])) == Decimal(o["value"]) / 100000000
               and jo["scriptPubKey"]["hex"] == o["script"].hex(), "tx %s output %d" % (txid, n))


def verify(t):
    errors = []

    def expect(cond, what):
        if not cond:
            errors.append(what)

    for x in t.get("txs", []):
        verify_tx(bytes.fromhex(x["hex"]), x["json"], expect)
    blocks = t.get("blocks", [])
    tip = len(blocks) - 1
    times = []
    work = 0
    coins = {}  # txid (stored bytes) -> {"version", "outs": {i: txout}}
    for h, b in enumerate(blocks):
        raw = bytes.fromhex(b["block_hex"])
        header, txs = parse_block(raw)
        j, hj = b["block"], b["header"]
        bid = dsha256(header)[::-1].hex()
        expect(bid == b["hash"] == j["hash"] == hj["hash"], "block %d: id" % h)
        version = int.from_bytes(header[0:4], "little", signed=True)
        prev = header[4:36][::-1].hex()
        root = header[36:68]
        ntime = int.from_bytes(header[68:72], "little")
        bits = int.from_bytes(header[72:76], "little")
        nonce = int.from_bytes(header[76:80], "little")
        target, neg, over = compact_to_target(bits)
        pow_hash = hashlib.scrypt(header, salt=header, n=1024, r=1, p=1, dklen=32)
        # The genesis block's proof is not checked by the node either way;
        # every block it mined must meet its target.
        expect(not neg and not over and int.from_bytes(pow_hash, "little") <= target, "block %d: proof of work" % h)
        txids = [dsha256(ser_tx(tx, with_witness=False)) for tx in txs]
        expect(merkle_root(txids) == root, "block %d: merkle root" % h)
        expect(j["merkleroot"] == hj["merkleroot"] == root[::-1].hex(), "block %d: merkleroot key" % h)
        expect(j["tx"] == [x[::-1].hex() for x in txids], "block %d: tx ids" % h)
        stripped = 80 + len(compact_size(len(txs))) + sum(len(ser_tx(tx, with_witness=False)) for tx in txs)
        expect(j["size"] == len(raw), "block %d: size" % h)
        expect(j["strippedsize"] == stripped, "block %d: strippedsize" % h)
        expect(j["weight"] == 3 * stripped + len(raw), "block %d: weight" % h)
        for o in (j, hj):
            expect(o["height"] == h, "block %d: height" % h)
            expect(o["version"] == version and o["versionHex"] == "%08x" % (version & 0xFFFFFFFF),
                   "block %d: version" % h)
            expect(o["time"] == ntime and o["nonce"] == nonce and o["bits"] == "%08x" % bits,
                   "block %d: time, nonce, bits" % h)
        times.append(ntime)
        window = sorted(times[-11:])
        mtp = window[len(window) // 2]
        expect(j["mediantime"] == hj["mediantime"] == mtp, "block %d: mediantime" % h)
        expect(close(float(j["difficulty"]), difficulty(bits)) and close(float(hj["difficulty"]), difficulty(bits)),
               "block %d: difficulty" % h)
        work += (1 << 256) // (target + 1)
        expect(j["chainwork"] == hj["chainwork"] == "%064x" % work, "block %d: chainwork" % h)
        expect(j["confirmations"] == hj["confirmations"] == tip - h + 1, "block %d: confirmations" % h)
        if h == 0:
            expect("previousblockhash" not in j and "previousblockhash" not in hj, "genesis: previousblockhash")
        else:
            expect(prev == blocks[h - 1]["hash"] == j["previousblockhash"] == hj["previousblockhash"],
                   "block %d: previousblockhash" % h)
        if h == tip:
            expect("nextblockhash" not in j and "nextblockhash" not in hj, "tip: nextblockhash")
        else:
            expect(j.get("nextblockhash") == hj.get("nextblockhash") == blocks[h + 1]["hash"],
                   "block %d: nextblockhash" % h)
        tail = [k for k in ("previousblockhash", "nextblockhash") if k in j]
        expect(list(j.keys()) == BLOCK_KEYS + tail, "block %d: block key order %s" % (h, list(j.keys())))
        expect(list(hj.keys()) == HEADER_KEYS + tail, "block %d: header key order %s" % (h, list(hj.keys())))
        expect(b["header_hex"] == b["block_hex"][:160], "block %d: header hex" % h)

        # The coin set: the genesis coinbase is never added.
        if h == 0:
            continue
        for tx, txid in zip(txs, txids):
            coinbase = len(tx["vin"]) == 1 and tx["vin"][0]["outpoint"] == b"\0" * 32 + b"\xff\xff\xff\xff"
            if not coinbase:
                for vin in tx["vin"]:
                    ptx, pn = vin["outpoint"][:32], int.from_bytes(vin["outpoint"][32:], "little")
                    del coins[ptx]["outs"][pn]
                    if not coins[ptx]["outs"]:
                        del coins[ptx]
            outs = {i: o for i, o in enumerate(tx["vout"]) if not unspendable(o["script"])}
            if outs:
                coins[txid] = {"version": tx["version"], "coinbase": coinbase, "height": h, "outs": outs}

    if "txoutsetinfo" in t and blocks:
        s = t["txoutsetinfo"]
        data = bytes.fromhex(blocks[-1]["hash"])[::-1]
        total = 0
        nouts = 0
        for txid in sorted(coins):
            data += txid
            for i in sorted(coins[txid]["outs"]):
                o = coins[txid]["outs"][i]
                data += write_varint(i + 1) + ser_txout(o)
                total += o["value"]
                nouts += 1
            data += write_varint(0)
        expect(s["hash_serialized"] == dsha256(data)[::-1].hex(), "gettxoutsetinfo: hash_serialized")
        expect(s["height"] == tip and s["bestblock"] == blocks[-1]["hash"], "gettxoutsetinfo: height, bestblock")
        expect(s["transactions"] == len(coins) and s["txouts"] == nouts, "gettxoutsetinfo: counts")
        expect(s["bytes_serialized"] == sum(32 + coins_record_size(c) for c in coins.values()),
               "gettxoutsetinfo: bytes_serialized")
        expect(Decimal(str(s["total_amount"])) == Decimal(total) / 100000000, "gettxoutsetinfo: total_amount")

    if "txout" in t and blocks:
        q = t["txout"]
        r = q["result"]
        c = coins.get(bytes.fromhex(q["txid"])[::-1])
        if c is None or q["n"] not in c["outs"]:
            expect(r is None, "gettxout: spent output answered")
        else:
            o = c["outs"][q["n"]]
            expect(r["bestblock"] == blocks[-1]["hash"], "gettxout: bestblock")
            expect(r["confirmations"] == tip - c["height"] + 1, "gettxout: confirmations")
            expect(Decimal(str(r["value"])) == Decimal(o["value"]) / 100000000, "gettxout: value")
            expect(r["scriptPubKey"]["hex"] == o["script"].hex(), "gettxout: script")
            expect(r["version"] == c["version"] and r["coinbase"] == c["coinbase"], "gettxout: version, coinbase")

    if "chaintips" in t and blocks:
        active = [x for x in t["chaintips"] if x["status"] == "active"]
        expect(len(active) == 1 and active[0] == {"height": tip, "hash": blocks[-1]["hash"], "branchlen": 0,
                                                  "status": "active"}, "getchaintips: active tip")
        expect([x["height"] for x in t["chaintips"]] == sorted((x["height"] for x in t["chaintips"]), reverse=True),
               "getchaintips: order")
    return errors


def build_transcript(call):
    """The transcript of a node's active chain, through call(method, *args)."""
    tip = call("getblockcount")
    blocks = []
    for h in range(tip + 1):
        bh = call("getblockhash", h)
        blocks.append({"hash": bh, "block_hex": call("getblock", bh, False), "block": call("getblock", bh),
                       "header_hex": call("getblockheader", bh, False), "header": call("getblockheader", bh)})
    t = {"blocks": blocks, "chaintips": call("getchaintips"), "txoutsetinfo": call("gettxoutsetinfo")}
    if tip >= 1:
        cb = blocks[1]["block"]["tx"][0]
        t["txout"] = {"txid": cb, "n": 0, "result": call("gettxout", cb, 0)}
    return t


if __name__ == "__main__":
    errs = verify(json.loads(sys.stdin.read(), parse_float=Decimal))
    print("\n".join("FAIL " + e for e in errs) if errs else "OK")
