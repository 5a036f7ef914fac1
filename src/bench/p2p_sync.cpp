// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain synchronisation. Headers: 100,000 regression-test headers through
// ProcessNewBlockHeaders in batches of 2,000 (as peers deliver them),
// against 100,000 bare scrypt hashes on one core (the proof-of-work check
// dominates). Blocks: a node B (the start-up harness, bench_node.h) syncing
// 20,000 blocks over loopback from a node A, against B importing the same
// blocks from A's block file (-loadblock); both from process start to the
// tip (goal: within 1.25x); and B re-indexing them from a copy of that
// file in its own data directory (-reindex), timed the same way. The
// node's stop is reported beside each (start to exit). Transactions: 10,000
// transactions given to A in one batch of sendrawtransaction until all are
// in B's pool (B whitelisted at A, so that the trickle timer does not pace
// it), against a third node taking the same transactions into its own pool (the
// harness's testacceptmany, timed inside the node).

#include <bench/bench_ecc.h>
#include <bench/bench_node.h>

#include <common/chainparams.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <crypto/scrypt.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <test/helpers/chainbuilder.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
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

// Node A with the 20,000 blocks, its tip and a copy of its block file.
struct Source {
    std::unique_ptr<BenchNode> node;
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
    source.node.reset(new BenchNode(""));
    source.tip = source.node->Mine(SYNC_BLOCKS);
    // Written out in full: the chain state flush also flushes the block file.
    source.node->Call("gettxoutsetinfo");
    source.blockFile = boost::filesystem::unique_path("/tmp/vestralon_bench_%%%%%%%%.dat").string();
    boost::filesystem::copy_file(source.node->DataDir() + "/regtest/blocks/blk00000.dat", source.blockFile);
    return source;
}

// Node B started with the options of the source node A (on a copy of A's
// block file if fCopyBlockFile), timed from its start to the log line of
// A's tip: the iteration time. The stop that follows is timed too
// ("with_stop_s": start to exit), apart, since it is not part of bringing a
// node to the tip and would hide the difference between the ways there.
void RunToTip(benchmark::State& state, const std::function<std::string(const Source&)>& options, bool fCopyBlockFile,
              const char* missed)
{
    if (!HaveHarness(state)) return;
    const Source& source = GetSource();
    double withStop = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<BenchNode> b(new BenchNode(options(source), fCopyBlockFile ? source.blockFile : ""));
        if (b->WaitLine("new best=" + source.tip, true).empty()) state.SkipWithError(missed);
        const auto tip = std::chrono::steady_clock::now();
        b.reset();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(tip - start).count());
        withStop += std::chrono::duration<double>(end - start).count();
    }
    state.counters["with_stop_s"] = withStop / state.iterations();
    state.SetItemsProcessed(state.iterations() * SYNC_BLOCKS);
}

void BM_SyncFromPeer20k(benchmark::State& state)
{
    RunToTip(state, [](const Source& a) { return a.node->ConnectOption(); }, false, "B did not reach A's tip");
}
BENCHMARK(BM_SyncFromPeer20k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_ImportFromFile20k_Reference(benchmark::State& state)
{
    RunToTip(state, [](const Source& a) { return "-loadblock=" + a.blockFile; }, false, "import missed the tip");
}
BENCHMARK(BM_ImportFromFile20k_Reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// -reindex of the same 20,000 blocks lying in the node's own block file.
void BM_Reindex20k(benchmark::State& state)
{
    RunToTip(state, [](const Source&) { return std::string("-reindex"); }, true, "reindex missed the tip");
}
BENCHMARK(BM_Reindex20k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

const int RELAY_TXS = 10000;
// Outputs per fan-out transaction: one of 10,000 outputs would be over the
// standard transaction size, so five of 2,000 each.
const int FANOUT_OUTPUTS = 2000;

// A with a block holding the fan-outs of RELAY_TXS outputs in all, B and
// the reference node R (blocks only) synced to it, and the spends of those
// outputs.
struct RelaySetup {
    std::unique_ptr<BenchNode> a, b, r;
    std::vector<CMutableTransaction> spends;
};

RelaySetup& GetRelaySetup()
{
    static RelaySetup setup;
    if (setup.a) return setup;
    const std::string args = " -maxmempool=300";
    setup.a.reset(new BenchNode("-whitelist=127.0.0.1" + args));
    setup.a->Mine(30);
    setup.b.reset(new BenchNode(setup.a->ConnectOption() + args));
    setup.r.reset(new BenchNode(setup.a->ConnectOption() + args + " -blocksonly"));
    std::vector<CMutableTransaction> fanouts;
    for (int i = 0; i < RELAY_TXS / FANOUT_OUTPUTS; i++) fanouts.push_back(FanOut(setup.a->Coinbase(i + 1), FANOUT_OUTPUTS));
    setup.a->SendAll(fanouts);
    const std::string tip = setup.a->Mine(1);
    setup.b->WaitLine("new best=" + tip, true);
    setup.r->WaitLine("new best=" + tip, true);
    for (const CMutableTransaction& fanout : fanouts) {
        for (CMutableTransaction& spend : SpendAll(fanout)) setup.spends.push_back(std::move(spend));
    }
    return setup;
}

void BM_RelayTransactions10k(benchmark::State& state)
{
    if (!HaveHarness(state)) return;
    RelaySetup& setup = GetRelaySetup();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (setup.a->SendAll(setup.spends) != RELAY_TXS) state.SkipWithError("A refused spends");
        // Poll B's pool until it holds every transaction (ten minutes at
        // most).
        const auto deadline = start + std::chrono::minutes(10);
        while (setup.b->PoolSize() < RELAY_TXS) {
            if (std::chrono::steady_clock::now() > deadline) {
                state.SkipWithError("B's pool did not fill");
                break;
            }
            usleep(20000);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * RELAY_TXS);
}
BENCHMARK(BM_RelayTransactions10k)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_AcceptTransactions10k_Reference(benchmark::State& state)
{
    if (!HaveHarness(state)) return;
    RelaySetup& setup = GetRelaySetup();
    UniValue hex(UniValue::VARR);
    for (const CMutableTransaction& tx : setup.spends) hex.push_back(EncodeHexTx(CTransaction(tx)));
    UniValue params(UniValue::VARR);
    params.push_back(hex);
    for (auto _ : state) {
        // R's own pool acceptance time, from the harness's test command.
        try {
            const UniValue result = setup.r->Call("testacceptmany", params);
            if (result["accepted"].get_int() != RELAY_TXS) state.SkipWithError(result.write().c_str());
            state.SetIterationTime(result["microseconds"].get_int64() / 1e6);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * RELAY_TXS);
}
BENCHMARK(BM_AcceptTransactions10k_Reference)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

} // namespace
