#!/bin/sh
# The long form of the hostile-client checks and their figures, loopback
# only: the kills after a reindex including the one 90 s later (through the
# test suite), the flood of 116 peers holding 3.9 MB unfinished messages
# (RSS before, at the peak and after each of three rounds, kB), and the
# requests per second of one good client on an idle node and beside 40
# wrong-password and 300 slow clients.
# Usage: contrib/rpc_hostile.sh [build dir]   (inittest and rpc_hostile_tests must be built)
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
driver="$here/src/test/py/rpc_hostile.py"
harness="$build/src/test/inittest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
VESTRALON_LONG_TESTS=1 VESTRALON_TEST_BUILD_DIR="$build" \
    "$build/src/test/rpc_hostile_tests" --gtest_filter='*KillAfterReindex*'
mkdir "$work/flood" "$work/load"
echo "== partial-payload flood, 116 peers, 3 rounds (kB)"
/usr/bin/python3 "$driver" flood "$harness" "$work/flood" 116 3
echo "== getblockcount requests per second, ${SECONDS_PER_RUN:-5} s each"
/usr/bin/python3 "$driver" bench-load "$harness" "$work/load" "${SECONDS_PER_RUN:-5}"
