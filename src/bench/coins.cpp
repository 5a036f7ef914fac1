// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The coins cache at 10^4, 10^5 and 10^6 entries: lookups that hit and miss,
// and modify+spend, each followed by the same work on a std::unordered_map
// with the same salted hasher. Then a batch-write of 10^6 dirty entries into
// a parent cache (reference: moving them into a plain map), and the cache's
// memory estimate against what the heap really gave out at 10^6 entries
// (counters "estimate", "heap" and "ratio").

#include <coins.h>
#include <compat/memory.h>
#include <random.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

uint256 BenchId(uint64_t n)
{
    uint256 h;
    const uint64_t a = n * 0x9E3779B97F4A7C15ULL, b = (n + 1) * 0xC2B2AE3D27D4EB4FULL;
    std::memcpy(h.begin(), &a, 8);
    std::memcpy(h.begin() + 8, &b, 8);
    std::memcpy(h.begin() + 16, &n, 8);
    return h;
}

CCoins BenchCoins(uint64_t n)
{
    CCoins c;
    c.nHeight = int(n % 500000);
    c.nVersion = 1;
    c.vout.resize(2);
    CScript s;
    s << OP_DUP << OP_HASH160 << std::vector<unsigned char>(20, (unsigned char)n) << OP_EQUALVERIFY << OP_CHECKSIG;
    c.vout[0] = CTxOut(CAmount(n), s);
    c.vout[1] = CTxOut(CAmount(n + 1), s);
    return c;
}

void Fill(CCoinsViewCache& cache, size_t n)
{
    for (size_t i = 0; i < n; i++) *cache.ModifyNewCoins(BenchId(i), false) = BenchCoins(i);
}

typedef std::unordered_map<uint256, CCoins, SaltedTxidHasher> PlainMap;

void Fill(PlainMap& map, size_t n)
{
    for (size_t i = 0; i < n; i++) map.emplace(BenchId(i), BenchCoins(i));
}

void LookupCache(benchmark::State& state, bool hit)
{
    const size_t n = size_t(state.range(0));
    CCoinsView empty;
    CCoinsViewCache cache(&empty);
    Fill(cache, n);
    FastRandomContext rng(true);
    for (auto _ : state) {
        const uint64_t i = rng.NextRand32() % n + (hit ? 0 : n);
        benchmark::DoNotOptimize(cache.AccessCoins(BenchId(i)));
    }
    state.SetItemsProcessed(state.iterations());
}

void LookupMap(benchmark::State& state, bool hit)
{
    const size_t n = size_t(state.range(0));
    PlainMap map;
    Fill(map, n);
    FastRandomContext rng(true);
    for (auto _ : state) {
        const uint64_t i = rng.NextRand32() % n + (hit ? 0 : n);
        auto it = map.find(BenchId(i));
        benchmark::DoNotOptimize(it == map.end() ? nullptr : &it->second);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CoinsCacheLookupHit(benchmark::State& state) { LookupCache(state, true); }
void BM_CoinsCacheLookupHit_UnorderedMap(benchmark::State& state) { LookupMap(state, true); }
void BM_CoinsCacheLookupMiss(benchmark::State& state) { LookupCache(state, false); }
void BM_CoinsCacheLookupMiss_UnorderedMap(benchmark::State& state) { LookupMap(state, false); }

// Spend output 0 and give it back, so the entry keeps its size.
void BM_CoinsCacheModifySpend(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    CCoinsView empty;
    CCoinsViewCache cache(&empty);
    Fill(cache, n);
    FastRandomContext rng(true);
    for (auto _ : state) {
        const uint64_t i = rng.NextRand32() % n;
        CCoinsModifier m = cache.ModifyCoins(BenchId(i));
        const CTxOut out = m->vout[0];
        m->Spend(0);
        m->vout[0] = out;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CoinsCacheModifySpend_UnorderedMap(benchmark::State& state)
{
    const size_t n = size_t(state.range(0));
    PlainMap map;
    Fill(map, n);
    FastRandomContext rng(true);
    for (auto _ : state) {
        const uint64_t i = rng.NextRand32() % n;
        CCoins& c = map.find(BenchId(i))->second;
        const CTxOut out = c.vout[0];
        c.Spend(0);
        c.vout[0] = out;
    }
    state.SetItemsProcessed(state.iterations());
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
