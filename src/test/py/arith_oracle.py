"""Reference results for 256-bit unsigned arithmetic.

Reads lines "<op> <a> <b>" (a and b as hex numbers) and writes one result per
line: a number as 64 hex digits, or a plain decimal for cmp, bits, low64 and
double (the double in repr form). Operations follow 256-bit wrap-around
semantics; shl and shr take b as a bit count; div and mod by zero give "error".
"""
import sys

M = (1 << 256) - 1


def getdouble(a):
    # Word by word from the least significant, in double precision, in this
    # order: result += word * factor; factor *= 2^32.
    result, factor = 0.0, 1.0
    for i in range(8):
        result += float((a >> (32 * i)) & 0xFFFFFFFF) * factor
        factor *= 4294967296.0
    return result


def run(op, a, b):
    if op == "add":
        return "%064x" % ((a + b) & M)
    if op == "sub":
        return "%064x" % ((a - b) & M)
    if op == "mul":
        return "%064x" % ((a * b) & M)
    if op == "mul32":
        return "%064x" % ((a * (b & 0xFFFFFFFF)) & M)
    if op == "div":
        return "error" if b == 0 else "%064x" % (a // b)
    if op == "shl":
        return "%064x" % ((a << b) & M if b < 256 else 0)
    if op == "shr":
        return "%064x" % (a >> b if b < 256 else 0)
    if op == "and":
        return "%064x" % (a & b)
    if op == "or":
        return "%064x" % (a | b)
    if op == "xor":
        return "%064x" % (a ^ b)
    if op == "not":
        return "%064x" % (~a & M)
    if op == "neg":
        return "%064x" % (-a & M)
    if op == "cmp":
        return str((a > b) - (a < b))
    if op == "bits":
        return str(a.bit_length())
    if op == "low64":
        return str(a & 0xFFFFFFFFFFFFFFFF)
    if op == "double":
        return repr(getdouble(a))
    raise ValueError("unknown op " + op)


def main():
    out = []
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        a = int(parts[1], 16)
        b = int(parts[2], 16) if len(parts) > 2 else 0
        out.append(run(parts[0], a, b))
    sys.stdout.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main()
