// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet's history and coin listings through the command table over a
// wallet of 1,000 and 10,000 confirmed receipts: listtransactions of the 10
// newest entries (the same cost whatever the wallet's size) beside skipping
// 9,000, with the bare building of the 10 entries as reference; listunspent
// of 10,000 outputs beside the coin walk (AvailableCoins) it is made from.

#include <bench/bench_ecc.h>
#include <node/chain.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/rpchistory.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/rpctables.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A wallet without a file, as pwalletMain, holding nTx confirmed receipts
// of one output each to its own key, recorded in order like any other.
struct HistoryWallet {
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CWallet> wallet;

    explicit HistoryWallet(int nTx)
    {
        BenchECCStart();
        RegisterRpcTablesOnce({RegisterWalletRPCCommands});
        chain.reset(new ChainBuilder());
        chain->MineEmpty(1);
        wallet.reset(new CWallet());
        CKey key;
        key.MakeNewKey(true);
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->AddKey(key);
        const CScript script = GetScriptForDestination(key.GetPubKey().GetID());
        for (int i = 0; i < nTx; i++) {
            CMutableTransaction mtx;
            mtx.vin.push_back(CTxIn(COutPoint(uint256(), i)));
            mtx.vout.push_back(CTxOut(100000 + i, script));
            CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
            wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
            wtx.nPosInBlock = 1;
            wallet->AddToWallet(wtx);
        }
        pwalletMain = wallet.get();
    }
    ~HistoryWallet() { pwalletMain = nullptr; }
};

// One wallet per size for the whole program: building 10,000 entries takes
// longer than the measurements.
HistoryWallet& WalletOf(int nTx)
{
    static std::unique_ptr<HistoryWallet> w;
    static int nSize = 0;
    if (!w || nSize != nTx) {
        w.reset(); // one chain builder at a time
        w.reset(new HistoryWallet(nTx));
        nSize = nTx;
    }
    pwalletMain = w->wallet.get();
    return *w;
}

UniValue Run(const std::string& method, const UniValue& params)
{
    JSONRPCRequest req;
    req.strMethod = method;
    req.params = params;
    return tableRPC.execute(req);
}

UniValue Params(const std::string& json)
{
    UniValue v;
    v.read(json);
    return v;
}

void RpcListTransactionsNewest10(benchmark::State& state)
{
    WalletOf(state.range(0));
    const UniValue params = Params("[\"*\", 10, 0]");
    for (auto _ : state) {
        const UniValue r = Run("listtransactions", params);
        if (r.size() != 10) state.SkipWithError("not 10 entries");
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(RpcListTransactionsNewest10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void RpcListTransactionsNewest10ReferenceEntries(benchmark::State& state)
{
    HistoryWallet& w = WalletOf(state.range(0));
    LOCK2(cs_main, w.wallet->cs_wallet);
    for (auto _ : state) {
        UniValue ret(UniValue::VARR);
        auto it = w.wallet->mapOrderedTxItems.rbegin();
        for (int i = 0; i < 10; ++i, ++it) ListTransactions(*it->second.first, "*", 0, true, ret, ISMINE_SPENDABLE);
        benchmark::DoNotOptimize(ret);
    }
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(RpcListTransactionsNewest10ReferenceEntries)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void RpcListTransactionsSkip9000(benchmark::State& state)
{
    WalletOf(10000);
    const UniValue params = Params("[\"*\", 10, 9000]");
    for (auto _ : state) {
        const UniValue r = Run("listtransactions", params);
        if (r.size() != 10) state.SkipWithError("not 10 entries");
    }
    state.SetItemsProcessed(state.iterations() * 9010);
}
BENCHMARK(RpcListTransactionsSkip9000)->Unit(benchmark::kMillisecond);

void RpcListUnspent10000(benchmark::State& state)
{
    WalletOf(10000);
    const UniValue params(UniValue::VARR);
    for (auto _ : state) {
        const UniValue r = Run("listunspent", params);
        if (r.size() != 10000) state.SkipWithError("not 10,000 outputs");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(RpcListUnspent10000)->Unit(benchmark::kMillisecond);

void RpcListUnspent10000ReferenceAvailableCoins(benchmark::State& state)
{
    HistoryWallet& w = WalletOf(10000);
    for (auto _ : state) {
        std::vector<COutput> coins;
        w.wallet->AvailableCoins(coins, false, nullptr, true);
        if (coins.size() != 10000) state.SkipWithError("not 10,000 outputs");
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(RpcListUnspent10000ReferenceAvailableCoins)->Unit(benchmark::kMillisecond);

} // namespace
