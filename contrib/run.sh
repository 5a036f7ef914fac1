#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and starts it with the
# arguments given. It builds the program alone, in the normal tree (build/)
# with the options contrib/test.sh uses there, so that either command reuses
# what the other compiled.
#
# VESTRALON_RUN_BUILD_ONLY=1 stops after the build (for checks without a
# display).
set -euo pipefail
cd "$(dirname "$0")/.."
contrib/install_deps.sh
echo "== building build/src/qt/vestralon-qt"
contrib/build.sh normal build vestralon-qt
if [ ! -x build/src/qt/vestralon-qt ]; then
  echo "build/src/qt/vestralon-qt was not built: the GUI needs Qt 5 (contrib/install_deps.sh installs it)" >&2
  echo "and the build option VESTRALON_BUILD_GUI=ON (the default)." >&2
  exit 1
fi
if [ "${VESTRALON_RUN_BUILD_ONLY:-}" = 1 ]; then
  exit 0
fi
exec build/src/qt/vestralon-qt "$@"
