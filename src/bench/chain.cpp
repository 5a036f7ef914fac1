// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block index and the active chain on long chains. GetAncestor through
// the skip pointers should cost O(log n) steps against the linear walk of the
// parent pointers; SetTip across a reorganisation of k blocks should cost
// O(k) against rebuilding the whole vector; the first version-bits query
// walks back over every window once, later ones are one cache lookup.

#include <common/chainparams.h>
#include <node/chain.h>
#include <node/versionbits.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// Entries owned by the benchmark, linked as header acceptance links them.
struct BenchChain {
    std::deque<CBlockIndex> entries;
    std::deque<uint256> hashes;

    CBlockIndex* Add(CBlockIndex* prev, uint32_t nTime, int32_t nVersion = 0x20000000)
    {
        entries.emplace_back();
        CBlockIndex* p = &entries.back();
        hashes.emplace_back();
        const uint64_t n = hashes.size();
        std::memcpy(hashes.back().begin(), &n, sizeof(n));
        p->pBlockHash = &hashes.back();
        p->nTime = nTime;
        p->nVersion = nVersion;
        p->nBits = 0x207fffff;
        p->pprev = prev;
        p->nHeight = prev ? prev->nHeight + 1 : 0;
        p->BuildSkip();
        return p;
    }

    std::vector<CBlockIndex*> Line(CBlockIndex* from, int count, uint32_t t0)
    {
        std::vector<CBlockIndex*> v;
        for (int i = 0; i < count; i++) v.push_back(from = Add(from, t0 + 60 * uint32_t(v.size())));
        return v;
    }
};

BenchChain& Million()
{
    static BenchChain* chain = [] {
        BenchChain* c = new BenchChain();
        c->Line(nullptr, 1000000, 1500000000);
        return c;
    }();
    return *chain;
}

} // namespace

static void BM_GetAncestor_1M(benchmark::State& state)
{
    CBlockIndex* tip = &Million().entries.back();
    std::mt19937 rng(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tip->GetAncestor(int(rng() % 1000000)));
    }
}

// Reference: the same lookups by following pprev.
static void BM_GetAncestor_1M_ParentWalk(benchmark::State& state)
{
    CBlockIndex* tip = &Million().entries.back();
    std::mt19937 rng(1);
    for (auto _ : state) {
        const int h = int(rng() % 1000000);
        const CBlockIndex* p = tip;
        while (p->nHeight > h) p = p->pprev;
        benchmark::DoNotOptimize(p);
    }
}

// A 100,000-block chain with two branches of k blocks above a common fork.
static void BM_SetTip_Reorg(benchmark::State& state)
{
    const int k = int(state.range(0));
    BenchChain c;
    std::vector<CBlockIndex*> base = c.Line(nullptr, 100000, 1500000000);
    CBlockIndex* a = c.Line(base.back(), k, 1600000000).back();
    CBlockIndex* b = c.Line(base.back(), k, 1700000000).back();
    CChain chain;
    chain.SetTip(a);
    for (auto _ : state) {
        chain.SetTip(b);
        chain.SetTip(a);
    }
    state.SetItemsProcessed(state.iterations() * 2 * k);
    state.SetComplexityN(k);
}

// Reference: setting the same tips on an empty chain, which rewrites every
// slot.
static void BM_SetTip_Reorg_FullRebuild(benchmark::State& state)
{
    const int k = int(state.range(0));
    BenchChain c;
    std::vector<CBlockIndex*> base = c.Line(nullptr, 100000, 1500000000);
    CBlockIndex* a = c.Line(base.back(), k, 1600000000).back();
    CBlockIndex* b = c.Line(base.back(), k, 1700000000).back();
    for (auto _ : state) {
        CChain chain;
        chain.SetTip(b);
        chain.SetTip(nullptr);
        chain.SetTip(a);
        benchmark::DoNotOptimize(chain.Tip());
    }
    state.SetItemsProcessed(state.iterations() * 2 * k);
}

// A 100,000-block chain under regtest windows whose test deployment is
// started from the beginning and never times out, so that every window is
// counted.
namespace {
struct StartedChain {
    BenchChain chain;
    Consensus::Params params;
    const CBlockIndex* tip;
    StartedChain() : params(Params(CBaseChainParams::REGTEST).GetConsensus())
    {
        chain.Line(nullptr, 100000, 1500000000);
        params.vDeployments[Consensus::DEPLOYMENT_CSV].nStartTime = 0;
        params.vDeployments[Consensus::DEPLOYMENT_CSV].nTimeout = std::numeric_limits<int64_t>::max();
        tip = &chain.entries.back();
    }
};

StartedChain& Started()
{
    static StartedChain* s = new StartedChain();
    return *s;
}
} // namespace

// The state of the block after the tip on an empty cache: the first query
// walks back over and counts every window.
static void BM_VersionBits_FirstQuery(benchmark::State& state)
{
    StartedChain& s = Started();
    for (auto _ : state) {
        VersionBitsCache cache;
        benchmark::DoNotOptimize(VersionBitsState(s.tip, s.params, Consensus::DEPLOYMENT_CSV, cache));
    }
}

static void BM_VersionBits_CachedQuery(benchmark::State& state)
{
    StartedChain& s = Started();
    VersionBitsCache cache;
    VersionBitsState(s.tip, s.params, Consensus::DEPLOYMENT_CSV, cache);
    for (auto _ : state) {
        benchmark::DoNotOptimize(VersionBitsState(s.tip, s.params, Consensus::DEPLOYMENT_CSV, cache));
    }
}

// Reference for the cached query: one lookup in a map of the same size.
static void BM_VersionBits_CachedQuery_MapLookup(benchmark::State& state)
{
    std::map<const void*, int> m;
    std::vector<int> keys(100000 / 144 + 1);
    for (size_t i = 0; i < keys.size(); i++) m[&keys[i]] = int(i);
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.find(&keys[keys.size() / 2]));
    }
}

BENCHMARK(BM_GetAncestor_1M);
BENCHMARK(BM_GetAncestor_1M_ParentWalk);
BENCHMARK(BM_SetTip_Reorg)->RangeMultiplier(10)->Range(10, 10000)->Complexity(benchmark::oN);
BENCHMARK(BM_SetTip_Reorg_FullRebuild)->RangeMultiplier(10)->Range(10, 10000);
BENCHMARK(BM_VersionBits_FirstQuery);
BENCHMARK(BM_VersionBits_CachedQuery);
BENCHMARK(BM_VersionBits_CachedQuery_MapLookup);
