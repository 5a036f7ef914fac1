#!/usr/bin/python3
# The transaction history export expected from the history page, rebuilt
# from the wallet's own report of each transaction (gettransaction) with
# Python's datetime, decimal and csv modules.
#
# Standard input: a JSON object
#   {"unit": 0|1|2, "watch": bool, "today": "YYYY-MM-DD",
#    "date": 0..6, "from": "YYYY-MM-DD", "to": "YYYY-MM-DD",
#    "types": mask, "min": text typed as the minimum amount,
#    "txs": [{"rpc": <gettransaction result>,
#             "records": [{"type": n, "text": type text, "vout": n,
#                          "address": optional override}, ...]}, ...]}
# The records of a transaction are named by the test (what the history
# should show); their amounts, labels, addresses, dates, ids and confirmed
# flags come from the RPC report: a sent record carries the fee on the
# first foreign output, a payment to oneself and a mixed spend the net
# amount, a received or mined one its output's value.
#
# Standard output: the bytes of the CSV file: the header line, then the rows
# the filters accept (date item, type mask, minimum absolute amount; an
# unreadable minimum is zero), newest first (ties in the table's own order:
# ascending stored id bytes, then output order), every field quoted, lines
# ended by "\n". Dates are local time, as the environment's TZ says.
import csv
import datetime
import decimal
import io
import json
import sys
import time

query = json.load(sys.stdin, parse_float=decimal.Decimal)
# Name, decimals and dorniels per unit.
UNITS = {0: ("VT", 8, 100000000), 1: ("mVT", 5, 100000), 2: ("\u03bcVT", 2, 100)}
unit_name, unit_decimals, unit_value = UNITS[query["unit"]]
COIN = 100000000
MATURITY_DEPTH = 11
MAX_TIME = 4294967295


def dorniels(value):
    return int(decimal.Decimal(value) * COIN)


def fmt_amount(amount):
    sign = "-" if amount < 0 else ""
    whole, frac = divmod(abs(amount), unit_value)
    return "%s%d.%0*d" % (sign, whole, unit_decimals, frac)


def parse_min(text):
    t = text.replace(" ", "").replace("\u2009", "")
    if not t or t.count(".") > 1:
        return 0
    whole, _, frac = t.partition(".")
    if len(frac) > unit_decimals:
        return 0
    digits = whole + frac.ljust(unit_decimals, "0")
    if len(digits) > 18:
        return 0
    try:
        return int(digits)
    except ValueError:
        return 0


def midnight(d):
    return int(time.mktime(datetime.datetime(d.year, d.month, d.day).timetuple()))


today = datetime.date.fromisoformat(query["today"])
first_of_month = today.replace(day=1)
prev_month = (first_of_month - datetime.timedelta(days=1)).replace(day=1)
ranges = {
    0: (0, MAX_TIME),
    1: (midnight(today), MAX_TIME),
    2: (midnight(today - datetime.timedelta(days=today.weekday())), MAX_TIME),
    3: (midnight(first_of_month), MAX_TIME),
    4: (midnight(prev_month), midnight(first_of_month)),
    5: (midnight(today.replace(month=1, day=1)), MAX_TIME),
}
if query["date"] == 6:
    lo = midnight(datetime.date.fromisoformat(query["from"]))
    hi = midnight(datetime.date.fromisoformat(query["to"]) + datetime.timedelta(days=1))
else:
    lo, hi = ranges[query["date"]]
min_amount = parse_min(query["min"])

rows = []
for tx in query["txs"]:
    rpc = tx["rpc"]
    fee = dorniels(rpc.get("fee", 0))
    conf = rpc["confirmations"]
    generated = rpc.get("generated", False)
    trusted = conf > 0 or rpc.get("trusted", False)
    counts = trusted and not (generated and conf < MATURITY_DEPTH)
    first_send = True
    for i, rec in enumerate(tx["records"]):
        kind = rec["type"]
        detail = None
        if kind in (1, 2, 3, 4, 5):
            wanted = ("send",) if kind in (2, 3) else ("receive", "generate", "immature")
            for d in rpc["details"]:
                if d["vout"] == rec["vout"] and d["category"] in wanted:
                    detail = d
            assert detail is not None, (rpc["txid"], rec)
            amount = dorniels(detail["amount"])
            if kind in (2, 3) and first_send:
                amount += fee
                first_send = False
        else:
            amount = dorniels(rpc["amount"]) + fee
        address = rec.get("address", detail.get("address", "") if detail else "")
        label = detail.get("label", "") if detail and "address" in detail else ""
        stamp = rpc["time"]
        rows.append({
            "order": (bytes.fromhex(rpc["txid"])[::-1], i),
            "time": stamp,
            "type": kind,
            "fields": [
                "true" if counts else "false",
                datetime.datetime.fromtimestamp(stamp).isoformat(timespec="milliseconds"),
                rec["text"], label, address, fmt_amount(amount), rpc["txid"],
            ],
            "watch": rec.get("watch", False),
            "amount": amount,
        })

accepted = [r for r in rows
            if query["types"] & (1 << r["type"])
            and lo <= r["time"] <= hi
            and abs(r["amount"]) >= min_amount]
accepted.sort(key=lambda r: r["order"])
accepted.sort(key=lambda r: -r["time"])

out = io.StringIO()
w = csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator="\n")
header = ["Confirmed", "Date", "Type", "Label", "Address", "Amount (%s)" % unit_name, "ID"]
if query["watch"]:
    header.insert(1, "Watch-only")
w.writerow(header)
for r in accepted:
    fields = list(r["fields"])
    if query["watch"]:
        fields.insert(1, "1" if r["watch"] else "0")
    w.writerow(fields)
sys.stdout.buffer.write(out.getvalue().encode("utf-8"))
