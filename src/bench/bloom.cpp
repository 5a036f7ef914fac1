// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Bloom filter insert and lookup of 32-byte keys (transaction ids), each
// followed by the raw MurmurHash3 work it cannot avoid: one hash of the key
// per hash function. A peer's filter here has 10 functions (about 1% false
// positives); the rolling filter is the per-peer inventory filter (50,000
// entries at one in a million, 20 functions). The gap between a benchmark and
// its reference is the filter's own overhead.

#include <common/bloom.h>
#include <util/hash.h>
#include <util/random.h>
#include <util/streams.h>
#include <util/uint256.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<uint256> Keys(size_t n)
{
    FastRandomContext rng(true);
    std::vector<uint256> keys(n);
    for (auto& k : keys) {
        for (int i = 0; i < 32; i++) k.begin()[i] = rng.NextRand32() & 0xFF;
    }
    return keys;
}

CBloomFilter PeerFilter(unsigned int nHashFuncs)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << std::vector<unsigned char>(MAX_BLOOM_FILTER_SIZE) << uint32_t(nHashFuncs) << uint32_t(12345) << uint8_t(0);
    CBloomFilter f;
    ss >> f;
    f.UpdateEmptyFull();
    return f;
}

void RawMurmur(benchmark::State& state, unsigned int nHashFuncs)
{
    const auto keys = Keys(1024);
    size_t i = 0;
    uint32_t acc = 0;
    for (auto _ : state) {
        const uint256& k = keys[i++ & 1023];
        const std::vector<unsigned char> v(k.begin(), k.end());
        for (unsigned int n = 0; n < nHashFuncs; n++) acc += MurmurHash3(n * 0xFBA4C795 + 12345, v);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations());
}

// Inserts a new key per iteration.
template <typename Filter>
void InsertKeys(benchmark::State& state, Filter f)
{
    const auto keys = Keys(1024);
    size_t i = 0;
    for (auto _ : state) f.insert(keys[i++ & 1023]);
    state.SetItemsProcessed(state.iterations());
}

// Looks up keys of which every other one was inserted.
template <typename Filter>
void ContainsKeys(benchmark::State& state, Filter f)
{
    const auto keys = Keys(1024);
    for (size_t i = 0; i < keys.size(); i += 2) f.insert(keys[i]);
    size_t i = 0;
    for (auto _ : state) {
        bool r = f.contains(keys[i++ & 1023]);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

static void BM_BloomFilter_Insert(benchmark::State& state) { InsertKeys(state, PeerFilter(10)); }
static void BM_BloomFilter_Contains(benchmark::State& state) { ContainsKeys(state, PeerFilter(10)); }
static void BM_BloomFilter_RefMurmurHash3x10(benchmark::State& state) { RawMurmur(state, 10); }

static void BM_RollingBloomFilter_Insert(benchmark::State& state) { InsertKeys(state, CRollingBloomFilter(50000, 0.000001)); }
static void BM_RollingBloomFilter_Contains(benchmark::State& state) { ContainsKeys(state, CRollingBloomFilter(50000, 0.000001)); }
static void BM_RollingBloomFilter_RefMurmurHash3x20(benchmark::State& state) { RawMurmur(state, 20); }

BENCHMARK(BM_BloomFilter_Insert);
BENCHMARK(BM_BloomFilter_Contains);
BENCHMARK(BM_BloomFilter_RefMurmurHash3x10);
BENCHMARK(BM_RollingBloomFilter_Insert);
BENCHMARK(BM_RollingBloomFilter_Contains);
BENCHMARK(BM_RollingBloomFilter_RefMurmurHash3x20);
