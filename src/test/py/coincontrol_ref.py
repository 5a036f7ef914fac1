#!/usr/bin/python3
"""The coin control summary, computed from the rules of the figures alone:
the estimated size of a transaction spending the selected coins and paying
the given amounts, its fee, what is left after it, the change and the dust
flag.

Standard input: one JSON object per line (a case):
  {"coins": [{"value": int, "kind": "pkh"|"pkh_u"|"wit"|"other", "depth": int}],
   "pay": [int, ...], "subtract": bool, "minfee": int,
   "rates": {"pay": r, "mintx": r, "minrelay": r, "fallback": r, "estimate": r,
             "dust": r},          (dorniels per 1000 bytes)
   "maxfee": int, "free": bool, "priority_estimate": float, "target": int}
Standard output: one line per case:
  quantity amount fee afterfee bytes dust change approx_fee approx_change
  feevary
with dust, approx_fee and approx_change as 0/1 and feevary as printed by %g.
"""
import json
import sys

# A placeholder output: value, a one-byte length and a 25-byte script.
PLACEHOLDER_OUT = 8 + 1 + 25
INPUT_FOR_DUST = 148
OUT = 34
MIN_CHANGE = 1000000
FREE_MAX_BYTES = 1000
FREE_PRIORITY = 57600000.0


def fee_at(rate, size):
    q = abs(rate) * size // 1000
    fee = q if rate >= 0 else -q
    if fee == 0 and size != 0 and rate != 0:
        fee = 1 if rate > 0 else -1
    return fee


def summary(case):
    r = case["rates"]

    def required(size):
        return max(fee_at(r["mintx"], size), fee_at(r["minrelay"], size))

    def minimum_fee(size):
        fee = fee_at(r["pay"], size)
        if fee == 0:
            fee = fee_at(r["estimate"], size)
            if fee == 0:
                fee = fee_at(r["fallback"], size)
        fee = max(fee, required(size))
        return min(fee, case["maxfee"])

    dust_threshold = 3 * fee_at(r["dust"], PLACEHOLDER_OUT + INPUT_FOR_DUST)
    pay = case["pay"]
    subtract = case["subtract"]
    pay_total = sum(pay)
    dust = any(a > 0 and a < dust_threshold for a in pay)

    quantity = len(case["coins"])
    amount = sum(c["value"] for c in case["coins"])
    in_bytes = 0
    uncompressed = 0
    witness = False
    prio_in = 0.0
    for c in case["coins"]:
        prio_in += float(c["value"]) * (c["depth"] + 1)
        if c["kind"] == "wit":
            in_bytes += 67
            witness = True
        elif c["kind"] == "pkh_u":
            in_bytes += 180
            uncompressed += 1
        else:
            in_bytes += 148

    fee = after = change = size = 0
    if quantity:
        outputs = len(pay) + 1 if pay else 2
        size = in_bytes + OUT * outputs + ((2 + 10 + quantity) if witness else 10)
        if subtract and amount == pay_total:
            size -= OUT
        fee = minimum_fee(size)
        if fee > 0 and case["minfee"] > fee:
            fee = case["minfee"]
        needed = max(case["priority_estimate"], FREE_PRIORITY)
        if case["free"]:
            prio = prio_in / (size - in_bytes + 29 * uncompressed)
            if prio >= needed and size <= FREE_MAX_BYTES:
                fee = 0
        if pay_total > 0:
            change = amount - pay_total - (0 if subtract else fee)
            if 0 < change < MIN_CHANGE and change < dust_threshold:
                if subtract:
                    change = dust_threshold
                else:
                    fee += change
                    change = 0
            if change == 0 and not subtract:
                size -= OUT
        after = max(amount - fee, 0)

    approx_fee = fee > 0 and fee > case["minfee"]
    approx_change = approx_fee and change > 0 and not subtract
    rate = fee_at(r["pay"], 1000) if fee_at(r["pay"], 1000) > 0 else fee_at(r["estimate"], 1000)
    vary = max(required(1000), rate) / 1000
    return "%d %d %d %d %d %d %d %d %d %s" % (quantity, amount, fee, after, size, int(dust), change,
                                             int(approx_fee), int(approx_change), "%g" % vary)


for line in sys.stdin.read().splitlines():
    if line.strip():
        print(summary(json.loads(line)))
