#!/usr/bin/python3
"""A client of the node's REST interface, written from the reply and
request layouts alone, on the standard library's http.client.

  rest_client.py run    runs the requests of the JSON document on standard
                        input and prints one JSON result list
  rest_client.py utxos  asks /rest/getutxos with a binary (or hex) body it
                        builds itself and parses the binary reply

Document of "run": {"port", "steps": [{"path", "method" (default GET),
"body_hex" (optional)}]} -> [{"status", "content_type", "body_hex"}].

Document of "utxos": {"port", "format": "bin"|"hex", "path_extra" (text
put between "/rest/getutxos" and the suffix, default empty), "flag" (the
first byte), "outpoints": [[txid display hex, n], ...], "count" (the
CompactSize written, default the number of outpoints), "count_hex" (raw
bytes written in place of that CompactSize), "tail_hex" (bytes appended)} -> {"status", "content_type", "body" (errors) or "reply": {
"height", "tip", "bitmap_hex", "hits" ("1"/"0" per asked outpoint, least
significant bit first), "spare_bits_zero", "utxos": [{"txvers", "height",
"value", "script_hex"}], "trailing"}}.
"""
import http.client
import json
import struct
import sys

from vtlib import Reader, compact_size


def request(port, method, path, body=b""):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    conn.request(method, path, body=body)
    resp = conn.getresponse()
    data = resp.read()
    conn.close()
    return resp.status, resp.getheader("Content-Type", ""), data


def parse_utxos_reply(data, asked):
    """The binary reply: height (int32 LE), tip hash (32 bytes, internal
    order), bitmap (CompactSize length and bytes), then a CompactSize count
    of records: tx version (uint32), height (uint32), value (int64), script
    (CompactSize length and bytes)."""
    r = Reader(data)
    height = r.i32()
    tip = r.take(32)[::-1].hex()
    bitmap = r.take(r.compact())
    hits = "".join("1" if bitmap[i // 8] >> (i % 8) & 1 else "0" for i in range(min(asked, len(bitmap) * 8)))
    spare = all(not (bitmap[i // 8] >> (i % 8) & 1) for i in range(asked, len(bitmap) * 8))
    utxos = []
    for _ in range(r.compact()):
        txvers, coin_height, value = r.u32(), r.u32(), r.i64()
        script = r.take(r.compact())
        utxos.append({"txvers": txvers, "height": coin_height, "value": value, "script_hex": script.hex()})
    return {"height": height, "tip": tip, "bitmap_hex": bitmap.hex(), "hits": hits, "spare_bits_zero": spare,
            "utxos": utxos, "trailing": len(data) - r.p}


def utxos(doc):
    outpoints = doc.get("outpoints", [])
    count = bytes.fromhex(doc["count_hex"]) if "count_hex" in doc else compact_size(doc.get("count", len(outpoints)))
    body = bytes([doc.get("flag", 0)]) + count
    for txid, n in outpoints:
        body += bytes.fromhex(txid)[::-1] + struct.pack("<I", n)
    body += bytes.fromhex(doc.get("tail_hex", ""))
    fmt = doc.get("format", "bin")
    if fmt == "hex":
        body = body.hex().encode()
    path = "/rest/getutxos" + doc.get("path_extra", "") + "." + fmt
    status, ctype, data = request(doc["port"], "POST", path, body)
    out = {"status": status, "content_type": ctype}
    if status != 200:
        out["body"] = data.decode("latin-1")
        return out
    if fmt == "hex":
        if not data.endswith(b"\n"):
            out["error"] = "no line end"
            return out
        data = bytes.fromhex(data[:-1].decode())
    out["reply"] = parse_utxos_reply(data, len(outpoints))
    return out


def main():
    doc = json.load(sys.stdin)
    if sys.argv[1] == "run":
        results = []
        for step in doc["steps"]:
            status, ctype, data = request(doc["port"], step.get("method", "GET"), step["path"],
                                          bytes.fromhex(step.get("body_hex", "")))
            results.append({"status": status, "content_type": ctype, "body_hex": data.hex()})
        print(json.dumps(results))
    else:
        print(json.dumps(utxos(doc)))


if __name__ == "__main__":
    main()
