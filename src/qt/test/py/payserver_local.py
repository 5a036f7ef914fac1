#!/usr/bin/python3
"""Local files for the payment server's tests.

payserver_local.py item TEXT   prints, in hex, one item as a second program start
                        writes it: a 32-bit big-endian byte length, then
                        TEXT as UTF-16 big-endian code units.
payserver_local.py stale PATH  binds a Unix socket at PATH and exits without
                        removing it, leaving a socket file nobody answers.
payserver_local.py fifo PATH   makes a FIFO at PATH.
"""
import os
import socket
import struct
import sys

if sys.argv[1] == "item":
    data = sys.argv[2].encode("utf-16-be")
    print((struct.pack(">I", len(data)) + data).hex())
elif sys.argv[1] == "stale":
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(sys.argv[2])
    s.listen(1)
    s.close()
elif sys.argv[1] == "fifo":
    os.mkfifo(sys.argv[2], 0o600)
else:
    sys.exit(2)
