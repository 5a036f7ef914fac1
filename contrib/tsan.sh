#!/usr/bin/env bash
# Builds the node and its tests with ThreadSanitizer in build-tsan and runs
# the unit tests under it (not part of .ci/run). The GUI and its tests are
# left out: Qt is not built with the sanitizer, so its own locking is
# invisible to it. Libraries Debian does not build with it are suppressed
# narrowly (contrib/sanitizers/tsan.supp). A race or lock-order inversion
# fails the test that shows it.
#
#   contrib/tsan.sh [ctest arguments...]     e.g. contrib/tsan.sh -R '^P2P'
set -euo pipefail
cd "$(dirname "$0")/.."
contrib/build.sh tsan build-tsan
export TSAN_OPTIONS="suppressions=$PWD/contrib/sanitizers/tsan.supp:halt_on_error=1:second_deadlock_stack=1:history_size=4"
# The long network checks shortened, as in CI; the sanitizer slows every
# test several times over, hence the wide limit.
export VESTRALON_TEST_SHORT=1
cd build-tsan
exec ctest -j"$(nproc)" --timeout 2400 --output-on-failure "$@"
