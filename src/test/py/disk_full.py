#!/usr/bin/python3
"""Drives the headless start-up harness over a data directory on a small
file system of its own that fills up while blocks are mined and payments
are made, with the standard library alone.

  disk_full.py run HARNESS DIR
      needs root: runs itself again in a mount namespace of its own
      (unshare -m), where a tmpfs of 96 MiB is mounted on DIR/volume and
      the data directory lies on it (nothing of it is seen outside, and it
      is gone with the namespace). Prints "skip <reason>" and nothing else
      when that is not permitted.

      A node (without the wallet's flush thread, so that what the wallet
      commits stays in its database logs until the stop) mines 101 blocks
      and makes three payments to itself, mined in a block; then a filler
      file takes every free byte of the volume. With
      the disk full the node mines 5 blocks more and is asked for a new
      address and for a payment; the RPC command stop ends it. The filler
      is removed and the node started again, then stopped with stop.

Output: one "key value" line per fact, for the calling test to check:
  full_newaddress <error message of getnewaddress on the full disk>
  full_send <error message of sendtoaddress on the full disk>
  full_mined <count of blocks mined on the full disk>
  stop_exit <exit code of the stop on the full disk>
  stop_msg <text of each error message box shown before that exit>
  restart_ready <0|1>, restart_height <h>, expected_height <h>
  missing_blocks <count of mined blocks the restarted node lacks>
  missing_payments <count of payments it lacks or holds unconfirmed>
  balance_gain <VT> (the balance after the restart less the one before
                    the disk filled)
  restart_exit <exit code of the stop with space free>
"""
import os
import shutil
import subprocess
import sys

PY = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from init_node import Node, wait_height  # noqa: E402

VOLUME_SIZE = "96m"


def fill(path):
    """Writes zeros to path until the file system refuses: returns the
    bytes written. The last write is tried in ever smaller pieces, so
    that not even one page stays free."""
    total = 0
    piece = 1 << 20
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        while piece >= 512:
            try:
                total += os.write(fd, b"\0" * piece)
            except OSError:
                piece //= 2
    finally:
        os.close(fd)
    return total


def error_text(call):
    try:
        call()
    except RuntimeError as e:
        if len(e.args) > 1 and isinstance(e.args[1], dict):
            return e.args[1].get("message", "")
        return str(e)
    return "<no error>"


def keep(datadir, top, name):
    """The volume goes with the namespace: with DISK_FULL_KEEP set in the
    environment, a copy of the data directory is kept in DIR/<name>, to
    look into a failure."""
    if os.environ.get("DISK_FULL_KEEP") and os.path.isdir(datadir):
        shutil.copytree(datadir, os.path.join(top, name))


def inner(harness, top):
    try:
        run_inner(harness, top)
    finally:
        keep(os.path.join(top, "volume", "data"), top, "kept")


def run_inner(harness, top):
    volume = os.path.join(top, "volume")
    os.makedirs(volume, exist_ok=True)
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + VOLUME_SIZE + ",mode=0700", "tmpfs", volume],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if mounted.returncode != 0:
        print("skip mounting a tmpfs is not permitted: " + mounted.stdout.decode(errors="replace").strip())
        return
    datadir = os.path.join(volume, "data")
    os.makedirs(datadir)
    filler = os.path.join(volume, "filler")

    node = Node(harness, datadir, ["-keypool=5", "-flushwallet=0"], console=False)
    if not node.start():
        print("first_ready 0")
        print("\n".join("out " + l for l in node.output()))
        return
    mined = node.rpc("generate", 101)
    address = node.rpc("getnewaddress")
    payments = [node.rpc("sendtoaddress", node.rpc("getnewaddress"), 10 + n) for n in range(3)]
    mined += node.rpc("generate", 1)
    balance_before = node.rpc("getbalance")

    fill(filler)
    # Blocks are written into room reserved ahead; the wallet finds the
    # disk full.
    full_mined = []
    try:
        full_mined = node.rpc("generatetoaddress", 5, address)
    except RuntimeError as e:
        print("full_generate_error %s" % e)
    mined += full_mined
    print("full_mined %d" % len(full_mined))
    print("full_newaddress %s" % error_text(lambda: [node.rpc("getnewaddress") for _ in range(10)]))
    print("full_send %s" % error_text(lambda: node.rpc("sendtoaddress", address, 1)))
    try:
        node.rpc("stop")
    except Exception as e:  # the node may be stopping already
        print("stop_call %s" % type(e).__name__)
    print("stop_exit %d" % node.wait())
    for line in node.output():
        if line.startswith("MSG ") and "style=0x10000402" in line:
            print("stop_msg %s" % line.split(" text=", 1)[1])

    keep(datadir, top, "kept-stop")
    os.unlink(filler)
    again = Node(harness, datadir, ["-keypool=5", "-flushwallet=0"])
    ready = again.start()
    print("restart_ready %d" % (1 if ready else 0))
    if not ready:
        print("\n".join("out " + l for l in again.output()))
        return
    # Blocks taken back from the block file are connected by the import
    # thread, after the start.
    height = wait_height(again, len(mined))
    print("restart_height %d" % height)
    print("expected_height %d" % len(mined))
    chain = set(again.rpc("getblockhash", h) for h in range(1, height + 1))
    print("missing_blocks %d" % sum(1 for h in mined if h not in chain))
    missing = 0
    for txid in payments:
        try:
            if again.rpc("gettransaction", txid)["confirmations"] < 1:
                missing += 1
        except RuntimeError:
            missing += 1
    print("missing_payments %d" % missing)
    # The payments went to the wallet itself, so the balance changed only
    # by the coinbases that the blocks mined on the full disk matured.
    print("balance_gain %.8f" % (again.rpc("getbalance") - balance_before))
    again.rpc("stop")
    print("restart_exit %d" % again.wait())


def main():
    mode = sys.argv[1]
    if mode == "run":
        harness, top = sys.argv[2], sys.argv[3]
        if os.geteuid() != 0:
            print("skip a tmpfs of its own needs root")
            return
        probe = subprocess.run(["unshare", "-m", "--propagation", "private", "true"], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        if probe.returncode != 0:
            print("skip a mount namespace of its own is not permitted: " +
                  probe.stdout.decode(errors="replace").strip())
            return
        sys.stdout.flush()
        code = subprocess.call(["unshare", "-m", "--propagation", "private", PY, os.path.abspath(__file__), "inner",
                                harness, top])
        if code != 0:
            raise SystemExit(code)
    elif mode == "inner":
        inner(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit("unknown mode " + mode)
    sys.stdout.flush()


if __name__ == "__main__":
    main()
