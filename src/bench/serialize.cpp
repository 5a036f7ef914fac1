// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Serializing and deserializing a 1 MB byte vector through a memory stream,
// against a plain memcpy of the same bytes: byte vectors go as one block, so
// the framework's cost over memcpy is the stream's own bookkeeping.

#include <util/serialize.h>
#include <util/streams.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

static const size_t BENCH_BYTES = 1000000;

static void BM_Serialize_1MB_ByteVector(benchmark::State& state)
{
    const std::vector<unsigned char> data(BENCH_BYTES, 0x5a);
    CDataStream ss(SERTYPE_NETWORK, 0);
    ss.reserve(BENCH_BYTES + 9);
    std::vector<unsigned char> back;
    back.reserve(BENCH_BYTES);
    for (auto _ : state) {
        ss << data;
        ss >> back;
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_BYTES));
}

static void BM_Serialize_1MB_ByteVector_Memcpy(benchmark::State& state)
{
    // The same two copies (into the buffer, out of it) with no framework.
    const std::vector<unsigned char> data(BENCH_BYTES, 0x5a);
    std::vector<unsigned char> buffer(BENCH_BYTES + 9), back(BENCH_BYTES);
    for (auto _ : state) {
        std::memcpy(buffer.data(), data.data(), BENCH_BYTES);
        benchmark::ClobberMemory();
        std::memcpy(back.data(), buffer.data(), BENCH_BYTES);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_BYTES));
}

BENCHMARK(BM_Serialize_1MB_ByteVector);
BENCHMARK(BM_Serialize_1MB_ByteVector_Memcpy);
