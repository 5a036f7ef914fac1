#!/bin/sh
# The full network load and abuse run (116 inbound peers, 40 holding a
# partial maximum-size message, 20 bad-checksum floods at full speed, addr,
# inv and orphan floods, 30 s, 500 pings), loopback only.
# Usage: contrib/p2p_load.sh [build dir]   (the start-up harness inittest must be built)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
exec /usr/bin/python3 "$here/src/test/py/p2p_load_checks.py" full "$build/src/test/inittest"
