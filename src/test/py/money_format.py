#!/usr/bin/python3
# Reads one signed dorniel count per line on stdin and writes its VT text
# with trailing zeros trimmed to at least two decimals, using exact decimal
# arithmetic.
import decimal
import sys

decimal.getcontext().prec = 60
for line in sys.stdin.read().split():
    value = decimal.Decimal(int(line)).scaleb(-8)
    text = format(value.normalize(), "f") if value != 0 else "0"
    whole, _, frac = text.partition(".")
    frac = frac.ljust(2, "0")
    print(whole + "." + frac)
