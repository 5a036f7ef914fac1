#!/usr/bin/env bash
# One harness's run under ctest, the same on every run of the same commit:
# every seed once, in name order, then a fixed number of mutations drawn
# from a fixed random seed. Inputs it finds go to WORK (emptied first),
# never into the source tree; exploring runs are contrib/fuzz.sh's.
#
#   smoke.sh HARNESS SEED_DIR WORK MUTATIONS
set -euo pipefail
exe=$1 seeds=$2 work=$3 mutations=$4
rm -rf "$work"
mkdir -p "$work/found"
list=$work/seeds
: >"$list"
if [ -d "$seeds" ]; then
  # One line of comma-separated names, without a line end (libFuzzer would
  # take it as part of the last name).
  printf '%s' "$(find "$seeds" -type f | LC_ALL=C sort | paste -sd,)" >"$list"
fi
count=$(tr , '\n' <"$list" | grep -c . || true)
args=()
if [ "$count" -gt 0 ]; then
  args+=(-seed_inputs=@"$list")
fi
# The run count includes the seeds' replay. No reload of the corpus folder,
# no time limit and no memory-watch thread (the per-allocation limit stays):
# none of them may change what is run. Nor may the address
# layout (some harnesses' coverage follows pointer values), so it is fixed
# where the system allows, and the allocator is never purged: libFuzzer
# purges it once a second of the clock when there is no RSS limit, which
# moves later allocations, and the addresses the sanitizers compare steer
# the mutations.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
fi
exec "${norandom[@]}" "$exe" -seed=1 -runs=$((count + mutations)) -reload=0 -rss_limit_mb=0 -malloc_limit_mb=2560 -timeout=25 \
  -purge_allocator_interval=-1 -print_final_stats=1 -artifact_prefix="$work/" "${args[@]}" "$work/found"
