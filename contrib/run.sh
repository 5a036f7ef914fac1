#!/usr/bin/env bash
# Sets up a fresh machine, builds Vestralon and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
contrib/install_deps.sh
contrib/build.sh build
if [ -x build/src/qt/vestralon-qt ]; then
  exec build/src/qt/vestralon-qt "$@"
fi
echo "build/src/qt/vestralon-qt was not built: the GUI needs Qt 5 (contrib/install_deps.sh installs it)" >&2
echo "and the build option VESTRALON_BUILD_GUI=ON (the default)." >&2
exit 1
