// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain synchronisation. Headers: 100,000 regression-test headers through
// ProcessNewBlockHeaders in batches of 2,000 (as peers deliver them),
// against 100,000 bare scrypt hashes on one core (the proof-of-work check
// dominates). Blocks: a test node B syncing 20,000 blocks over loopback
// from a test node A, against B importing the same blocks from A's block
// file; both from process start to the tip (goal: within 1.25x).
// Transactions: 10,000 transactions given to A until all are in B's pool
// (B whitelisted at A, so that the trickle timer does not pace it), against
// a third node taking the same transactions into its own pool.

#include "bench_ecc.h"

#include <chain.h>
#include <chainparams.h>
#include <consensus/validation.h>
#include <crypto/scrypt.h>
#include <pow.h>
#include <primitives/block.h>
#include <test/helpers/chainbuilder.h>
#include <util/time.h>
#include <validation.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int HEADERS = 100000;
const int SYNC_BLOCKS = 20000;

// 100,000 solved headers on the regtest genesis block, made once.
const std::vector<CBlockHeader>& Headers()
{
    static std::vector<CBlockHeader> headers;
    if (!headers.empty()) return headers;
    BenchECCStart();
    ChainBuilder chain; // selects regtest
    const CBlock& genesis = Params().GenesisBlock();
    uint256 prev = genesis.GetHash();
    for (int i = 0; i < HEADERS; i++) {
        CBlockHeader h;
        h.nVersion = 0x20000000;
        h.hashPrevBlock = prev;
        h.hashMerkleRoot = ArithToUint256(arith_uint256(uint64_t(i + 1)));
        h.nTime = genesis.nTime + 1 + i;
        h.nBits = genesis.nBits;
        while (!CheckProofOfWork(h.GetPoWHash(), h.nBits, Params().GetConsensus())) h.nNonce++;
        headers.push_back(h);
        prev = h.GetHash();
    }
    return headers;
}

void BM_ProcessHeaders100k(benchmark::State& state)
{
    const std::vector<CBlockHeader>& headers = Headers();
    for (auto _ : state) {
        state.PauseTiming();
        {
            ChainBuilder chain;
            state.ResumeTiming();
            for (size_t i = 0; i < headers.size(); i += 2000) {
                std::vector<CBlockHeader> batch(headers.begin() + i,
                                                headers.begin() + std::min(headers.size(), i + 2000));
                CValidationState vs;
                if (!ProcessNewBlockHeaders(batch, vs, Params())) state.SkipWithError("header refused");
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * HEADERS);
}
BENCHMARK(BM_ProcessHeaders100k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Scrypt100k_Reference(benchmark::State& state)
{
    const std::vector<CBlockHeader>& headers = Headers();
    for (auto _ : state) {
        for (const CBlockHeader& h : headers) benchmark::DoNotOptimize(h.GetPoWHash());
    }
    state.SetItemsProcessed(state.iterations() * HEADERS);
}
BENCHMARK(BM_Scrypt100k_Reference)->Unit(benchmark::kMillisecond)->Iterations(1);

// A test node process and its output lines.
class TestNode
{
public:
    explicit TestNode(const std::string& args)
    {
        int fds[2], in[2];
        if (pipe(fds) != 0 || pipe(in) != 0) return;
        pid = fork();
        if (pid == 0) {
            // Standard input stays open (the node stops at its end) until
            // the parent closes its side.
            dup2(in[0], STDIN_FILENO);
            dup2(fds[1], STDOUT_FILENO);
            dup2(fds[1], STDERR_FILENO);
            for (int fd : {fds[0], fds[1], in[0], in[1]}) close(fd);
            const std::string cmd = "exec " + Program() + " " + args;
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        close(in[0]);
        stdinFd = in[1];
        out = fdopen(fds[0], "r");
    }
    ~TestNode()
    {
        // The output is closed first, so that a node blocked on a full pipe
        // ends too.
        if (out) fclose(out);
        if (stdinFd >= 0) close(stdinFd);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // The first line starting with (or, with fAnywhere, containing) text;
    // empty at end of output.
    std::string WaitLine(const std::string& text, bool fAnywhere = false)
    {
        char buf[4096];
        while (out && fgets(buf, sizeof(buf), out)) {
            std::string line(buf);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (fAnywhere ? line.find(text) != std::string::npos : line.rfind(text, 0) == 0) return line;
        }
        return std::string();
    }

    // A command line on the node's standard input.
    void Send(const std::string& line)
    {
        const std::string text = line + "\n";
        const ssize_t nWritten = write(stdinFd, text.data(), text.size());
        (void)nWritten; // a node that ended shows in its output
    }

    static std::string Program()
    {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        if (n <= 0) return "testnode";
        exe[n] = 0;
        return (boost::filesystem::path(exe).parent_path().parent_path() / "test" / "testnode").string();
    }

private:
    pid_t pid = -1;
    int stdinFd = -1;
    FILE* out = nullptr;
};

// False (the benchmark skipped) when the test node program is not built.
bool HaveTestNode(benchmark::State& state)
{
    if (access(TestNode::Program().c_str(), X_OK) == 0) return true;
    state.SkipWithError("test node program not built");
    return false;
}

int FreePort()
{
    static int port = 30000 + getpid() % 20000;
    return port++;
}

// Node A with the 20,000 blocks, its tip and a copy of its block file.
struct Source {
    std::unique_ptr<TestNode> node;
    int port = 0;
    std::string tip;
    std::string blockFile;
    ~Source()
    {
        if (!blockFile.empty()) boost::filesystem::remove(blockFile);
    }
};

Source& GetSource()
{
    static Source source;
    if (source.node) return source;
    source.port = FreePort();
    source.node.reset(new TestNode("-port=" + std::to_string(source.port) + " -mine=" + std::to_string(SYNC_BLOCKS)));
    const std::string datadir = source.node->WaitLine("datadir ").substr(8);
    const std::string mined = source.node->WaitLine("mined ");
    // "mined <height> <tip> <digest>"
    const size_t a = mined.find(' ', 6);
    source.tip = mined.substr(a + 1, 64);
    source.node->WaitLine("ready ");
    source.blockFile = boost::filesystem::unique_path("/tmp/vestralon_bench_%%%%%%%%.dat").string();
    boost::filesystem::copy_file(datadir + "/regtest/blocks/blk00000.dat", source.blockFile);
    return source;
}

void BM_SyncFromPeer20k(benchmark::State& state)
{
    if (!HaveTestNode(state)) return;
    Source& source = GetSource();
    for (auto _ : state) {
        TestNode b("-port=" + std::to_string(FreePort()) + " -connect=127.0.0.1:" + std::to_string(source.port));
        if (b.WaitLine("new best=" + source.tip, true).empty()) state.SkipWithError("B did not reach A's tip");
    }
    state.SetItemsProcessed(state.iterations() * SYNC_BLOCKS);
}
BENCHMARK(BM_SyncFromPeer20k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_ImportFromFile20k_Reference(benchmark::State& state)
{
    if (!HaveTestNode(state)) return;
    Source& source = GetSource();
    for (auto _ : state) {
        TestNode b("-port=" + std::to_string(FreePort()) + " -loadblock=" + source.blockFile);
        if (b.WaitLine("imported ").find(source.tip) == std::string::npos) state.SkipWithError("import missed the tip");
    }
    state.SetItemsProcessed(state.iterations() * SYNC_BLOCKS);
}
BENCHMARK(BM_ImportFromFile20k_Reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

const int RELAY_TXS = 10000;

// A with a block that splits one coinbase into RELAY_TXS outputs, B and the
// reference node R (blocks only) synced to it; the spends of those outputs
// go to A's pool (and the file) on the first run.
struct RelaySetup {
    std::unique_ptr<TestNode> a, b, r;
    std::string txFile;
    int64_t nSpendMillis = -1;
    ~RelaySetup()
    {
        if (!txFile.empty()) boost::filesystem::remove(txFile);
    }
};

RelaySetup& GetRelaySetup()
{
    static RelaySetup setup;
    if (setup.a) return setup;
    const int port = FreePort();
    const std::string args = " -maxmempool=300";
    setup.a.reset(new TestNode("-port=" + std::to_string(port) + " -mine=30 -whitelist=127.0.0.1" + args));
    setup.a->WaitLine("ready ");
    const std::string connect = " -connect=127.0.0.1:" + std::to_string(port);
    setup.b.reset(new TestNode("-port=" + std::to_string(FreePort()) + connect + args));
    setup.r.reset(new TestNode("-port=" + std::to_string(FreePort()) + connect + args + " -blocksonly"));
    setup.a->Send("fanout " + std::to_string(RELAY_TXS));
    setup.a->WaitLine("fanout ");
    setup.b->WaitLine("height=31 ", true);
    setup.r->WaitLine("height=31 ", true);
    setup.txFile = boost::filesystem::unique_path("/tmp/vestralon_bench_%%%%%%%%.txt").string();
    return setup;
}

void BM_RelayTransactions10k(benchmark::State& state)
{
    if (!HaveTestNode(state)) return;
    RelaySetup& setup = GetRelaySetup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        setup.a->Send("spendfanout " + setup.txFile);
        setup.a->WaitLine("spent ");
        // Poll B's pool until it holds every transaction.
        for (;;) {
            setup.b->Send("poolsize");
            const std::string line = setup.b->WaitLine("pool ");
            if (line.empty()) {
                state.SkipWithError("B ended");
                break;
            }
            if (std::atoi(line.c_str() + 5) >= RELAY_TXS) break;
            usleep(20000);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * RELAY_TXS);
}
BENCHMARK(BM_RelayTransactions10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AcceptTransactions10k_Reference(benchmark::State& state)
{
    if (!HaveTestNode(state)) return;
    RelaySetup& setup = GetRelaySetup();
    if (!boost::filesystem::exists(setup.txFile)) {
        state.SkipWithError("run BM_RelayTransactions10k first (it writes the transactions)");
        return;
    }
    for (auto _ : state) {
        setup.r->Send("accept " + setup.txFile);
        // "accepted <count> <milliseconds>": R's own pool acceptance time.
        const std::string line = setup.r->WaitLine("accepted ");
        const size_t space = line.find(' ', 9);
        if (std::atoi(line.c_str() + 9) != RELAY_TXS || space == std::string::npos) state.SkipWithError(line.c_str());
        state.SetIterationTime(std::atof(line.c_str() + space + 1) / 1000.0);
    }
    state.SetItemsProcessed(state.iterations() * RELAY_TXS);
}
BENCHMARK(BM_AcceptTransactions10k_Reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
