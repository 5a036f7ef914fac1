#!/usr/bin/python3
"""Deletes records from a LevelDB database the node has closed, through
Debian's python3-plyvel: damage done from outside.

  leveldb_delete.py <path> <key hex> [<key hex> ...]

Prints "deleted <key hex>" for each key that existed and "absent <key hex>"
for each that did not.
"""
import sys

import plyvel


def main():
    db = plyvel.DB(sys.argv[1], create_if_missing=False)
    out = []
    for key_hex in sys.argv[2:]:
        key = bytes.fromhex(key_hex)
        if db.get(key) is None:
            out.append("absent " + key_hex)
        else:
            db.delete(key, sync=True)
            out.append("deleted " + key_hex)
    db.close()
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
