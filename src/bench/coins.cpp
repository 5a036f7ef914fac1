// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The coins cache at 10^4, 10^5 and 10^6 entries: lookups that hit and miss,
// and modify+spend, each followed by the same work on a std::unordered_map
// with the same salted hasher. Then a batch-write of 10^6 dirty entries into
// a parent cache (reference: moving them into a plain map), and the cache's
// memory estimate against what the heap really gave out at 10^6 entries
// (counters "estimate", "heap" and "ratio").

#include <bench/bench_coins.h>

#include <compat/memory.h>
#include <node/coins.h>
#include <util/random.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

void Fill(CCoinsViewCache& cache, size_t n)
{
    for (size_t i = 0; i < n; i++) *cache.ModifyNewCoins(BenchTxid(i), false) = BenchCoinsRecord(i);
}

typedef std::unordered_map<uint256, CCoins, SaltedTxidHasher> PlainMap;

void Fill(PlainMap& map, size_t n)
{
    for (size_t i = 0; i < n; i++) map.emplace(BenchTxid(i), BenchCoinsRecord(i));
}

// Random lookups (hits among the n ids, misses beyond them) through find.
template <typename Find>
void Lookups(benchmark::State& state, size_t n, bool hit, Find find)
{
    FastRandomContext rng(true);
    for (auto _ : state) benchmark::DoNotOptimize(find(BenchTxid(rng.NextRand32() % n + (hit ? 0 : n))));
    state.SetItemsProcessed(state.iterations());
}

void LookupCache(benchmark::State& state, bool hit)
{
    const size_t n = size_t(state.range(0));
    CCoinsView empty;
    CCoinsViewCache cache(&empty);
    Fill(cache, n);
    Lookups(state, n, hit, [&](const uint256& id) { return cache.AccessCoins(id); });
}

void LookupMap(benchmark::State& state, bool hit)
{
    const size_t n = size_t(state.range(0));
    PlainMap map;
    Fill(map, n);
    Lookups(state, n, hit, [&](const uint256& id) {
        auto it = map.find(id);
        return it == map.end() ? nullptr : &it->second;
    });
}

void BM_CoinsCacheLookupHit(benchmark::State& state) { LookupCache(state, true); }
void BM_CoinsCacheLookupHit_UnorderedMap(benchmark::State& state) { LookupMap(state, true); }
void BM_CoinsCacheLookupMiss(benchmark::State& state) { LookupCache(state, false); }
void BM_CoinsCacheLookupMiss_UnorderedMap(benchmark::State& state) { LookupMap(state, false); }

// Spend output 0 of a random record and give it back, so the entry keeps
// its size; modify(id, change) applies change to the record of id.
template <typename Modify>
void ModifySpend(benchmark::State& state, size_t n, Modify modify)
{
    FastRandomContext rng(true);
    for (auto _ : state) {
        modify(BenchTxid(rng.NextRand32() % n), [](CCoins& c) {
            const CTxOut out = c.vout[0];
            c.Spend(0);
            c.vout[0] = out;
        });
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CoinsCacheModifySpend(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    CCoinsView empty;
    CCoinsViewCache cache(&empty);
    Fill(cache, n);
    ModifySpend(state, n, [&](const uint256& id, void (*change)(CCoins&)) {
        CCoinsModifier m = cache.ModifyCoins(id);
        change(*m);
    });
}

void BM_CoinsCacheModifySpend_UnorderedMap(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    PlainMap map;
    Fill(map, n);
    ModifySpend(state, n, [&](const uint256& id, void (*change)(CCoins&)) { change(map.find(id)->second); });
}

const size_t BATCH = 1000000;

void BM_CoinsCacheBatchWrite(benchmark::State& state)
{
    CCoinsView empty;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CCoinsViewCache> parent(new CCoinsViewCache(&empty));
        std::unique_ptr<CCoinsViewCache> child(new CCoinsViewCache(parent.get()));
        Fill(*child, BATCH);
        state.ResumeTiming();
        benchmark::DoNotOptimize(child->Flush());
        state.PauseTiming();
        child.reset();
        parent.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(BATCH));
}

void BM_CoinsCacheBatchWrite_UnorderedMap(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PlainMap child, parent;
        Fill(child, BATCH);
        state.ResumeTiming();
        for (auto& e : child) parent[e.first].swap(e.second);
        child.clear();
        state.PauseTiming();
        parent.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(BATCH));
}

// Not a speed figure: the estimate the flush policy relies on, beside the
// heap bytes the same cache took.
void BM_CoinsCacheMemoryEstimate(benchmark::State& state)
{
    for (auto _ : state) {
        CCoinsView empty;
        const size_t before = GetHeapBytesInUse();
        std::unique_ptr<CCoinsViewCache> cache(new CCoinsViewCache(&empty));
        Fill(*cache, BATCH);
        const size_t heap = GetHeapBytesInUse() - before;
        const size_t estimate = cache->DynamicMemoryUsage();
        state.counters["estimate"] = double(estimate);
        state.counters["heap"] = double(heap);
        state.counters["ratio"] = double(estimate) / double(heap);
    }
}

} // namespace

BENCHMARK(BM_CoinsCacheLookupHit)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_CoinsCacheLookupHit_UnorderedMap)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_CoinsCacheLookupMiss)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_CoinsCacheLookupMiss_UnorderedMap)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_CoinsCacheModifySpend)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_CoinsCacheModifySpend_UnorderedMap)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_CoinsCacheBatchWrite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoinsCacheBatchWrite_UnorderedMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CoinsCacheMemoryEstimate)->Unit(benchmark::kMillisecond)->Iterations(1);
