#!/usr/bin/env bash
# Load benchmark of the JSON-RPC HTTP server, on loopback only, with wrk
# (contrib/install_deps.sh installs it). Not part of ctest.
#
#   src/bench/http_load.sh [build directory]   (default: build)
#
# Runs regression-test nodes of the headless start-up harness
# (src/test/programs/inittest.cpp: no peers, no wallet, its test-only
# commands) and, as the reference, the same program's bare evhttp mode,
# which answers every request from its event thread with the very bytes of
# a trivial call's reply. Every wrk run is bounded: DURATION seconds
# (default 3), at most 64 connections. Reports requests per second and the
# 50th and 99th latency percentiles for:
#   - a trivial call ("testsleep" 0) with 1, 4 and 16 worker threads;
#   - batches of 1, 100 and 1,000 trivial calls (4 workers);
#   - overload: 64 connections against a work queue of depth 16, 4 workers,
#     a 2 ms call: the share of refused requests (500), then a check that
#     the server still answers at once (no hang);
# and the ratio of the 4-worker trivial call to the bare evhttp server
# (goal: at least 0.8).
set -euo pipefail

BUILD=${1:-build}
SERVER="$BUILD/src/test/inittest"
DURATION=${DURATION:-3}
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
DRIVER="$HERE/../test/py/http_driver.py"

[ -x "$SERVER" ] || { echo "http_load: $SERVER not built (target inittest)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "http_load: wrk missing; run contrib/install_deps.sh" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

AUTH=$(printf 'bench:bench' | base64)

# start_server NAME OPTIONS... : starts a node (or with -inittest-bareevhttp
# the reference), waits for READY, sets PORT.
start_server() {
    local name=$1; shift
    PORT=$($PY "$DRIVER" freeport)
    mkdir -p "$WORK/$name"
    "$SERVER" -regtest -server -inittest-testcommands -listen=0 -connect=0 -disablewallet \
        -datadir="$WORK/$name" -rpcport="$PORT" -rpcuser=bench -rpcpassword=bench "$@" \
        > "$WORK/$name/out" 2>&1 &
    PIDS+=($!)
    SERVER_PID=$!
    for _ in $(seq 100); do
        grep -q READY "$WORK/$name/out" 2>/dev/null && return 0
        sleep 0.05
    done
    echo "http_load: $name did not start" >&2
    cat "$WORK/$name/out" >&2
    exit 1
}

stop_server() {
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
}

# body_file N : a batch of N trivial calls (N=0: a single call object).
body_file() {
    local n=$1 f="$WORK/body_$1.json"
    $PY - "$n" > "$f" <<'EOF'
import json, sys
n = int(sys.argv[1])
call = {"method": "testsleep", "params": [0], "id": 1}
slow = {"method": "testsleep", "params": [2], "id": 1}
if n == 0:
    print(json.dumps(call, separators=(",", ":")), end="")
elif n < 0:
    print(json.dumps(slow, separators=(",", ":")), end="")
else:
    print(json.dumps([call] * n, separators=(",", ":")), end="")
EOF
    echo "$f"
}

# lua_for BODYFILE : a wrk script that POSTs the body with the credentials.
lua_for() {
    local f="$1.lua"
    cat > "$f" <<EOF
local fh = io.open("$1", "rb")
wrk.method = "POST"
wrk.body = fh:read("*a")
fh:close()
wrk.headers["Authorization"] = "Basic $AUTH"
wrk.headers["Content-Type"] = "application/json"
EOF
    echo "$f"
}

# run_wrk LABEL CONNECTIONS LUA : one bounded run; prints one result line
# and leaves the requests per second in RPS.
run_wrk() {
    local label=$1 conns=$2 lua=$3 out
    out=$(timeout $((DURATION + 20)) wrk -t2 -c"$conns" -d"${DURATION}s" --timeout 5s --latency -s "$lua" \
        "http://127.0.0.1:$PORT/")
    RPS=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
    local p50 p99 total bad
    p50=$(awk '$1 == "50%" {print $2}' <<<"$out")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
    total=$(awk '/requests in/ {print $1}' <<<"$out")
    bad=$(awk '/Non-2xx or 3xx responses:/ {print $5}' <<<"$out")
    bad=${bad:-0}
    printf '%-34s %10s req/s   p50 %-9s p99 %-9s refused %s of %s\n' "$label" "$RPS" "$p50" "$p99" "$bad" "$total"
    BAD=$bad
    TOTAL=$total
}

single=$(lua_for "$(body_file 0)")

echo "== reference: bare evhttp, same reply bytes, 16 connections"
start_server bare -inittest-bareevhttp
run_wrk "bare evhttp" 16 "$single"
BARE=$RPS
stop_server

echo "== trivial call, 16 connections"
for threads in 1 4 16; do
    start_server "t$threads" -rpcthreads="$threads" -rpcworkqueue=64
    run_wrk "rpcthreads=$threads" 16 "$single"
    [ "$threads" = 4 ] && FOUR=$RPS
    stop_server
done

echo "== batches, 4 workers, 4 connections (calls per second = req/s x batch size)"
start_server batch -rpcthreads=4
for n in 1 100 1000; do
    run_wrk "batch of $n" 4 "$(lua_for "$(body_file "$n")")"
done
stop_server

echo "== overload: 64 connections, work queue depth 16, 4 workers, 2 ms call"
start_server overload -rpcthreads=4 -rpcworkqueue=16
run_wrk "overload" 64 "$(lua_for "$(body_file -1)")"
start=$(date +%s%N)
code=$(curl -s -o /dev/null -w '%{http_code}' --max-time 5 --user bench:bench \
    --data-binary '{"method":"testsleep","params":[0],"id":1}' "http://127.0.0.1:$PORT/")
ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "after overload: status $code in ${ms} ms"
if [ "$TOTAL" -gt 0 ]; then
    awk -v b="$BAD" -v t="$TOTAL" 'BEGIN { printf "overload error rate: %.1f%%\n", 100 * b / t }'
fi
stop_server
[ "$code" = 200 ] || { echo "http_load: server did not answer after overload" >&2; exit 1; }

awk -v a="$FOUR" -v b="$BARE" 'BEGIN {
    r = a / b
    printf "4 workers against bare evhttp: %.2f (goal 0.80) %s\n", r, (r >= 0.8 ? "met" : "NOT met")
}'
