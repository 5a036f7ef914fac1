// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain synchronisation. Headers: 100,000 regression-test headers through
// ProcessNewBlockHeaders in batches of 2,000 (as peers deliver them),
// against 100,000 bare scrypt hashes on one core (the proof-of-work check
// dominates). Blocks: a test node B syncing 20,000 blocks over loopback
// from a test node A, against B importing the same blocks from A's block
// file; both from process start to the tip (goal: within 1.25x).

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
    if (access(TestNode::Program().c_str(), X_OK) != 0) {
        state.SkipWithError("test node program not built");
        return;
    }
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
    if (access(TestNode::Program().c_str(), X_OK) != 0) {
        state.SkipWithError("test node program not built");
        return;
    }
    Source& source = GetSource();
    for (auto _ : state) {
        TestNode b("-port=" + std::to_string(FreePort()) + " -loadblock=" + source.blockFile);
        if (b.WaitLine("imported ").find(source.tip) == std::string::npos) state.SkipWithError("import missed the tip");
    }
    state.SetItemsProcessed(state.iterations() * SYNC_BLOCKS);
}
BENCHMARK(BM_ImportFromFile20k_Reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
