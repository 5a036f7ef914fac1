#!/usr/bin/python3
# Reference for the display units' amount texts, written with decimal.
# Argument "format": input lines "unit amount plussign separators" (unit
# 0..2; separators 0 never, 1 standard, 2 always); output one formatted
# amount per line, UTF-8.
# Argument "parse": input lines "unit hex" (hex: the UTF-8 of the text);
# output one line per input: "untouched" (refused, the output not written),
# "zero" (refused, the output set to 0) or "ok <dorniels>".
import re
import sys
from decimal import Decimal, getcontext

getcontext().prec = 60
FACTOR = {0: 100000000, 1: 100000, 2: 100}
DECIMALS = {0: 8, 1: 5, 2: 2}
THIN = "\u2009"


def fmt(unit, amount, plus, sep):
    d = Decimal(amount) / Decimal(FACTOR[unit])
    digits = DECIMALS[unit]
    mag = abs(d)
    plain = format(mag, ".%df" % digits)
    intpart = plain.split(".")[0]
    if sep == 2 or (sep == 1 and len(intpart) > 4):
        plain = format(mag, ",.%df" % digits).replace(",", THIN)
    sign = "-" if amount < 0 else ("+" if plus and amount > 0 else "")
    return sign + plain


def u16len(s):
    return len(s.encode("utf-16-le")) // 2


def parse(unit, text):
    if text == "":
        return "untouched"
    t = text.replace(" ", "").replace(THIN, "")
    parts = t.split(".")
    if len(parts) > 2:
        return "untouched"
    whole = parts[0]
    frac = parts[1] if len(parts) == 2 else ""
    # Lengths are counted in UTF-16 code units, as the GUI's strings do.
    if u16len(frac) > DECIMALS[unit]:
        return "untouched"
    joined = whole + frac + "0" * (DECIMALS[unit] - u16len(frac))
    if u16len(joined) > 18:
        return "untouched"
    if not re.fullmatch(r"[+-]?[0-9]+", joined, re.ASCII):
        return "zero"
    value = int(joined)
    # The ordinary decimal reading agrees wherever the text is a plain
    # decimal number.
    if re.fullmatch(r"[+-]?[0-9]*(\.[0-9]*)?", t, re.ASCII) and re.search(r"[0-9]", t):
        assert Decimal(t) * FACTOR[unit] == value, (t, value)
    return "ok %d" % value


def main():
    mode = sys.argv[1]
    out = []
    for line in sys.stdin.read().splitlines():
        if mode == "format":
            unit, amount, plus, sep = (int(x) for x in line.split())
            out.append(fmt(unit, amount, plus != 0, sep))
        else:
            unit, hexed = line.split(" ") if " " in line else (line, "")
            out.append(parse(int(unit), bytes.fromhex(hexed).decode("utf-8")))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


main()
