#!/usr/bin/python3
# Reference for JSON-RPC amounts, with exact decimal arithmetic.
#
#   rpc_amount.py parse SEED COUNT
#       writes "<text>\t<result>" lines: boundary texts and COUNT random
#       ones. <result> is the amount in dorniels, "invalid" (not a JSON
#       number, finer than 1e-8 VT, or beyond 18 digits of dorniels) or
#       "range" (negative or above 25,000,000 VT). A text that is not a JSON
#       number is prefixed with "s:" (it can only arrive as a JSON string).
#   rpc_amount.py format
#       reads one dorniel count per line and writes it in VT with exactly
#       eight decimals.
import decimal
import random
import re
import sys

decimal.getcontext().prec = 1000
decimal.getcontext().Emax = 10**6
decimal.getcontext().Emin = -10**6
COIN = 10**8
MAX_MONEY = 25000000 * COIN
UPPER = 10**18 - 1
JSON_NUMBER = re.compile(r"-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?")


def expected(text):
    if not JSON_NUMBER.fullmatch(text):
        return "invalid"
    scaled = decimal.Decimal(text).scaleb(8)
    if scaled != scaled.to_integral_value():
        return "invalid"
    n = int(scaled)
    if abs(n) > UPPER:
        return "invalid"
    if n < 0 or n > MAX_MONEY:
        return "range"
    return str(n)


def vt_text(n):
    sign = "-" if n < 0 else ""
    return sign + "%d.%08d" % (abs(n) // COIN, abs(n) % COIN)


def spellings(n, rng):
    """Several JSON spellings of n dorniels."""
    t = vt_text(n)
    out = [t]
    whole, frac = t.split(".")
    trimmed = frac.rstrip("0")
    out.append(whole + ("." + trimmed if trimmed else ""))
    # mantissa/exponent form: digits of n with the point moved
    if n == 0:
        return out
    digits = str(abs(n))
    sign = "-" if n < 0 else ""
    shift = rng.randint(0, 12)
    out.append(sign + digits + "0" * shift + "e-" + str(8 + shift))
    d = digits.rstrip("0")
    exp = len(digits) - len(d) - 8
    out.append(sign + d + ("e" + str(exp) if exp else ""))
    out.append(sign + d[0] + ("." + d[1:] if len(d) > 1 else "") + "E+" + str(exp + len(d) - 1)
               if exp + len(d) - 1 >= 0 else sign + d + "e" + str(exp))
    return out


def generate(seed, count):
    rng = random.Random(seed)
    fixed = ["0", "25000000", "25000000.00000000", "25000000.00000001", "-0.00000001", "0.00000001",
             "1e-8", "1E-8", "0.000000001", "1.000000001", "1e400", "-1e400", "1e-400", "0.1",
             "100000000000", "9999999999.99999999", "10000000000", "-0", "-0.0", "2.5e7", "2.50000001e7",
             "0.0000000100", "123456789012345678e-8", "1234567890123456789e-8", "30000000",
             "21e6", "1.5", "-1.5", "0.00000000", "1e+7"]
    lines = [(t, expected(t)) for t in fixed]
    for t in ["abc", "", " 1", "1 ", "+1", "1.", ".5", "01", "0x10", "1e", "1e+", "--1", "1.5.5", "NaN",
              "Infinity", "1,5", "0.1\n"]:
        lines.append(("s:" + t, expected(t)))
    for _ in range(count):
        kind = rng.randrange(6)
        if kind == 0:
            n = rng.randint(0, MAX_MONEY)
        elif kind == 1:
            n = MAX_MONEY + rng.randint(-1000, 1000)
        elif kind == 2:
            n = rng.randint(-10**6, 10**6)
        elif kind == 3:
            n = rng.randint(0, 10**18)
        elif kind == 4:
            n = rng.randint(-10**18, 10**18)
        else:
            # finer than a dorniel
            t = vt_text(rng.randint(0, MAX_MONEY)) + str(rng.randint(1, 9))
            lines.append((t, expected(t)))
            continue
        for t in spellings(n, rng):
            lines.append((t, expected(t)))
    for t, e in lines:
        if "\n" in t:
            continue
        print(t + "\t" + e)


if sys.argv[1] == "parse":
    generate(int(sys.argv[2]), int(sys.argv[3]))
else:
    for line in sys.stdin.read().split():
        print(vt_text(int(line)))
