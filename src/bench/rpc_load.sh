#!/usr/bin/env bash
# Load benchmark of a node's JSON-RPC commands over HTTP, on loopback only,
# with wrk (contrib/install_deps.sh installs it). Not part of ctest.
#
#   src/bench/rpc_load.sh [build directory]   (default: build)
#
# Starts a regression-test node (the headless start-up harness inittest,
# no peers, no wallet) with a short chain, and measures getblockcount
# requests per second with 1 and 4 client threads, one kept-alive
# connection each, for DURATION seconds (default 3). The reference beside
# each figure is the same program's bare evhttp mode (-inittest-bareevhttp,
# as in src/bench/http_load.sh), which answers every request from its event
# thread with fixed bytes, under the same client threads and connections.
set -euo pipefail

BUILD=${1:-build}
NODE="$BUILD/src/test/inittest"
DURATION=${DURATION:-3}
PY=/usr/bin/python3
HERE=$(cd "$(dirname "$0")" && pwd)
DRIVER="$HERE/../test/py/http_driver.py"

[ -x "$NODE" ] || { echo "rpc_load: $NODE not built" >&2; exit 1; }
command -v wrk >/dev/null || { echo "rpc_load: wrk missing; run contrib/install_deps.sh" >&2; exit 1; }

WORK=$(mktemp -d)
PIDS=()
cleanup() {
    for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
    rm -rf "$WORK"
}
trap cleanup EXIT

AUTH=$(printf 'bench:bench' | base64)
BODY='{"jsonrpc":"1.0","id":1,"method":"getblockcount","params":[]}'
printf '%s' "$BODY" > "$WORK/body.json"
cat > "$WORK/post.lua" <<LUA_END
local fh = io.open("$WORK/body.json", "rb")
wrk.method = "POST"
wrk.body = fh:read("*a")
fh:close()
wrk.headers["Authorization"] = "Basic $AUTH"
wrk.headers["Content-Type"] = "application/json"
LUA_END

call() {
    curl -s --max-time 30 --user bench:bench --data-binary "$1" "http://127.0.0.1:$PORT/"
}

# wait_rpc : until the node answers getblockcount (warm-up over).
wait_rpc() {
    for _ in $(seq 300); do
        if call "$BODY" 2>/dev/null | grep -q '"error":null'; then return 0; fi
        sleep 0.1
    done
    echo "rpc_load: the node did not answer" >&2
    exit 1
}

# run_wrk LABEL THREADS : THREADS client threads, one connection each;
# leaves the requests per second in RPS.
run_wrk() {
    local out
    out=$(timeout $((DURATION + 20)) wrk -t"$2" -c"$2" -d"${DURATION}s" --timeout 5s --latency \
        -s "$WORK/post.lua" "http://127.0.0.1:$PORT/")
    RPS=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
    printf '%-44s %10s req/s   p50 %-9s p99 %s\n' "$1" "$RPS" \
        "$(awk '$1 == "50%" {print $2}' <<<"$out")" "$(awk '$1 == "99%" {print $2}' <<<"$out")"
}

PORT=$($PY "$DRIVER" freeport)
P2P=$($PY "$DRIVER" freeport)
mkdir -p "$WORK/node"
"$NODE" -regtest -server -datadir="$WORK/node" -rpcport="$PORT" -port="$P2P" -bind=127.0.0.1 \
    -rpcbind=127.0.0.1 -rpcallowip=127.0.0.1 -connect=0 -dnsseed=0 -discover=0 -disablewallet \
    -rpcuser=bench -rpcpassword=bench -rpcthreads=4 > "$WORK/node/out" 2>&1 &
PIDS+=($!)
wait_rpc
call '{"id":1,"method":"generatetoaddress","params":[20,"mipcBbFg9gMiCh81Kj8tqqdgoZub1ZJRfn"]}' >/dev/null
declare -A NODE_RPS
for t in 1 4; do
    run_wrk "getblockcount, $t client thread(s)" "$t"
    NODE_RPS[$t]=$RPS
done

PORT=$($PY "$DRIVER" freeport)
mkdir -p "$WORK/bare"
"$NODE" -regtest -datadir="$WORK/bare" -rpcport="$PORT" -inittest-bareevhttp \
    > "$WORK/bare/out" 2>&1 &
PIDS+=($!)
for _ in $(seq 100); do grep -q READY "$WORK/bare/out" 2>/dev/null && break; sleep 0.05; done
for t in 1 4; do
    run_wrk "reference: bare evhttp, $t client thread(s)" "$t"
    awk -v a="${NODE_RPS[$t]}" -v b="$RPS" -v t="$t" \
        'BEGIN { printf "getblockcount against bare evhttp, %d thread(s): %.2f\n", t, a / b }'
done
