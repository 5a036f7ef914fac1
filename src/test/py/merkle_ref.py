"""Merkle reference: reads lines "<position> <leaf hex> <leaf hex> ..." (leaves
as stored bytes, hex) and prints "<root hex> <mutated 0/1> <branch hex,...>".

Built level by level: pair neighbours, the last node of an odd level with
itself. Two equal nodes mark the list mutated only when both are complete
subtrees of real leaves (a node that stands for a self-paired tail is never
tested).
"""
import sys

from vtlib import dsha256


def h(a, b):
    return dsha256(a + b)


for line in sys.stdin:
    parts = line.split()
    pos = int(parts[0])
    level = [bytes.fromhex(x) for x in parts[1:]]
    if not level:
        print("00" * 32, 0, "-")
        continue
    count = len(level)
    mutated = False
    branch = []
    width = 1  # leaves under one node of the current level
    while len(level) > 1:
        nxt = []
        for i in range(0, len(level), 2):
            if i + 1 < len(level):
                right_complete = (i + 2) * width <= count
                if right_complete and level[i] == level[i + 1]:
                    mutated = True
                right = level[i + 1]
            else:
                right = level[i]
            nxt.append(h(level[i], right))
        sibling = pos ^ 1
        branch.append(level[sibling] if sibling < len(level) else level[pos])
        pos >>= 1
        level = nxt
        width *= 2
    print(level[0].hex(), int(mutated), ",".join(b.hex() for b in branch) or "-")
