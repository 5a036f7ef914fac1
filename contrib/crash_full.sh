#!/bin/sh
# The kill-and-restart checks of the block files at their full length (30
# rounds at random moments), which CI runs shortened (VESTRALON_TEST_SHORT=1,
# contrib/test.sh).
# Usage: contrib/crash_full.sh [build dir]
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
unset VESTRALON_TEST_SHORT
cd "$build"
exec ctest -R '^index_recovery_tests\.' --timeout 1800 --output-on-failure
