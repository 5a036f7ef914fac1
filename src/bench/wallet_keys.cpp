// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet object's key work beside its bare parts: filling a key pool of
// 1000 on a wallet file beside making the same keys in memory, the
// ownership test per output on a 10,000-key wallet beside the key store's
// own test, and the key birth times of 10,000 keys over a chain beside
// copying their metadata.

#include <bench/bench_ecc.h>
#include <common/chainparams.h>
#include <node/chain.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

namespace {

// The wallet environment on a temporary data directory, shut down at the
// end (the directory goes with TempDir).
struct BenchWalletDir {
    TempDir tmp;
    BenchWalletDir()
    {
        ForceSetArg("-datadir", tmp.Path());
        ClearDatadirCache();
        SelectParams("regtest");
    }
    ~BenchWalletDir()
    {
        bitdb.Flush(true);
        bitdb.mapOpenDb.clear();
        bitdb.mapFileUseCount.clear();
        bitdb.Reset();
        ClearDatadirCache();
    }
};

void BM_WalletTopUpKeyPool1000(benchmark::State& state)
{
    BenchECCStart();
    BenchWalletDir dir;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string strFile = "pool" + std::to_string(n++) + ".dat";
        { CWalletDB create(strFile, "cr+"); }
        CWallet wallet(strFile);
        state.ResumeTiming();
        wallet.TopUpKeyPool(1000);
        benchmark::DoNotOptimize(wallet.GetKeyPoolSize());
    }
}
BENCHMARK(BM_WalletTopUpKeyPool1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reference: the 1001 keys made, checked and kept in memory only.
void BM_WalletTopUpKeyPool1000_KeysInMemory(benchmark::State& state)
{
    BenchECCStart();
    for (auto _ : state) {
        CBasicKeyStore store;
        for (int i = 0; i < 1001; i++) {
            CKey key;
            key.MakeNewKey(false);
            const CPubKey pub = key.GetPubKey();
            benchmark::DoNotOptimize(key.VerifyPubKey(pub));
            store.AddKeyPubKey(key, pub);
        }
    }
}
BENCHMARK(BM_WalletTopUpKeyPool1000_KeysInMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

// 10,000 keys in a wallet (and the same in a plain store), and 1000 outputs
// of which every other one pays one of them.
struct TenThousandKeys {
    CWallet wallet;
    CBasicKeyStore store;
    std::vector<CTxOut> outputs;
    TenThousandKeys()
    {
        BenchECCStart();
        LOCK(wallet.cs_wallet);
        for (int i = 0; i < 10000; i++) {
            CKey key;
            key.MakeNewKey(true);
            wallet.AddKey(key);
            store.AddKey(key);
            if (i % 10 == 0) outputs.emplace_back(1, GetScriptForDestination(key.GetPubKey().GetID()));
            if (i % 10 == 1) {
                CKey other;
                other.MakeNewKey(true);
                outputs.emplace_back(1, GetScriptForDestination(other.GetPubKey().GetID()));
            }
        }
    }
    static TenThousandKeys& Get()
    {
        static TenThousandKeys keys;
        return keys;
    }
};

void BM_WalletIsMinePerOutput10kKeys(benchmark::State& state)
{
    TenThousandKeys& k = TenThousandKeys::Get();
    for (auto _ : state) {
        for (const CTxOut& out : k.outputs) benchmark::DoNotOptimize(k.wallet.IsMine(out));
    }
    state.SetItemsProcessed(state.iterations() * k.outputs.size());
}
BENCHMARK(BM_WalletIsMinePerOutput10kKeys);

// Reference: the same test against the plain in-memory key store.
void BM_WalletIsMinePerOutput10kKeys_BasicKeyStore(benchmark::State& state)
{
    TenThousandKeys& k = TenThousandKeys::Get();
    for (auto _ : state) {
        for (const CTxOut& out : k.outputs) benchmark::DoNotOptimize(IsMine(k.store, out.scriptPubKey));
    }
    state.SetItemsProcessed(state.iterations() * k.outputs.size());
}
BENCHMARK(BM_WalletIsMinePerOutput10kKeys_BasicKeyStore);

// Half of the keys carry a time; the others are found from 200 wallet
// transactions on a 200-block chain.
void BM_WalletKeyBirthTimes10kKeys(benchmark::State& state)
{
    BenchECCStart();
    TenThousandKeys& k = TenThousandKeys::Get();
    ChainBuilder chain;
    chain.MineEmpty(200);
    LOCK2(cs_main, k.wallet.cs_wallet);
    std::set<CKeyID> ids;
    k.wallet.GetKeys(ids);
    int i = 0;
    for (const CKeyID& id : ids) {
        if (i++ % 2) k.wallet.mapKeyMeta[id] = CKeyMetadata(1500000000 + i);
    }
    k.wallet.AddKey(chain.Key());
    for (int h = 1; h <= 200; h++) {
        const CBlockIndex* pindex = chainActive[h];
        CWalletTx wtx(&k.wallet, chain.Block(pindex->GetBlockHash()).vtx[0]);
        wtx.SetMerkleBranch(pindex, 0);
        k.wallet.mapWallet[wtx.GetHash()] = wtx;
    }
    std::map<CTxDestination, int64_t> births;
    for (auto _ : state) {
        k.wallet.GetKeyBirthTimes(births);
        benchmark::DoNotOptimize(births.size());
    }
    k.wallet.mapWallet.clear();
    k.wallet.mapKeyMeta.clear();
}
BENCHMARK(BM_WalletKeyBirthTimes10kKeys)->Unit(benchmark::kMillisecond);

// Reference: copying the 5000 times and listing the keys, without the chain.
void BM_WalletKeyBirthTimes10kKeys_CopyMetadata(benchmark::State& state)
{
    TenThousandKeys& k = TenThousandKeys::Get();
    std::map<CTxDestination, CKeyMetadata> meta;
    std::set<CKeyID> ids;
    k.store.GetKeys(ids);
    int i = 0;
    for (const CKeyID& id : ids) {
        if (i++ % 2) meta[id] = CKeyMetadata(1500000000 + i);
    }
    std::map<CTxDestination, int64_t> births;
    for (auto _ : state) {
        births.clear();
        for (const auto& m : meta) births[m.first] = m.second.nKeyBirthTime;
        std::set<CKeyID> all;
        k.store.GetKeys(all);
        benchmark::DoNotOptimize(all.size());
    }
}
BENCHMARK(BM_WalletKeyBirthTimes10kKeys_CopyMetadata)->Unit(benchmark::kMillisecond);

} // namespace
