#!/usr/bin/env bash
# Runs the power-cut campaigns (src/test/py/powercut_campaign.py) in every
# rollback mode of the layer (truncate, garbage, pages, dirs, both): the
# chain, the wallet and the small files, ROUNDS cuts each per mode (default
# 100), and the event sweep of every wallet operation per mode. Builds what
# they need first. BUILD_DIR (default build) is the build tree; SEED fixes
# the random choices; MODES narrows the modes; JOBS (default 4) campaigns
# run side by side.
#
#   contrib/powercut.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
build=${BUILD_DIR:-build}
seed=${SEED:-$RANDOM}
modes=${MODES:-truncate garbage pages dirs both}
jobs=${JOBS:-4}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/vestralon-ccache}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target inittest powercut powercut_preload

logs=$(mktemp -d)
runs=()
for mode in $modes; do
  for campaign in chain wallet files sweep; do runs+=("$campaign:$mode"); done
done
status=0
pids=()
for run in "${runs[@]}"; do
  campaign=${run%%:*} mode=${run##*:}
  /usr/bin/python3 src/test/py/powercut_campaign.py "$campaign" "$rounds" "$build" --seed="$seed" --mode="$mode" \
    >"$logs/$campaign-$mode.log" 2>&1 &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for run in "${runs[@]}"; do
  campaign=${run%%:*} mode=${run##*:}
  echo "== $campaign $mode"
  grep -v '^round ' "$logs/$campaign-$mode.log" || true
done
echo "round logs: $logs"
exit $status
