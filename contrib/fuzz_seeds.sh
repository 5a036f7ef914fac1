#!/usr/bin/env bash
# Makes the fuzz harnesses' seed corpora, src/test/fuzz/corpus/<harness>/,
# from real data: the seed maker (src/test/programs/fuzz_seeds.cpp) builds
# the harnesses' regression-test chain and writes blocks, transactions,
# peer conversations, the node's and the wallet's files, wallet records, a
# wallet dump and JSON-RPC, REST and HTTP requests in each harness's input
# form; the GUI tests' fixture maker adds signed payment requests, and
# payment_check_seeds.py unsigned ones. The old corpora are replaced,
# except for their regression-* inputs.
#
#   contrib/fuzz_seeds.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target fuzz_seeds >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$build/src/test/fuzz_seeds" "$tmp/corpus"

mkdir -p "$tmp/req" "$tmp/corpus/payment_request"
/usr/bin/python3 src/qt/test/py/payreq_fixture.py src/qt "$tmp/req" >/dev/null
for c in good pki_none expired self_signed bad_pki_data; do
  printf '\001' | cat - "$tmp/req/$c.req" >"$tmp/seed"
  mv "$tmp/seed" "$tmp/corpus/payment_request/$(sha1sum "$tmp/seed" | cut -c1-40)"
done

# The payment server's request checks: the signed requests as they come,
# and an unsigned one for each check.
mkdir -p "$tmp/corpus/payment_check"
for c in good self_signed; do
  cp "$tmp/req/$c.req" "$tmp/corpus/payment_check/$(sha1sum "$tmp/req/$c.req" | cut -c1-40)"
done
/usr/bin/python3 src/test/fuzz/payment_check_seeds.py src/qt "$tmp/check"
cp "$tmp"/check/[0-9a-f]* "$tmp/corpus/payment_check/"

# The inputs that once showed a fault (regression-*, added with each fix)
# are no product of the seed maker: they stay.
find src/test/fuzz/corpus -type f -name 'regression-*' 2>/dev/null | while read -r f; do
  mkdir -p "$tmp/corpus/$(basename "$(dirname "$f")")"
  cp "$f" "$tmp/corpus/$(basename "$(dirname "$f")")/"
done
rm -rf src/test/fuzz/corpus
mv "$tmp/corpus" src/test/fuzz/corpus
echo "$(find src/test/fuzz/corpus -type f | wc -l) seeds, $(du -sh src/test/fuzz/corpus | cut -f1)"
