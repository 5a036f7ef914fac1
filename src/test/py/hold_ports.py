#!/usr/bin/python3
"""Takes every port of the test-port range (below the ephemeral ports) that
no other process holds in the shared reservation file, as another test
process would hold its ports; prints "held N of M" and keeps them until it
is ended by a signal.

  hold_ports.py
"""
import fcntl
import os
import signal

import rpckit


def main():
    lo, hi = rpckit._port_range()
    fd = rpckit.open_port_lock()
    if fd < 0:
        raise SystemExit(1)
    held = 0
    for port in range(lo, hi):
        try:
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, port, os.SEEK_SET)
            held += 1
        except OSError:
            pass
    print("held %d of %d" % (held, hi - lo), flush=True)
    signal.pause()


if __name__ == "__main__":
    main()
