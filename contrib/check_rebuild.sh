#!/usr/bin/env bash
# Checks that a built tree stays built: configuring it again with nothing
# changed must leave every compile and link step up to date, so the run
# command reuses what the test command built. Usage: contrib/check_rebuild.sh DIR
set -euo pipefail
dir=$1
cmake -S "$(dirname "$0")/.." -B "$dir" >/dev/null
# A real build, not a dry run: a dry run stops at CMake's re-run, which the
# check of the globs always plans, and so never shows what comes after it.
# Three steps run on every build and change nothing here: the globs' check,
# CMake's re-run, and the revision stamp (which rewrites its header only when
# the revision moves); any other step is work a re-configure caused.
steps=$(ninja -C "$dir" | grep -E '^\[[0-9]+/[0-9]+\]' \
  | grep -vE 'Re-checking globbed directories|Re-running CMake|BuildRevision\.cmake' || true)
if [ -n "$steps" ]; then
  echo "check_rebuild: configuring $dir again made work for the build:" >&2
  echo "$steps" | head -n 20 >&2
  echo "($(echo "$steps" | wc -l) steps)" >&2
  exit 1
fi
echo "check_rebuild: $dir stays up to date after a re-configure"
