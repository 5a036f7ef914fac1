// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The signature cache: a hit (fingerprint plus at most eight slot
// compares under the shared lock) on 1 to 16 threads, where lookups should
// scale with the threads; the bare lookup without the fingerprint; and a
// miss, which pays the fingerprint and the full verification, next to the
// verification alone.

#include <bench/bench_ecc.h>

#include <key/key.h>
#include <key/pubkey.h>
#include <script/sigcache.h>
#include <util/hash.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct CacheSetup {
    SharedTransaction tx;
    CPubKey pubkey;
    uint256 digest;                  // cached with sig
    std::vector<unsigned char> sig;  // DER
    uint256 digest2;                 // never cached, with sig2
    std::vector<unsigned char> sig2;
    std::vector<uint256> entries;    // fingerprints present in the cache

    CacheSetup()
    {
        BenchECCStart();
        GetSignatureCache().setup_bytes(uint64_t(32) << 20);
        CKey key;
        std::vector<unsigned char> secret(32, 0x5d);
        key.Set(secret.begin(), secret.end(), true);
        pubkey = key.GetPubKey();
        CMutableTransaction mtx;
        mtx.vin.resize(1);
        mtx.vout.emplace_back(1, CScript() << OP_1);
        tx = MakeSharedTransaction(mtx);
        digest = SignatureHash(CScript() << OP_CHECKSIG, *tx, 0, SIGHASH_ALL, 0, SIGVERSION_BASE);
        key.Sign(digest, sig);
        digest2 = SignatureHash(CScript() << OP_CHECKSIG, *tx, 0, SIGHASH_NONE, 0, SIGVERSION_BASE);
        key.Sign(digest2, sig2);
        // A cache filled with other entries around the ones looked up.
        CSignatureCache& cache = GetSignatureCache();
        for (uint32_t i = 0; i < 200000; i++) {
            uint256 e = Hash(reinterpret_cast<const unsigned char*>(&i), reinterpret_cast<const unsigned char*>(&i) + 4);
            cache.Set(e);
            if (i < 4096) entries.push_back(e);
        }
        cache.Set(cache.ComputeEntry(digest, sig, pubkey));
    }
};

const CacheSetup& Setup()
{
    static CacheSetup setup;
    return setup;
}

void BM_SigCacheHit(benchmark::State& state)
{
    const CacheSetup& s = Setup();
    const PrecomputedTransactionData txdata(*s.tx);
    const CachingTransactionSignatureChecker checker(s.tx.get(), 0, 0, true, txdata);
    for (auto _ : state) {
        if (!checker.VerifySignature(s.sig, s.pubkey, s.digest)) state.SkipWithError("miss");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SigCacheHit)->ThreadRange(1, 16)->UseRealTime();

void BM_SigCacheLookupOnly(benchmark::State& state)
{
    const CacheSetup& s = Setup();
    const CSignatureCache& cache = GetSignatureCache();
    size_t i = state.thread_index() * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.Get(s.entries[i++ & 4095], false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SigCacheLookupOnly)->ThreadRange(1, 16)->UseRealTime();

void BM_SigCacheMiss(benchmark::State& state)
{
    const CacheSetup& s = Setup();
    const PrecomputedTransactionData txdata(*s.tx);
    // store = false: the valid triple is never added, so every call misses
    // and verifies.
    const CachingTransactionSignatureChecker checker(s.tx.get(), 0, 0, false, txdata);
    for (auto _ : state) {
        if (!checker.VerifySignature(s.sig2, s.pubkey, s.digest2)) state.SkipWithError("bad signature");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SigCacheMiss);

void BM_SigCacheMiss_PlainVerify(benchmark::State& state)
{
    const CacheSetup& s = Setup();
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.pubkey.Verify(s.digest2, s.sig2));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SigCacheMiss_PlainVerify);

} // namespace
