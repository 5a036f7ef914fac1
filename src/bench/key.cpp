// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Signature verification is the node's hottest elliptic-curve path (every
// input of every block). CPubKey::Verify parses the key, parses the
// signature laxly and normalises it before the library call; its rate stands
// next to the bare secp256k1_ecdsa_verify on pre-parsed values, so the
// overhead can be read off directly. With an uncompressed key the node's own
// work (lax parse, normalisation) is well under a per cent; a compressed key
// adds the library's point decompression (a field square root, some 10-15 per
// cent of a verification), which every verification of such a key pays.
// Signing and compact-signature recovery rates follow.

#include <bench/bench_ecc.h>
#include <util/hash.h>

#include <key/key.h>
#include <key/pubkey.h>

#include <benchmark/benchmark.h>

#include <secp256k1.h>

#include <vector>

namespace {

// The key, digest and signatures every key benchmark uses.
struct ECCSetup {
    CKey key;
    CPubKey pubkey;
    CPubKey pubkey_full; // the same point, 65 bytes
    uint256 hash;
    std::vector<unsigned char> sig;
    std::vector<unsigned char> compact;

    ECCSetup()
    {
        BenchECCStart();
        std::vector<unsigned char> secret(32, 0x3c);
        key.Set(secret.begin(), secret.end(), true);
        pubkey = key.GetPubKey();
        pubkey_full = pubkey;
        pubkey_full.Decompress();
        const char msg[] = "benchmark digest";
        hash = Hash(msg, msg + sizeof(msg));
        key.Sign(hash, sig);
        key.SignCompact(hash, compact);
    }
};

const ECCSetup& Setup()
{
    static ECCSetup setup;
    return setup;
}

void BM_PubKeyVerify(benchmark::State& state)
{
    const ECCSetup& s = Setup();
    for (auto _ : state) {
        bool ok = s.pubkey.Verify(s.hash, s.sig);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PubKeyVerify);

void BM_PubKeyVerify_Uncompressed(benchmark::State& state)
{
    const ECCSetup& s = Setup();
    for (auto _ : state) {
        bool ok = s.pubkey_full.Verify(s.hash, s.sig);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PubKeyVerify_Uncompressed);

// Reference for both: the library's verification alone, key and signature
// parsed once outside the loop.
void BM_PubKeyVerify_secp256k1(benchmark::State& state)
{
    const ECCSetup& s = Setup();
    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    secp256k1_pubkey pub;
    secp256k1_ecdsa_signature sig;
    if (!secp256k1_ec_pubkey_parse(ctx, &pub, s.pubkey.data(), s.pubkey.size()) ||
        !secp256k1_ecdsa_signature_parse_der(ctx, &sig, s.sig.data(), s.sig.size())) {
        state.SkipWithError("parse failed");
    }
    for (auto _ : state) {
        int ok = secp256k1_ecdsa_verify(ctx, &sig, s.hash.begin(), &pub);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
    secp256k1_context_destroy(ctx);
}
BENCHMARK(BM_PubKeyVerify_secp256k1);

void BM_KeySign(benchmark::State& state)
{
    const ECCSetup& s = Setup();
    std::vector<unsigned char> sig;
    uint256 hash = s.hash;
    for (auto _ : state) {
        // A new digest each time, so no nonce is computed twice.
        (*hash.begin())++;
        s.key.Sign(hash, sig);
        benchmark::DoNotOptimize(sig.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeySign);

void BM_PubKeyRecoverCompact(benchmark::State& state)
{
    const ECCSetup& s = Setup();
    CPubKey out;
    for (auto _ : state) {
        bool ok = out.RecoverCompact(s.hash, s.compact);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PubKeyRecoverCompact);

} // namespace
