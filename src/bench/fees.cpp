// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The fee estimator: processing a block that confirms 3,000 tracked
// entries, against only untracking them (the bookkeeping without the
// statistics); and estimateSmartFee over all 25 targets on well-filled
// statistics, against estimateFee over the same targets (no pool minimum).

#include <node/policy/fees.h>
#include <node/txmempool.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times a fee estimator on transactions whose inputs and fees are computed, not random, so that
// runs repeat. Two benchmarks hand batches straight to an estimator with the clock paused, then
// time either the block that confirms them or their removal one by one. The other two go through a
// memory pool: its history is replayed block by block before the timed loop, which then only asks
// for estimates. On both paths a batch is tracked before the block that confirms it is processed.
std::vector<CTxMemPoolEntry> Entries(size_t n, uint32_t height, uint64_t tag)
{
    std::vector<CTxMemPoolEntry> out;
    out.reserve(n);
    for (uint64_t i = 0; i < n; i++) {
        CMutableTransaction tx;
        uint256 h;
        // Batches with different tags share no input while n is at most 1000003: with n = 3000,
        // tag 1 covers 1000003 to 1003002 and tag 2 starts at 2000006.
        for (int b = 0; b < 8; b++) h.begin()[b] = (unsigned char)((tag * 1000003 + i) >> (8 * b));
        h.begin()[31] = 0xe2;
        tx.vin.emplace_back(COutPoint(h, 0), CScript() << std::vector<unsigned char>(72, 1));
        tx.vout.emplace_back(100000, CScript() << OP_TRUE);
        // Fees run from 20000 to 619999 and wrap: i = 75 gives 613925, i = 76 gives 21844.
        const CAmount fee = CAmount(20000 + (i * 7919) % 600000);
        out.emplace_back(MakeSharedTransaction(tx), fee, 0, 0.0, height, 0, false, 4, LockPoints());
    }
    return out;
}

// The pointers lead into the caller's vector, which must outlive them and not be resized.
std::vector<const CTxMemPoolEntry*> Pointers(const std::vector<CTxMemPoolEntry>& entries)
{
    std::vector<const CTxMemPoolEntry*> out;
    for (const auto& e : entries) out.push_back(&e);
    return out;
}

void FeeEstimatorProcessBlock(benchmark::State& state)
{
    CBlockPolicyEstimator est{CFeeRate(100000)};
    uint32_t height = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Entering at height - 1 and confirming at height makes each entry wait one block; the
        // height as tag gives every round new transactions.
        std::vector<CTxMemPoolEntry> entries = Entries(3000, height - 1, height);
        for (const auto& e : entries) est.processTransaction(e, true);
        std::vector<const CTxMemPoolEntry*> ptrs = Pointers(entries);
        state.ResumeTiming();
        est.processBlock(height++, ptrs);
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(FeeEstimatorProcessBlock)->Unit(benchmark::kMicrosecond);

void FeeEstimatorUntrackReference(benchmark::State& state)
{
    CBlockPolicyEstimator est{CFeeRate(100000)};
    for (auto _ : state) {
        state.PauseTiming();
        // No block is processed here, so the entry height can stay 0, and the same batch can
        // return once it is untracked.
        std::vector<CTxMemPoolEntry> entries = Entries(3000, 0, 1);
        for (const auto& e : entries) est.processTransaction(e, true);
        state.ResumeTiming();
        for (const auto& e : entries) est.removeTx(e.GetTx().GetHash());
    }
    state.SetItemsProcessed(state.iterations() * 3000);
}
BENCHMARK(FeeEstimatorUntrackReference)->Unit(benchmark::kMicrosecond);

// A pool whose estimator has seen 200 blocks of 300 transactions.
struct EstimatingPool {
    CTxMemPool pool{CFeeRate(100000)};

    EstimatingPool()
    {
        for (uint32_t h = 1; h <= 200; h++) {
            std::vector<CTxMemPoolEntry> entries = Entries(300, h - 1, h);
            // Drawn from this height's batch alone: all 300 entries at even heights, only fees
            // above 300000 at odd ones.
            std::vector<SharedTransaction> block;
            for (size_t i = 0; i < entries.size(); i++) {
                pool.addUnchecked(entries[i].GetTx().GetHash(), entries[i]);
                // The cheaper half waits a block longer.
                if (entries[i].GetBaseFee() > 300000 || h % 2 == 0) block.push_back(entries[i].GetTxRef());
            }
            pool.removeForBlock(block, h);
        }
    }
};

// One estimate for every target 1 to 25 per iteration.
template <typename Estimate>
void AllTargets(benchmark::State& state, Estimate estimate)
{
    // Built outside the timed loop, and from the same computed batches for either estimate
    // function, so both are asked about equal histories.
    EstimatingPool p;
    for (auto _ : state) {
        for (int t = 1; t <= 25; t++) benchmark::DoNotOptimize(estimate(p.pool, t));
    }
    state.SetItemsProcessed(state.iterations() * 25);
}

void FeeEstimateSmartFeeAllTargets(benchmark::State& state)
{
    AllTargets(state, [](const CTxMemPool& pool, int t) { return pool.estimateSmartFee(t); });
}
BENCHMARK(FeeEstimateSmartFeeAllTargets)->Unit(benchmark::kMicrosecond);

void FeeEstimateFeeAllTargetsReference(benchmark::State& state)
{
    AllTargets(state, [](const CTxMemPool& pool, int t) { return pool.estimateFee(t); });
}
BENCHMARK(FeeEstimateFeeAllTargetsReference)->Unit(benchmark::kMicrosecond);

} // namespace
