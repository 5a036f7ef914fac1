#!/usr/bin/env bash
# Runs the power-cut campaigns (src/test/py/powercut_campaign.py): the chain,
# the wallet and the small files, ROUNDS cuts each (default 100), the three
# side by side. Builds what they need first. BUILD_DIR (default build) is the
# build tree; SEED fixes the random choices.
#
#   contrib/powercut.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
build=${BUILD_DIR:-build}
seed=${SEED:-$RANDOM}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vestralon-ccache}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target inittest powercut powercut_preload

logs=$(mktemp -d)
pids=()
for campaign in chain wallet files; do
  /usr/bin/python3 src/test/py/powercut_campaign.py "$campaign" "$rounds" "$build" --seed="$seed" \
    >"$logs/$campaign.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for campaign in chain wallet files; do
  echo "== $campaign"
  grep -v '^round ' "$logs/$campaign.log" || true
done
echo "round logs: $logs"
exit $status
