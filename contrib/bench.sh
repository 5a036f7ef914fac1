#!/usr/bin/env bash
# The headline speed comparisons, one ratio per line ("name value"), each
# measured in this one run beside its reference:
#
#   scrypt_vs_openssl              our scrypt rate / OpenSSL EVP_PBE_scrypt's
#   reindex_small_scrypt_share     share of a small-block reindex spent in scrypt
#   sync_vs_loadblock              P2P sync rate of 20,000 blocks / -loadblock's
#   reindex_vs_loadblock           -reindex rate of the same blocks / -loadblock's
#   sync_vs_reindex                P2P sync time of the 20,000 blocks / -reindex
#                                  time of the same blocks, each from the node's
#                                  start to its tip (lower is better)
#   sync_vs_reindex_with_stop      the same, each from the node's start to its
#                                  exit after the tip
#   connect_vs_raw_<n>             block connection signatures/s on n threads /
#                                  bare libsecp256k1 verification on n threads
#
# The sync, import and reindex runs and the connection runs are repeated 5
# times, interleaved in random order, and their medians taken; the rest run
# once.
#   getblockcount_vs_bare_<n>      getblockcount replies/s on n connections /
#                                  a bare libevent server with the same auth check
#   getblock_<n>conn_vs_1conn      getblock replies/s on n connections / on one
#
#   contrib/bench.sh [build directory]        (default: build)
#
# Thread counts follow the processors this process may use, so run it under
# taskset to pin it (for example taskset -c 0-7 contrib/bench.sh). Nodes run
# on regtest over loopback only. The machine's other load shows in the
# figures: compare runs made at the same time.
set -euo pipefail

BUILD=${1:-build}
BENCH="$BUILD/src/bench/bench_vestralon"
[ -x "$BENCH" ] || { echo "bench.sh: $BENCH not built" >&2; exit 1; }
[ -x "$BUILD/src/test/inittest" ] || { echo "bench.sh: $BUILD/src/test/inittest not built" >&2; exit 1; }

OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# One process per group: the in-process benchmarks each keep a node of
# their own, and a process holds one at a time.
GROUPS_=(
    '^BM_Scrypt$|^BM_Scrypt_OpenSSL$'
    '^ReindexSmallBlocks/'
    '^BM_SyncFromPeer20k|^BM_ImportFromFile20k|^BM_Reindex20k'
    '^ConnectBlockSigHeavy/'
    '^BM_RPCGetBlockCount_VsBare|^BM_RPCGetBlock101_VsOneConnection'
)
# The groups run 5 times over (the P2P sync and its references, the
# connection).
REPEATED=(2 3)
for i in "${!GROUPS_[@]}"; do
    extra=()
    if [[ " ${REPEATED[*]} " == *" $i "* ]]; then
        extra=(--benchmark_repetitions=5 --benchmark_enable_random_interleaving=true)
    fi
    "$BENCH" --benchmark_filter="${GROUPS_[$i]}" --benchmark_format=json "${extra[@]}" >"$OUT/$i.json" 2>/dev/null ||
        echo "bench.sh: group ${GROUPS_[$i]} failed" >&2
done

/usr/bin/python3 - "$OUT"/*.json <<'PY'
import json, sys

runs = []
for path in sys.argv[1:]:
    try:
        runs += json.load(open(path))["benchmarks"]
    except (ValueError, KeyError):
        pass
# Repeated benchmarks: every value of a run is the median over its
# repetitions (the aggregate entries are left out).
def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2

reps = {}
for r in runs:
    if r.get("error_occurred") or r.get("run_type") == "aggregate":
        continue
    reps.setdefault(r.get("run_name", r["name"]), []).append(r)
by_name = {}
for name, rs in reps.items():
    merged = dict(rs[0])
    merged["name"] = name
    for key, value in rs[0].items():
        if isinstance(value, (int, float)) and not isinstance(value, bool):
            values = [x[key] for x in rs if isinstance(x.get(key), (int, float))]
            merged[key] = median(values)
    by_name[name] = merged

def find(prefix):
    return [r for n, r in by_name.items() if n.startswith(prefix)]

def line(name, value):
    print("%s %s" % (name, "%.3f" % value if value is not None else "n/a"))

ref = find("BM_Scrypt_OpenSSL")
line("scrypt_vs_openssl", ref[0].get("ours_per_ref") if ref else None)

small = find("ReindexSmallBlocks/")
line("reindex_small_scrypt_share", small[0].get("scrypt_share") if small else None)

def rate(prefix):
    r = find(prefix)
    return r[0].get("items_per_second") if r else None

load = rate("BM_ImportFromFile20k")
for name, prefix in (("sync_vs_loadblock", "BM_SyncFromPeer20k"), ("reindex_vs_loadblock", "BM_Reindex20k")):
    r = rate(prefix)
    line(name, r / load if r and load else None)

sync, reindex = find("BM_SyncFromPeer20k"), find("BM_Reindex20k")
line("sync_vs_reindex", sync[0]["real_time"] / reindex[0]["real_time"] if sync and reindex else None)
line("sync_vs_reindex_with_stop",
     sync[0]["with_stop_s"] / reindex[0]["with_stop_s"] if sync and reindex and "with_stop_s" in sync[0] else None)

for r in sorted(find("ConnectBlockSigHeavy/"), key=lambda r: int(r["name"].split("/")[1])):
    line("connect_vs_raw_%s" % r["name"].split("/")[1], r.get("vs_raw"))

for r in sorted(find("BM_RPCGetBlockCount_VsBare/"), key=lambda r: int(r["name"].split("/")[1])):
    line("getblockcount_vs_bare_%s" % r["name"].split("/")[1], r.get("vs_bare"))

for r in sorted(find("BM_RPCGetBlock101_VsOneConnection/"), key=lambda r: int(r["name"].split("/")[1])):
    n = r["name"].split("/")[1]
    if n != "1":
        line("getblock_%sconn_vs_1conn" % n, r.get("vs_1conn"))
PY
