#!/usr/bin/env bash
# Runs every fuzz harness on its corpus for DURATION seconds, JOBS at once
# (default 4), and prints one line per harness: the executions, the code
# coverage reached (libFuzzer's "cov", edges), the corpus size at the end
# and the result (ok, or what stopped it and the input that
# did, kept in the results folder).
#
#   contrib/fuzz.sh DURATION [JOBS]
#
# The harnesses come from build-fuzz (FUZZ_BUILD to change it; built first
# when missing). Each one starts from its seeds in src/test/fuzz/corpus/ and
# from what earlier runs found (FUZZ_WORK, default build-fuzz/fuzz-work/);
# new inputs go to the latter, never into the source tree. Undefined
# behaviour and memory errors stop a harness like a crash. The exit status
# is 1 when any harness failed.
set -euo pipefail
cd "$(dirname "$0")/.."
duration=${1:?usage: contrib/fuzz.sh DURATION [JOBS]}
jobs=${2:-4}
build=${FUZZ_BUILD:-build-fuzz}
work=${FUZZ_WORK:-$build/fuzz-work}
if [ ! -d "$build" ]; then
  contrib/build.sh fuzz "$build"
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
seeds=$(pwd)/src/test/fuzz/corpus
# The harnesses' scratch folders (wallet environments on the memory file
# system) go below one folder of this run's, removed however a harness ends.
export VESTRALON_FUZZ_SHM
VESTRALON_FUZZ_SHM=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/vestralon-fuzz.XXXXXX")
trap 'rm -rf "$VESTRALON_FUZZ_SHM"' EXIT

run_one() {
  local exe=$1 duration=$2 work=$3 seeds=$4
  local name=${exe##*/fuzz_}
  local dir=$work/$name
  mkdir -p "$dir/corpus" "$dir/artifacts"
  local dirs=("$dir/corpus")
  [ -d "$seeds/$name" ] && dirs+=("$seeds/$name")
  local rc=0
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1 \
    "$exe" -max_total_time="$duration" -rss_limit_mb=2560 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/" "${dirs[@]}" >"$dir/log" 2>&1 || rc=$?
  local execs cov corpus result
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)
  cov=$(grep -oE ' cov: [0-9]+' "$dir/log" | tail -1 | grep -oE '[0-9]+' || true)
  corpus=$(find "$dir/corpus" -type f | wc -l)
  if [ "$rc" -eq 0 ]; then
    result=ok
  else
    local what artifact
    what=$(grep -m1 -oE 'ERROR: [A-Za-z]+: [^ ]+|runtime error: .*|ERROR: libFuzzer: [a-z-]+|Assertion .* failed' "$dir/log" || true)
    artifact=$(ls -t "$dir/artifacts" 2>/dev/null | head -1)
    result="FAILED (exit $rc: ${what:-see $dir/log}${artifact:+; input $dir/artifacts/$artifact})"
  fi
  printf '%-28s %12s execs %6s cov %7s inputs  %s\n' "$name" "${execs:-0}" "${cov:-0}" "$corpus" "$result"
}
export -f run_one

status=0
find "$build/src/test/fuzz" -maxdepth 1 -type f -name 'fuzz_*' ! -name '*.*' -perm -u+x | sort |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$duration" "$work" "$seeds" | tee "$work/summary"
grep -q FAILED "$work/summary" && status=1
exit $status
