#!/usr/bin/env bash
# Sets up a fresh machine, builds Vestralon and runs every test: the unit tests
# in the normal build and again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz harness on its seeds and a fixed
# number of mutations from a fixed random seed (src/test/fuzz/smoke.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== packages"
contrib/install_deps.sh
jobs=$(nproc)
# The long network checks run shortened (contrib/p2p_full.sh runs them in
# full); every test has a time limit, so that a hang fails instead of
# holding the run.
export VESTRALON_TEST_SHORT=1
timeout=900

# The normal tree is the one contrib/run.sh builds the program in, with the
# same options (contrib/build.sh), so that neither command compiles a file
# the other has compiled.
echo "== building build/ (normal)"
contrib/build.sh normal build

# The sanitizer and fuzz trees build beside the tests, one after the other,
# at the lowest priority: the suites spend most of their time waiting on
# nodes, timers and disks (the normal one keeps about an eighth of the
# processors busy), so the builds take what the tests leave idle.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
(
  set +e
  for kind in asan fuzz; do
    tree=build-$kind
    nice -n 19 contrib/build.sh "$kind" "$tree" >"$logs/$tree.log" 2>&1
    echo $? >"$logs/$tree.rc.new" && mv "$logs/$tree.rc.new" "$logs/$tree.rc"
  done
) &
builds=$!
echo "== building build-asan/ and then build-fuzz/ in the background, beside the tests"

# Waits for the background build of tree $1; shows its log's end if it failed.
built() {
  while [ ! -e "$logs/$1.rc" ] && kill -0 "$builds" 2>/dev/null; do sleep 2; done
  if [ "$(cat "$logs/$1.rc" 2>/dev/null)" != 0 ]; then
    tail -n 100 "$logs/$1.log"
    echo "== $1 did not build"
    return 1
  fi
}

status=0
echo "== a second configure leaves the built tree up to date"
contrib/check_rebuild.sh build || status=1
echo "== unit tests"
(cd build && ctest -j"$jobs" --timeout "$timeout" --output-on-failure) || status=1
echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if built build-asan; then
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest -j"$jobs" --timeout "$timeout" --output-on-failure) || status=1
else
  status=1
fi
echo "== fuzz smoke runs"
if built build-fuzz; then
  (cd build-fuzz && ctest -j"$jobs" --timeout "$timeout" --output-on-failure) || status=1
else
  status=1
fi
wait "$builds" || true
exit $status
