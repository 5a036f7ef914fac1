// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// generate's hashes per second: 20 regtest blocks per iteration through
// generateBlocks (assembly, the extra-nonce update, the scrypt grind and
// block processing), the nonces it tried counted from the found headers,
// beside the bare scrypt rate over 80-byte headers on one thread. On
// regtest a block needs about two hashes, so the gap is the per-block work
// around the grind.

#include <common/chainparams.h>
#include <crypto/scrypt.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/generate.h>
#include <script/script.h>
#include <test/helpers/chainbuilder.h>
#include <util/sync.h>

#include <bench/bench_ecc.h>

#include <benchmark/benchmark.h>

#include <boost/shared_ptr.hpp>

namespace {

void BM_Generate(benchmark::State& state)
{
    BenchECCStart();
    ChainBuilder chain;
    boost::shared_ptr<CReserveScript> script(new CReserveScript());
    script->reserveScript = chain.Script();
    double nHashes = 0;
    for (auto _ : state) {
        const UniValue hashes = generateBlocks(script, 20, 1000000, false);
        state.PauseTiming();
        LOCK(cs_main);
        for (size_t i = 0; i < hashes.size(); i++)
            nHashes += double(mapBlockIndex.at(uint256S(hashes[i].get_str()))->nNonce) + 1;
        state.ResumeTiming();
    }
    state.counters["hashes_per_s"] = benchmark::Counter(nHashes, benchmark::Counter::kIsRate);
    state.counters["blocks_per_s"] = benchmark::Counter(20.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Generate_BareScrypt(benchmark::State& state)
{
    char header[80];
    for (int i = 0; i < 80; i++) header[i] = char(i * 7);
    char out[32];
    uint32_t nonce = 0;
    for (auto _ : state) {
        ++nonce;
        header[76] = char(nonce);
        header[77] = char(nonce >> 8);
        scrypt_1024_1_1_256(header, out);
        benchmark::DoNotOptimize(out);
    }
    state.counters["hashes_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Generate_BareScrypt)->Unit(benchmark::kMicrosecond);
