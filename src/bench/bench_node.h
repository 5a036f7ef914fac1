// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BENCH_BENCH_NODE_H
#define VESTRALON_BENCH_BENCH_NODE_H

// Whole regression-test nodes for the network benchmarks: the start-up
// harness (src/test/programs/inittest.cpp, built with the tests;
// $VESTRALON_INITTEST or ../test/inittest beside this program) run as a
// child process on its own temporary data directory, listening on
// 127.0.0.1 only, driven over JSON-RPC on loopback, its console log
// collected line by line by a reader thread (so that a chatty node never
// blocks on a full pipe). Nothing reaches beyond this machine: no DNS
// seeds, discovery, UPnP or onion service, and no outbound connections
// unless the options hold a -connect. The consistency checks that regtest
// turns on by default (-checkmempool, -checkblockindex) are off: they cost
// more than the work measured. The harness's test-only commands
// (-inittest-testcommands) are there.

#include <primitives/transaction.h>
#include <script/script.h>

#include <univalue.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TempDir;

// A port on 127.0.0.1 for the next node (a different one on every call).
int FreePort();

// The harness program this benchmark program runs.
std::string HarnessProgram();

// False (and the benchmark skipped) when the harness is not built.
bool HaveHarness(benchmark::State& state);

class BenchNode
{
public:
    // Starts the node with the options (space-separated, as on a command
    // line) and returns once it printed "READY"; Ok() is false when it
    // ended first.
    explicit BenchNode(const std::string& options);
    // The same on a data directory whose blk00000.dat is a copy of
    // blockFile (for -reindex).
    BenchNode(const std::string& options, const std::string& blockFile);
    // SIGTERM, then waits for the exit; the data directory goes with it.
    ~BenchNode();
    BenchNode(const BenchNode&) = delete;
    BenchNode& operator=(const BenchNode&) = delete;

    bool Ok() const { return m_ready; }
    int Port() const { return m_port; }
    const std::string& DataDir() const;
    // "-connect=127.0.0.1:<port>", for a node that is to connect to this one.
    std::string ConnectOption() const;

    // The next unread log line starting with (or, with fAnywhere,
    // containing) text; the lines before it are consumed. Empty when the
    // output ended or nothing matched within timeoutSec.
    std::string WaitLine(const std::string& text, bool fAnywhere = false, int timeoutSec = 600);
    // Skips every line logged so far.
    void SkipLogged();

    // One JSON-RPC call; throws std::runtime_error on an error reply or a
    // failed request.
    UniValue Call(const std::string& method, const UniValue& params = UniValue(UniValue::VARR));
    // One batch request (method, params) each; the reply objects in order.
    UniValue Batch(const std::vector<std::pair<std::string, UniValue>>& calls);

    // n more blocks (holding what the pool has) paying the anyone-can-spend
    // script; the new tip's hash.
    std::string Mine(int n);
    int Height();
    // The coinbase outpoint of the block at height, and its value.
    std::pair<COutPoint, CAmount> Coinbase(int height);
    // Submits every transaction to the pool (and to the peers) in one
    // batch; the number accepted.
    int SendAll(const std::vector<CMutableTransaction>& txs);
    int64_t PoolSize();

private:
    void ReadOutput(int fd);

    std::unique_ptr<TempDir> m_dir;
    int m_port = 0;
    int m_rpcPort = 0;
    int m_pid = -1;
    bool m_ready = false;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::vector<std::string> m_lines;
    size_t m_next = 0;
    bool m_ended = false;
};

// The pay-to-script-hash of OP_TRUE that the bench nodes mine to: its
// coins are spent without keys (the script itself is the only push).
CScript AnyoneScript();
// A transaction spending anyone-can-spend outpoints to outputs.
CMutableTransaction AnyoneSpend(const std::vector<COutPoint>& prevouts, const std::vector<CTxOut>& outputs);
// The fee each single-output spend of the benchmarks pays.
static const CAmount BENCH_FEE = 100000;
// n outputs of equal value splitting the coin, and the spends of every one.
CMutableTransaction FanOut(const std::pair<COutPoint, CAmount>& coin, int n);
std::vector<CMutableTransaction> SpendAll(const CMutableTransaction& fanout);

// Microseconds since the epoch of a log line that starts with a timestamp
// of -logtimestamps -logtimemicros ("2026-12-27 00:00:00.123456 ..."); -1
// when it does not.
int64_t LogLineMicros(const std::string& line);

#endif // VESTRALON_BENCH_BENCH_NODE_H
