#!/usr/bin/env bash
# Runs harnesses on their seeds alone (no mutations) with the reach report
# on, and fails when something a harness lists as "command NAME" answered
# with a result in none of them ("result NAME"); the missing names are
# printed.
#
#   reach.sh WORK HARNESS SEED_DIR [HARNESS SEED_DIR ...]
set -euo pipefail
work=$1
shift
rm -rf "$work"
mkdir -p "$work"
export VESTRALON_FUZZ_SHM
VESTRALON_FUZZ_SHM=$(mktemp -d "$( [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/vestralon-fuzz.XXXXXX")
trap 'rm -rf "$VESTRALON_FUZZ_SHM"' EXIT
i=0
while [ $# -ge 2 ]; do
  exe=$1 seeds=$2
  shift 2
  i=$((i + 1))
  list=$work/seeds-$i
  mkdir -p "$work/found-$i"
  printf '%s' "$(find "$seeds" -type f | LC_ALL=C sort | paste -sd,)" >"$list"
  count=$(tr , '\n' <"$list" | grep -c . || true)
  if [ "$count" -eq 0 ]; then
    echo "reach.sh: no seeds in $seeds" >&2
    exit 1
  fi
  VESTRALON_FUZZ_REACH=$work/reach-$i "$exe" -seed=1 -runs="$count" -reload=0 -rss_limit_mb=0 -timeout=60 \
    -seed_inputs=@"$list" "$work/found-$i" >"$work/log-$i" 2>&1 || { tail -n 30 "$work/log-$i"; exit 1; }
done
commands=$(cat "$work"/reach-* | sed -n 's/^command //p' | LC_ALL=C sort -u)
results=$(cat "$work"/reach-* | sed -n 's/^result //p' | LC_ALL=C sort -u)
missing=$(LC_ALL=C comm -23 <(echo "$commands") <(echo "$results"))
total=$(echo "$commands" | grep -c .)
if [ -n "$missing" ]; then
  echo "reach.sh: $(echo "$missing" | grep -c .) of $total never answered with a result:" $missing
  exit 1
fi
echo "reach.sh: all $total answered with a result"
