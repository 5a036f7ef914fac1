// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <util/strencodings.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Times hex and Base64 conversion in both directions over one shared buffer of pseudo-random
// bytes, with OpenSSL's block functions as the yardstick for Base64. The decoding benchmarks
// prepare their text before the timed loop, so encoding it costs them nothing. Throughput is
// counted in binary bytes in both directions, never in text characters, which keeps encode and
// decode rates comparable.
constexpr size_t BENCH_BYTES = 1 << 20;

const std::vector<unsigned char>& BenchData()
{
    // Filled on the first call and shared afterwards; callers fetch it before their loop so the
    // fill is not timed.
    static const std::vector<unsigned char> data = [] {
        std::vector<unsigned char> v(BENCH_BYTES);
        // The fixed seed gives the same bytes on every run.
        std::mt19937 rng(1);
        for (auto& b : v) b = static_cast<unsigned char>(rng());
        return v;
    }();
    return data;
}

void BM_HexStr_1MB(benchmark::State& state)
{
    const auto& data = BenchData();
    for (auto _ : state) benchmark::DoNotOptimize(HexStr(data));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_HexStr_1MB);

void BM_ParseHex_1MB(benchmark::State& state)
{
    const std::string hex = HexStr(BenchData());
    for (auto _ : state) benchmark::DoNotOptimize(ParseHex(hex));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_BYTES));
}
BENCHMARK(BM_ParseHex_1MB);

void BM_EncodeBase64_1MB(benchmark::State& state)
{
    const auto& data = BenchData();
    for (auto _ : state) benchmark::DoNotOptimize(EncodeBase64(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_EncodeBase64_1MB);

// Reference: OpenSSL's encoder on the same input, output buffer included.
void BM_EncodeBase64_1MB_OpenSSL(benchmark::State& state)
{
    const auto& data = BenchData();
    for (auto _ : state) {
        // Four characters per started group of three bytes, plus the NUL that EVP_EncodeBlock
        // appends: 1048576 bytes make 349526 groups, so 1398105.
        std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data.data(), int(data.size()));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_EncodeBase64_1MB_OpenSSL);

void BM_DecodeBase64_1MB(benchmark::State& state)
{
    const std::string text = EncodeBase64(BenchData().data(), BENCH_BYTES);
    for (auto _ : state) {
        bool invalid = false;
        benchmark::DoNotOptimize(DecodeBase64(text.c_str(), &invalid));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_BYTES));
}
BENCHMARK(BM_DecodeBase64_1MB);

// Reference: OpenSSL's decoder on the same text.
void BM_DecodeBase64_1MB_OpenSSL(benchmark::State& state)
{
    const std::string text = EncodeBase64(BenchData().data(), BENCH_BYTES);
    for (auto _ : state) {
        // EVP_DecodeBlock writes padding out as zero bytes, so the buffer needs whole groups:
        // 1398104 characters give 1048578 bytes, two more than the input.
        std::vector<unsigned char> out(text.size() / 4 * 3);
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(BENCH_BYTES));
}
BENCHMARK(BM_DecodeBase64_1MB_OpenSSL);

} // namespace
