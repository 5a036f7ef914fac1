// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Signing every input of a 1,000-input transaction with ProduceSignature:
// solving, digest, signature and the final verification of each input.
// Legacy digests serialize the whole transaction per input and the signer
// passes no precomputed witness sub-digests, so both forms grow with the
// square of the input count; the reference next to each figure is the bare
// elliptic-curve work (one CKey::Sign and one CPubKey::Verify per input over
// ready digests), the floor any signer pays.

#include <bench/bench_ecc.h>

#include <key/key.h>
#include <key/pubkey.h>
#include <primitives/transaction.h>
#include <script/keystore.h>
#include <script/sign.h>
#include <script/standard.h>
#include <util/hash.h>

#include <benchmark/benchmark.h>

#include <cassert>
#include <vector>

namespace {

const int INPUTS = 1000;
const CAmount AMOUNT = 100000;

struct SignSetup {
    CBasicKeyStore store;
    CKey key;
    CScript p2pkh, p2wpkh;
    CMutableTransaction tx;

    SignSetup()
    {
        BenchECCStart();
        std::vector<unsigned char> secret(32, 0x5a);
        key.Set(secret.begin(), secret.end(), true);
        store.AddKey(key);
        p2pkh = GetScriptForDestination(key.GetPubKey().GetID());
        p2wpkh = GetScriptForWitness(p2pkh);
        tx.vin.resize(INPUTS);
        for (int i = 0; i < INPUTS; i++) {
            tx.vin[i].prevout = COutPoint(Hash(&i, &i + 1), i % 7);
        }
        tx.vout.resize(2);
        tx.vout[0].nValue = AMOUNT * INPUTS / 2;
        tx.vout[0].scriptPubKey = p2pkh;
        tx.vout[1].nValue = AMOUNT * INPUTS / 3;
        tx.vout[1].scriptPubKey = p2wpkh;
    }
};

const SignSetup& Setup()
{
    static SignSetup setup;
    return setup;
}

void ProduceAll(benchmark::State& state, const CScript& spk)
{
    const SignSetup& s = Setup();
    const CTransaction tx(s.tx);
    for (auto _ : state) {
        for (unsigned int i = 0; i < tx.vin.size(); i++) {
            SignatureData data;
            bool ok = ProduceSignature(TransactionSignatureCreator(&s.store, &tx, i, AMOUNT, SIGHASH_ALL), spk, data);
            assert(ok);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(state.iterations() * INPUTS);
}

// The elliptic-curve floor: sign and verify one ready digest per input.
void SignVerifyAll(benchmark::State& state)
{
    const SignSetup& s = Setup();
    const CPubKey pub = s.key.GetPubKey();
    std::vector<uint256> digests;
    for (int i = 0; i < INPUTS; i++) digests.push_back(Hash(&i, &i + 1));
    std::vector<unsigned char> sig;
    for (auto _ : state) {
        for (const uint256& d : digests) {
            s.key.Sign(d, sig);
            bool ok = pub.Verify(d, sig);
            assert(ok);
            benchmark::DoNotOptimize(ok);
        }
    }
    state.SetItemsProcessed(state.iterations() * INPUTS);
}

void BM_ProduceSignature_P2PKH_1000Inputs(benchmark::State& state)
{
    ProduceAll(state, Setup().p2pkh);
}
BENCHMARK(BM_ProduceSignature_P2PKH_1000Inputs)->Unit(benchmark::kMillisecond);

void BM_ProduceSignature_P2PKH_1000Inputs_KeySignVerify(benchmark::State& state)
{
    SignVerifyAll(state);
}
BENCHMARK(BM_ProduceSignature_P2PKH_1000Inputs_KeySignVerify)->Unit(benchmark::kMillisecond);

void BM_ProduceSignature_P2WPKH_1000Inputs(benchmark::State& state)
{
    ProduceAll(state, Setup().p2wpkh);
}
BENCHMARK(BM_ProduceSignature_P2WPKH_1000Inputs)->Unit(benchmark::kMillisecond);

void BM_ProduceSignature_P2WPKH_1000Inputs_KeySignVerify(benchmark::State& state)
{
    SignVerifyAll(state);
}
BENCHMARK(BM_ProduceSignature_P2WPKH_1000Inputs_KeySignVerify)->Unit(benchmark::kMillisecond);

} // namespace
