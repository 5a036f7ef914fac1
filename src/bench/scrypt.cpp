// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Proof-of-work hashes per second on one thread, beside OpenSSL's
// EVP_PBE_scrypt with the same parameters (N = 1024, r = 1, p = 1, 32 bytes,
// the 80-byte header as password and salt). The reference reports
// "ours_per_ref": our rate divided by OpenSSL's.

#include <crypto/scrypt.h>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>

namespace {
double g_scrypt_rate = 0;
} // namespace

static void BM_Scrypt(benchmark::State& state)
{
    char header[80];
    for (int i = 0; i < 80; i++) header[i] = (char)i;
    char out[32];
    uint32_t nonce = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++nonce;
        header[76] = (char)nonce;
        header[77] = (char)(nonce >> 8);
        scrypt_1024_1_1_256(header, out);
        benchmark::DoNotOptimize(out);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations());
    if (secs > 0) g_scrypt_rate = state.iterations() / secs;
}
BENCHMARK(BM_Scrypt);

static void BM_Scrypt_OpenSSL(benchmark::State& state)
{
    unsigned char header[80];
    for (int i = 0; i < 80; i++) header[i] = (unsigned char)i;
    unsigned char out[32];
    uint32_t nonce = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ++nonce;
        header[76] = (unsigned char)nonce;
        header[77] = (unsigned char)(nonce >> 8);
        if (EVP_PBE_scrypt((const char*)header, 80, header, 80, 1024, 1, 1, 0, out, 32) != 1) {
            state.SkipWithError("EVP_PBE_scrypt failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations());
    if (secs > 0 && g_scrypt_rate > 0) state.counters["ours_per_ref"] = g_scrypt_rate / (state.iterations() / secs);
}
BENCHMARK(BM_Scrypt_OpenSSL);
