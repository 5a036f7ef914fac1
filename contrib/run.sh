#!/usr/bin/env bash
# Sets up a fresh machine, builds Vestralon and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
contrib/install_deps.sh
contrib/build.sh build
if [ -x build/src/qt/vestralon-qt ]; then
  exec build/src/qt/vestralon-qt "$@"
fi
echo "Built the libraries, tests and benchmarks in build/."
echo "The program vestralon-qt is not part of the tree yet: the GUI and node start-up come in later steps."
