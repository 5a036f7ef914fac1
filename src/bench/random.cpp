// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/random.h>

#include <benchmark/benchmark.h>

#include <openssl/rand.h>

// Measures the random sources one request at a time: 32-byte fills from GetRandBytes and
// GetStrongRandBytes, with OpenSSL's RAND_bytes as the reference, then single numbers from GetRand
// and FastRandomContext. The fills reuse one stack buffer, and DoNotOptimize keeps the compiler
// from discarding results that nothing reads.
static void BM_GetRandBytes_32(benchmark::State& state)
{
    unsigned char buf[32];
    for (auto _ : state) {
        GetRandBytes(buf, sizeof(buf));
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed(state.iterations() * sizeof(buf));
}
BENCHMARK(BM_GetRandBytes_32);

static void BM_GetRandBytes_32_OpenSSL(benchmark::State& state)
{
    unsigned char buf[32];
    for (auto _ : state) {
        // RAND_bytes returns 1 on success only, so any other result marks the run as failed.
        if (RAND_bytes(buf, sizeof(buf)) != 1) state.SkipWithError("RAND_bytes failed");
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed(state.iterations() * sizeof(buf));
}
BENCHMARK(BM_GetRandBytes_32_OpenSSL);

static void BM_GetStrongRandBytes_32(benchmark::State& state)
{
    unsigned char buf[32];
    // This call stays outside the loop to keep that one-time cost out of the figure.
    GetStrongRandBytes(buf, sizeof(buf)); // the first request reads the performance counters
    for (auto _ : state) {
        GetStrongRandBytes(buf, sizeof(buf));
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed(state.iterations() * sizeof(buf));
}
BENCHMARK(BM_GetStrongRandBytes_32);

static void BM_GetRand_1000(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(GetRand(1000));
}
BENCHMARK(BM_GetRand_1000);

static void BM_FastRandomContext_NextRand32(benchmark::State& state)
{
    FastRandomContext ctx(true);
    for (auto _ : state) benchmark::DoNotOptimize(ctx.NextRand32());
    state.SetBytesProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FastRandomContext_NextRand32);
