#!/bin/sh
# The chain synchronisation checks at their full lengths (3,000 and 5,000
# blocks), which CI runs shortened (VESTRALON_TEST_SHORT=1, contrib/test.sh).
# Usage: contrib/p2p_full.sh [build dir]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
unset VESTRALON_TEST_SHORT
cd "$build"
exec ctest -R '^P2PSync\.' --timeout 1800 --output-on-failure
