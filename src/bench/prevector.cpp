// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Copying and destroying scripts: a 25-byte script (pay-to-key-hash) lives
// inline and needs no allocation, a 100-byte one goes to the heap. Each is
// paired with std::vector<unsigned char> of the same bytes as the reference.

#include <script/script.h>

#include <benchmark/benchmark.h>

#include <vector>

template <typename Container>
static void CopyDestroy(benchmark::State& state, size_t size)
{
    const std::vector<unsigned char> bytes(size, 0x76);
    const Container source(bytes.begin(), bytes.end());
    for (auto _ : state) {
        Container copy(source);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

static void BM_CScriptCopyDestroy_25(benchmark::State& state) { CopyDestroy<CScript>(state, 25); }
static void BM_CScriptCopyDestroy_25_StdVector(benchmark::State& state) { CopyDestroy<std::vector<unsigned char>>(state, 25); }
static void BM_CScriptCopyDestroy_100(benchmark::State& state) { CopyDestroy<CScript>(state, 100); }
static void BM_CScriptCopyDestroy_100_StdVector(benchmark::State& state) { CopyDestroy<std::vector<unsigned char>>(state, 100); }

BENCHMARK(BM_CScriptCopyDestroy_25);
BENCHMARK(BM_CScriptCopyDestroy_25_StdVector);
BENCHMARK(BM_CScriptCopyDestroy_100);
BENCHMARK(BM_CScriptCopyDestroy_100_StdVector);
