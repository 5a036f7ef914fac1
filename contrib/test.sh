#!/usr/bin/env bash
# Sets up a fresh machine, builds Vestralon and runs every test: the unit tests
# in the normal build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz harness on its seeds and a fixed
# number of mutations from a fixed random seed (src/test/fuzz/smoke.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
contrib/install_deps.sh
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vestralon-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
# Paths relative to the checkout, so that another clone reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
jobs=$(nproc)
# The long network checks run shortened (contrib/p2p_full.sh runs them in
# full); every test has a time limit, so that a hang fails instead of
# holding the run.
export VESTRALON_TEST_SHORT=1
timeout=900

contrib/build.sh build -DVESTRALON_WERROR=ON
contrib/build.sh build-asan -DVESTRALON_SANITIZE=ON -DVESTRALON_BUILD_BENCH=OFF
contrib/build.sh build-fuzz -DVESTRALON_FUZZ=ON -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14

status=0
echo "== a second configure leaves the built tree up to date"
contrib/check_rebuild.sh build || status=1
echo "== unit tests"
(cd build && ctest -j"$jobs" --timeout "$timeout" --output-on-failure) || status=1
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest -j"$jobs" --timeout "$timeout" --output-on-failure) || status=1
echo "== fuzz smoke runs"
(cd build-fuzz && ctest -j"$jobs" --timeout "$timeout" --output-on-failure) || status=1
exit $status
