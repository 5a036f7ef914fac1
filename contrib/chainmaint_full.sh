#!/bin/sh
# The concurrency runs of invalidate, reconsider and prefer at their full
# length, which CI runs shortened (VESTRALON_TEST_SHORT=1, contrib/test.sh):
# 100 rounds at -par=1 and at -par=4 each, in process (chainactivation_race_tests)
# and on the start-up harness over RPC and peers with the consistency check
# on (chainmaint_tests; VESTRALON_CHAINMAINT_ROUNDS=<n> sets its rounds).
# Usage: contrib/chainmaint_full.sh [build dir]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
unset VESTRALON_TEST_SHORT
cd "$build"
exec ctest -R '^(chainmaint_tests\.|ChainActivationRace\.)' --timeout 3600 --output-on-failure
