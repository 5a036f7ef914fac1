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
# where the system allows, and libFuzzer does not purge the allocator's
# caches once a second (by the clock, so at a different input on every run:
# objects then lie elsewhere from one run to the next). No table of compared
# values either: it takes the operands of every comparison a run makes,
# object addresses among them, and draws mutations from it. Exploring runs
# (contrib/fuzz.sh) keep both.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
  norandom=(setarch "$(uname -m)" -R)
else
  # Then coverage that follows addresses (the undefined-behaviour checker's
  # cache of checked dynamic types is indexed by vtable addresses) can
  # differ from one run to the next: say so beside the result.
  echo "smoke.sh: the address layout cannot be fixed here (setarch -R fails); coverage may vary from run to run" >&2
fi
# The harnesses' scratch folders go below one of the run's own, removed
# however the run ends.
export VESTRALON_FUZZ_SHM
VESTRALON_FUZZ_SHM=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/vestralon-fuzz.XXXXXX")
trap 'rm -rf "$VESTRALON_FUZZ_SHM"' EXIT
"${norandom[@]}" "$exe" -seed=1 -runs=$((count + mutations)) -reload=0 -use_cmp=0 -purge_allocator_interval=-1 -rss_limit_mb=0 -malloc_limit_mb=2560 -timeout=25 \
  -print_final_stats=1 -artifact_prefix="$work/" "${args[@]}" "$work/found"
