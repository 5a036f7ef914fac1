// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// CreateNewBlock over pools of 5,000 and 50,000 signed regtest transactions
// (half of them children of the other half, fees spread), followed by its
// reference: TestBlockValidity alone on the template it made. The
// difference is package selection and coinbase assembly, which should grow
// near n log n.

#include <bench/bench_ecc.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/miner.h>
#include <node/tx_verify.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/sigcache.h>
#include <test/helpers/chainbuilder.h>
#include <util/time.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

struct EccStarted {
    EccStarted()
    {
        BenchECCStart();
        InitSignatureCache();
    }
};

// A chain with nTx / 2 mature outputs; each is spent by a parent in the
// pool, whose output is spent by a child in the pool.
struct PoolFixture {
    EccStarted ecc;
    ChainBuilder chain;

    explicit PoolFixture(int nTx)
    {
        {
            LOCK2(cs_main, mempool.cs);
            mempool.clear();
        }
        chain.MineEmpty(COINBASE_MATURITY + 1);
        const int nParents = nTx / 2;
        const std::vector<COutPoint> coins = chain.FundCoins(nParents);
        for (int t = 0; t < nParents; t++) {
            const CAmount in = chain.OutputFor(coins[t]).nValue;
            const CAmount parentFee = 1000 + (t * 7919) % 50000;
            const CAmount childFee = 1000 + (t * 104729) % 200000;
            const CMutableTransaction parent = chain.Spend({coins[t]}, {CTxOut(in - parentFee, chain.Script())});
            const CMutableTransaction child =
                chain.Spend({COutPoint(parent.GetHash(), 0)}, {CTxOut(in - parentFee - childFee, chain.Script())});
            Add(parent, parentFee);
            Add(child, childFee);
        }
    }
    ~PoolFixture()
    {
        LOCK2(cs_main, mempool.cs);
        mempool.clear();
    }

    void Add(const CMutableTransaction& mtx, CAmount fee)
    {
        LOCK2(cs_main, mempool.cs);
        const SharedTransaction tx = MakeSharedTransaction(CMutableTransaction(mtx));
        const int64_t sigops = WITNESS_SCALE_FACTOR * int64_t(GetLegacySigOpCount(*tx));
        CTxMemPoolEntry entry(tx, fee, GetTime(), 0.0, uint32_t(chainActive.Height()), 0, false, sigops,
                              LockPoints());
        mempool.addUnchecked(tx->GetHash(), entry);
    }
};

void BM_CreateNewBlock(benchmark::State& state)
{
    PoolFixture fixture(int(state.range(0)));
    BlockAssembler assembler(Params());
    size_t nTx = 0;
    for (auto _ : state) {
        std::unique_ptr<CBlockTemplate> tmpl = assembler.CreateNewBlock(fixture.chain.Script());
        nTx = tmpl->block.vtx.size();
    }
    state.counters["block_txs"] = double(nTx);
}

void BM_CreateNewBlock_ValidityOnly(benchmark::State& state)
{
    PoolFixture fixture(int(state.range(0)));
    std::unique_ptr<CBlockTemplate> tmpl = BlockAssembler(Params()).CreateNewBlock(fixture.chain.Script());
    for (auto _ : state) {
        LOCK(cs_main);
        CValidationState vstate;
        if (!TestBlockValidity(vstate, Params(), tmpl->block, chainActive.Tip(), false, false))
            state.SkipWithError("template invalid");
    }
    state.counters["block_txs"] = double(tmpl->block.vtx.size());
}

} // namespace

BENCHMARK(BM_CreateNewBlock)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CreateNewBlock_ValidityOnly)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(3);
