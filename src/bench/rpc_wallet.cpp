// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Paying and balances through the command table: sendtoaddress on a wallet
// file holding 1,000, 10,000 and 100,000 confirmed coins (selection,
// signing, the record written, the change key kept), and holding 100 coins
// in a history of 1,000, 20,000 and 100,000 transactions, beside the
// wallet's creation of the same payment alone; getbalance, without
// arguments and as the "*" total, over 10,000 coins and over 20,000
// transactions of history, beside the bare CWallet::GetBalance.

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

    // nHistory transactions in all: nCoins coins, the rest settled payments
    // (a coin received and spent whole, see AddSpentHistory).
    PayingWallet(int nCoins, bool fFileIn, int nHistory = 0) : fFile(fFileIn)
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
        if (nHistory > nCoins) AddSpentHistory(*wallet, script, scriptForeign, (nHistory - nCoins) / 2);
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

void SendToAddressLoop(benchmark::State& state, PayingWallet& w)
{
    CTxDestination dest;
    ExtractDestination(w.scriptForeign, dest);
    const std::string params = "[\"" + CKorvaneAddress(dest).ToString() + "\", 0.05]";
    // The first payment after loading walks every transaction once (the
    // coin index and the kept balance sums are made): the payments after it
    // are measured.
    try {
        Run("sendtoaddress", params);
    } catch (const UniValue& e) {
        state.SkipWithError(e.write().c_str());
        return;
    }
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Run("sendtoaddress", params));
        } catch (const UniValue& e) {
            state.SkipWithError(e.write().c_str());
            break;
        }
    }
}
void RpcSendToAddress(benchmark::State& state)
{
    PayingWallet w(state.range(0), true);
    SendToAddressLoop(state, w);
}
BENCHMARK(RpcSendToAddress)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(SEND_ITERATIONS)->Unit(benchmark::kMillisecond);

// A long history and few coins: 100 unspent coins among 1,000, 20,000 and
// 100,000 wallet transactions. The cost of a payment should follow the
// coins, not the history.
void RpcSendToAddressHistory(benchmark::State& state)
{
    PayingWallet w(100, true, state.range(0));
    SendToAddressLoop(state, w);
}
BENCHMARK(RpcSendToAddressHistory)->Arg(1000)->Arg(20000)->Arg(100000)->Iterations(SEND_ITERATIONS)->Unit(benchmark::kMillisecond);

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

void RpcGetBalanceHistory(benchmark::State& state)
{
    PayingWallet w(100, false, 20000);
    Run("getbalance", "[]");
    for (auto _ : state) benchmark::DoNotOptimize(Run("getbalance", "[]"));
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(RpcGetBalanceHistory)->Unit(benchmark::kMillisecond);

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
