// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// dumpwallet and importwallet through the command table with 2,000 keys,
// over a regtest chain of 300 blocks. dumpwallet stands beside the bare
// secret-text encoding of the same keys; importwallet (whose keys have the
// unknown birth time 1, so its rescan reads the whole chain) stands beside
// the plain rescan of the same chain by a wallet that already holds the
// keys, both counted in blocks per second.

#include <bench/bench_ecc.h>
#include <common/base58.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/rpctables.h>
#include <test/helpers/tempdir.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

const int N_KEYS = 2000;
const int N_BLOCKS = 300;

struct DumpSetup {
    std::unique_ptr<ChainBuilder> chain;
    std::vector<CKey> keys;
    TempDir dir;

    DumpSetup()
    {
        BenchECCStart();
        RegisterRpcTablesOnce({RegisterWalletRPCCommands});
        chain.reset(new ChainBuilder());
        chain->MineEmpty(N_BLOCKS);
        keys.resize(N_KEYS);
        for (CKey& key : keys) key.MakeNewKey(true);
    }
    // A wallet without a file holding the keys (and the chain's key, so the
    // rescan finds the coinbases).
    std::unique_ptr<CWallet> FilledWallet()
    {
        std::unique_ptr<CWallet> wallet(new CWallet());
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->AddKey(chain->Key());
        for (const CKey& key : keys) {
            // Birth time 1 (unknown): an import's rescan reads the whole chain.
            wallet->mapKeyMeta[key.GetPubKey().GetID()].nKeyBirthTime = 1;
            wallet->AddKey(key);
        }
        wallet->UpdateTimeFirstKey(1);
        return wallet;
    }
    std::string Path(int n) const { return dir.Path() + "/dump" + std::to_string(n) + ".txt"; }
};

void Call(benchmark::State& state, const std::string& method, const std::string& arg)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = UniValue(UniValue::VARR);
    req.params.push_back(arg);
    try {
        tableRPC.execute(req);
    } catch (const UniValue& e) {
        state.SkipWithError(e.write().c_str());
    }
}

void RpcDumpWallet2000Keys(benchmark::State& state)
{
    DumpSetup setup;
    std::unique_ptr<CWallet> wallet = setup.FilledWallet();
    pwalletMain = wallet.get();
    int n = 0;
    for (auto _ : state) {
        Call(state, "dumpwallet", setup.Path(n));
        state.PauseTiming();
        boost::filesystem::remove(setup.Path(n++));
        state.ResumeTiming();
    }
    pwalletMain = nullptr;
    state.SetItemsProcessed(state.iterations() * N_KEYS);
}
BENCHMARK(RpcDumpWallet2000Keys)->Unit(benchmark::kMillisecond);

void RpcDumpWalletReferenceSecretTexts(benchmark::State& state)
{
    DumpSetup setup;
    for (auto _ : state) {
        size_t nChars = 0;
        for (const CKey& key : setup.keys) nChars += CKorvaneSecret(key).ToString().size();
        benchmark::DoNotOptimize(nChars);
    }
    state.SetItemsProcessed(state.iterations() * N_KEYS);
}
BENCHMARK(RpcDumpWalletReferenceSecretTexts)->Unit(benchmark::kMillisecond);

void RpcImportWallet2000KeysWithRescan(benchmark::State& state)
{
    DumpSetup setup;
    {
        std::unique_ptr<CWallet> source = setup.FilledWallet();
        pwalletMain = source.get();
        Call(state, "dumpwallet", setup.Path(0));
        pwalletMain = nullptr;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CWallet> fresh(new CWallet());
        pwalletMain = fresh.get();
        state.ResumeTiming();
        Call(state, "importwallet", setup.Path(0));
        state.PauseTiming();
        if (fresh->mapWallet.size() < size_t(N_BLOCKS)) state.SkipWithError("transactions missing");
        pwalletMain = nullptr;
        fresh.reset();
        state.ResumeTiming();
    }
    state.counters["blocks/s"] = benchmark::Counter(double(N_BLOCKS) * state.iterations(), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * N_KEYS);
}
BENCHMARK(RpcImportWallet2000KeysWithRescan)->Unit(benchmark::kMillisecond);

void RpcImportWalletReferencePlainRescan(benchmark::State& state)
{
    DumpSetup setup;
    std::unique_ptr<CWallet> wallet = setup.FilledWallet();
    for (auto _ : state) {
        if (!wallet->ScanForWalletTransactions(chainActive.Genesis(), false)) state.SkipWithError("rescan failed");
    }
    state.counters["blocks/s"] = benchmark::Counter(double(N_BLOCKS) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(RpcImportWalletReferencePlainRescan)->Unit(benchmark::kMillisecond);

} // namespace
