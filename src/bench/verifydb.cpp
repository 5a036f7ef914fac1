// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start-up verification of the last 24 blocks of a regtest chain of 100
// blocks with 20 signed transactions each: level 3 (disconnecting from a
// scratch view) and level 4 (connecting again), each followed by its
// reference, level 2 (reading the blocks and undo records and checking the
// blocks), so the difference is the work on the coins.

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/validation.h>
#include <script/sigcache.h>
#include <test/helpers/chainbuilder.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct EccStarted {
    EccStarted()
    {
        BenchECCStart();
        InitSignatureCache();
    }
};

struct ChainFixture {
    EccStarted ecc;
    ChainBuilder chain;

    ChainFixture() : chain(false)
    {
        const int nBlocks = 100;
        const int nPerBlock = 20;
        chain.MineEmpty(COINBASE_MATURITY + 1);
        const CAmount value = chain.OutputFor(chain.CoinbaseOutpoint(1)).nValue;
        const int nOutputs = nBlocks * nPerBlock;
        const CMutableTransaction root = chain.Spend(
            {chain.CoinbaseOutpoint(1)}, std::vector<CTxOut>(nOutputs, CTxOut(value / (nOutputs + 1), chain.Script())));
        chain.Mine({root});
        for (int b = 0; chain.Tip()->nHeight < nBlocks; ++b) {
            std::vector<CMutableTransaction> txs;
            for (int t = 0; t < nPerBlock; ++t) {
                const COutPoint prevout(root.GetHash(), uint32_t(b * nPerBlock + t));
                txs.push_back(chain.Spend({prevout}, {CTxOut(chain.OutputFor(prevout).nValue - 10000, chain.Script())}));
            }
            chain.Mine(txs);
        }
    }
};

void RunVerify(benchmark::State& state, int level)
{
    ChainFixture fixture;
    for (auto _ : state) {
        CVerifyDB verify;
        if (!verify.VerifyDB(Params(), pcoinsTip, level, DEFAULT_CHECKBLOCKS)) state.SkipWithError("VerifyDB failed");
    }
}

void BM_VerifyDBLevel3(benchmark::State& state) { RunVerify(state, 3); }
void BM_VerifyDBLevel3_Level2Reference(benchmark::State& state) { RunVerify(state, 2); }
void BM_VerifyDBLevel4(benchmark::State& state) { RunVerify(state, 4); }
void BM_VerifyDBLevel4_Level2Reference(benchmark::State& state) { RunVerify(state, 2); }

} // namespace

BENCHMARK(BM_VerifyDBLevel3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyDBLevel3_Level2Reference)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyDBLevel4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VerifyDBLevel4_Level2Reference)->Unit(benchmark::kMillisecond)->Iterations(3);
