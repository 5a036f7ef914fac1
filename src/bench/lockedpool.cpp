// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/lockedpool.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

// Churn with N live 32-byte chunks: each iteration frees a random live chunk
// and allocates a new one in its place, as key and passphrase buffers come
// and go. Figures are per free+alloc pair.
static void BM_LockedPool_AllocFree(benchmark::State& state)
{
    const size_t live = state.range(0);
    LockedPool pool(std::make_unique<PosixLockedPageAllocator>());
    std::vector<void*> chunks;
    for (size_t i = 0; i < live; ++i) chunks.push_back(pool.alloc(32));
    std::mt19937 rng(1);
    for (auto _ : state) {
        size_t k = rng() % live;
        pool.free(chunks[k]);
        chunks[k] = pool.alloc(32);
        benchmark::DoNotOptimize(chunks[k]);
    }
    for (void* p : chunks) pool.free(p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockedPool_AllocFree)->Arg(100)->Arg(1000)->Arg(10000);

static void BM_LockedPool_AllocFree_Malloc(benchmark::State& state)
{
    const size_t live = state.range(0);
    std::vector<void*> chunks;
    for (size_t i = 0; i < live; ++i) chunks.push_back(std::malloc(32));
    std::mt19937 rng(1);
    for (auto _ : state) {
        size_t k = rng() % live;
        std::free(chunks[k]);
        chunks[k] = std::malloc(32);
        benchmark::DoNotOptimize(chunks[k]);
    }
    for (void* p : chunks) std::free(p);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LockedPool_AllocFree_Malloc)->Arg(100)->Arg(1000)->Arg(10000);

// First fit at its worst: N free 16-byte holes, each too small, lie below
// the only chunk that fits a 32-byte request, so every allocation walks all
// of them. Shows the linear growth with the number of free chunks.
static void BM_Arena_FirstFitWorstCase(benchmark::State& state)
{
    const size_t holes = state.range(0);
    const size_t size = 32 + holes * 48;
    std::unique_ptr<char, decltype(&std::free)> mem(static_cast<char*>(std::aligned_alloc(16, size)), &std::free);
    Arena arena(mem.get(), size, 16);
    void* top = arena.alloc(32); // cut from the top: the highest address
    std::vector<void*> small;
    for (size_t i = 0; i < holes; ++i) {
        arena.alloc(32);
        small.push_back(arena.alloc(16));
    }
    arena.free(top);
    for (void* p : small) arena.free(p);
    for (auto _ : state) {
        void* p = arena.alloc(32);
        benchmark::DoNotOptimize(p);
        arena.free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Arena_FirstFitWorstCase)->Arg(100)->Arg(1000)->Arg(10000);
