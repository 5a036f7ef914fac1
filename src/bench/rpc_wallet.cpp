// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Paying and balances through the command table: sendtoaddress on a wallet
// file holding 1,000 and 10,000 confirmed coins (selection, signing, the
// record written, the change key kept), beside the wallet's creation of the
// same payment alone; getbalance, without arguments and as the "*" total,
// over 10,000 wallet transactions, beside the bare CWallet::GetBalance.

#include <bench/bench_ecc.h>
#include <bench/bench_walletcoins.h>
#include <common/base58.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/rpctables.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Payments measured per size; the key pool holds a change key for each.
const int SEND_ITERATIONS = 40;

// A wallet (on a file when fFile is set) as
// pwalletMain holding nCoins confirmed one-output transactions to its own
// key, valued between 0.001 and 1 VT, and not broadcasting (no peers here).
struct PayingWallet {
    bool fFile;
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CWallet> wallet;
    CScript scriptForeign;

    PayingWallet(int nCoins, bool fFileIn) : fFile(fFileIn)
    {
        BenchECCStart();
        RegisterRpcTablesOnce({RegisterWalletRPCCommands});
        // The builder's data directory holds the wallet file too.
        chain.reset(new ChainBuilder());
        chain->MineEmpty(1);
        if (fFile) {
            { CWalletDB create("bench.dat", "cr+"); }
            wallet.reset(new CWallet("bench.dat"));
        } else {
            wallet.reset(new CWallet());
        }
        wallet->fBroadcastEnabled = false;
        CKey key;
        key.MakeNewKey(true);
        CKey foreign;
        foreign.MakeNewKey(true);
        scriptForeign = GetScriptForDestination(foreign.GetPubKey().GetID());
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->AddKey(key);
        if (fFile) wallet->TopUpKeyPool(SEND_ITERATIONS + 10);
        const CScript script = GetScriptForDestination(key.GetPubKey().GetID());
        AddConfirmedCoins(*wallet, script, nCoins);
        pwalletMain = wallet.get();
    }
    ~PayingWallet()
    {
        pwalletMain = nullptr;
        wallet.reset();
        if (fFile) {
            // Before the builder removes the directory the environment uses.
            bitdb.Flush(true);
            bitdb.mapOpenDb.clear();
            bitdb.mapFileUseCount.clear();
            bitdb.Reset();
        }
        chain.reset();
    }
};

UniValue Run(const std::string& method, const std::string& params)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params.read(params);
    return tableRPC.execute(req);
}

void RpcSendToAddress(benchmark::State& state)
{
    PayingWallet w(state.range(0), true);
    CTxDestination dest;
    ExtractDestination(w.scriptForeign, dest);
    const std::string params = "[\"" + CKorvaneAddress(dest).ToString() + "\", 0.05]";
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Run("sendtoaddress", params));
        } catch (const UniValue& e) {
            state.SkipWithError(e.write().c_str());
            break;
        }
    }
}
BENCHMARK(RpcSendToAddress)->Arg(1000)->Arg(10000)->Iterations(SEND_ITERATIONS)->Unit(benchmark::kMillisecond);

// Reference: the same payment created and signed by the wallet, neither
// committed nor taking a pool key.
void RpcSendToAddressReferenceCreate(benchmark::State& state)
{
    PayingWallet w(state.range(0), false);
    for (auto _ : state) {
        std::string strError;
        if (!CreateBenchPayment(*w.wallet, w.scriptForeign, 5000000, strError)) {
            state.SkipWithError(strError.c_str());
            break;
        }
    }
}
BENCHMARK(RpcSendToAddressReferenceCreate)->Arg(1000)->Arg(10000)->Iterations(SEND_ITERATIONS)->Unit(benchmark::kMillisecond);

void RpcGetBalance(benchmark::State& state)
{
    PayingWallet w(10000, false);
    const std::string params = state.range(0) ? "[\"*\", 1]" : "[]";
    Run("getbalance", params); // the first poll fills the credit caches
    for (auto _ : state) benchmark::DoNotOptimize(Run("getbalance", params));
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(RpcGetBalance)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reference: the wallet's own sum of the same coins.
void RpcGetBalanceReferenceWallet(benchmark::State& state)
{
    PayingWallet w(10000, false);
    w.wallet->GetBalance();
    for (auto _ : state) benchmark::DoNotOptimize(w.wallet->GetBalance());
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(RpcGetBalanceReferenceWallet)->Unit(benchmark::kMillisecond);

} // namespace
