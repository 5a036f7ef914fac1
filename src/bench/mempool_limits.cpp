// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The pool's size limit and its consistency check. TrimToSize evicting 10^4
// packages (each round takes the first entry of the eviction index and
// removes its package), against the plain removal of the same packages;
// and check() against the pool size (10^3, 10^4 entries), which is
// expensive by design and off in a running node, against the ancestor
// searches it is built on.

#include <node/coins.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

COutPoint FundingOutpoint(uint64_t n)
{
    uint256 h;
    for (int i = 0; i < 8; i++) h.begin()[i] = (unsigned char)(n >> (8 * i));
    h.begin()[31] = 0xd1;
    return COutPoint(h, 0);
}

CTxMemPoolEntry Entry(const COutPoint& in, CAmount fee)
{
    CMutableTransaction tx;
    tx.vin.emplace_back(in, CScript() << std::vector<unsigned char>(72, 1));
    tx.vout.emplace_back(100000, CScript() << OP_TRUE);
    return CTxMemPoolEntry(MakeSharedTransaction(tx), fee, 0, 0.0, 1, 0, false, 4, LockPoints());
}

// nPackages packages of one to three chained entries; returns the roots.
std::vector<SharedTransaction> FillPackages(CTxMemPool& pool, size_t nPackages)
{
    std::vector<SharedTransaction> roots;
    for (uint64_t k = 0; k < nPackages; k++) {
        COutPoint prev = FundingOutpoint(k);
        for (uint64_t depth = 0; depth <= k % 3; depth++) {
            const CTxMemPoolEntry e = Entry(prev, CAmount(1000 + (k * 7919 + depth * 31) % 90000));
            pool.addUnchecked(e.GetTx().GetHash(), e);
            if (depth == 0) roots.push_back(e.GetTxRef());
            prev = COutPoint(e.GetTx().GetHash(), 0);
        }
    }
    return roots;
}

void MempoolTrimToSize(benchmark::State& state)
{
    const size_t nPackages = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        CTxMemPool pool(CFeeRate(1000));
        FillPackages(pool, nPackages);
        state.ResumeTiming();
        pool.TrimToSize(0);
        state.PauseTiming();
        if (pool.size() != 0) abort();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nPackages));
}
BENCHMARK(MempoolTrimToSize)->Unit(benchmark::kMillisecond);

// Reference: the same packages removed root by root, without the eviction
// order and the rolling fee.
void MempoolRemovePackagesReference(benchmark::State& state)
{
    const size_t nPackages = 10000;
    for (auto _ : state) {
        state.PauseTiming();
        CTxMemPool pool(CFeeRate(1000));
        const std::vector<SharedTransaction> roots = FillPackages(pool, nPackages);
        state.ResumeTiming();
        for (const SharedTransaction& tx : roots) pool.removeRecursive(*tx, MemPoolRemovalReason::REMOVAL_SIZE_LIMIT);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(nPackages));
}
BENCHMARK(MempoolRemovePackagesReference)->Unit(benchmark::kMillisecond);

// The coins every package root spends, for check(), at a block the index
// knows (the check reads the spend height from it).
struct CheckedPool {
    CTxMemPool pool{CFeeRate(1000)};
    CCoinsView empty;
    CCoinsViewCache coins{&empty};
    uint256 tipHash;
    CBlockIndex tip;

    explicit CheckedPool(size_t nEntries)
    {
        tipHash.begin()[0] = 0x7a;
        tip.pBlockHash = &tipHash;
        tip.nHeight = 100;
        {
            LOCK(cs_main);
            mapBlockIndex[tipHash] = &tip;
        }
        coins.SetBestBlock(tipHash);
        FillPackages(pool, nEntries / 2);
        LOCK(pool.cs);
        for (const auto& e : pool.mapTx) {
            const COutPoint& in = e.GetTx().vin[0].prevout;
            if (pool.exists(in.hash)) continue;
            CMutableTransaction funding;
            funding.vout.emplace_back(200000, CScript() << OP_TRUE);
            CCoinsModifier m = coins.ModifyCoins(in.hash);
            *m = CCoins(CTransaction(funding), 1);
        }
        pool.SetCheckRate(1.0);
    }
    ~CheckedPool()
    {
        LOCK(cs_main);
        mapBlockIndex.erase(tipHash);
    }
};

void MempoolCheck(benchmark::State& state)
{
    CheckedPool p(size_t(state.range(0)));
    LOCK(cs_main);
    for (auto _ : state) p.pool.check(&p.coins);
    state.SetItemsProcessed(state.iterations() * int64_t(p.pool.size()));
}
BENCHMARK(MempoolCheck)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Reference: the ancestor search of every entry, the part of check() that
// grows with the ancestor sets.
void MempoolAncestorSearchesReference(benchmark::State& state)
{
    CheckedPool p(size_t(state.range(0)));
    for (auto _ : state) {
        LOCK(p.pool.cs);
        for (const auto& e : p.pool.mapTx) {
            CTxMemPool::EntrySet ancestors;
            std::string err;
            p.pool.CalculateMemPoolAncestors(e, ancestors, CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT,
                                             CTxMemPool::NO_LIMIT, CTxMemPool::NO_LIMIT, err);
            benchmark::DoNotOptimize(ancestors);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(p.pool.size()));
}
BENCHMARK(MempoolAncestorSearchesReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
