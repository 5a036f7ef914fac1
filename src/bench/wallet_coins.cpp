// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Spending from a large wallet: SelectCoins and CreateTransaction over
// 1,000, 10,000 and 50,000 coins, and GetBalance over 100,000 transactions
// (the GUI asks every 250 ms), each beside its reference: sorting the same
// candidate values, and a bare walk summing the same outputs.

#include <bench/bench_ecc.h>
#include <bench/bench_walletcoins.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <util/random.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

// A wallet without a file holding nCoins confirmed transactions of one
// output each to its own key, on a regtest chain of one block. Values are
// spread between 0.001 and 1 VT.
struct CoinWallet {
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CWallet> wallet;
    std::vector<COutput> coins;
    CScript script;

    explicit CoinWallet(int nCoins)
    {
        BenchECCStart();
        chain.reset(new ChainBuilder());
        chain->MineEmpty(1);
        wallet.reset(new CWallet());
        CKey key;
        key.MakeNewKey(true);
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->AddKey(key);
        script = GetScriptForDestination(key.GetPubKey().GetID());
        AddConfirmedCoins(*wallet, script, nCoins);
        wallet->AvailableCoins(coins);
    }
};

void WalletSelectCoins(benchmark::State& state)
{
    CoinWallet w(state.range(0));
    LOCK2(cs_main, w.wallet->cs_wallet);
    for (auto _ : state) {
        CoinSet set;
        CAmount nValue = 0;
        if (!w.wallet->SelectCoins(w.coins, 25 * DORNIELS_PER_COIN + 12345, set, nValue)) {
            state.SkipWithError("selection failed");
        }
        benchmark::DoNotOptimize(nValue);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WalletSelectCoins)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void WalletSelectCoinsReferenceSort(benchmark::State& state)
{
    CoinWallet w(state.range(0));
    for (auto _ : state) {
        std::vector<CAmount> values;
        values.reserve(w.coins.size());
        for (const COutput& o : w.coins) values.push_back(o.ptxWallet->tx->vout[o.nOutIndex].nValue);
        std::sort(values.begin(), values.end(), std::greater<CAmount>());
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WalletSelectCoinsReferenceSort)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void WalletCreateTransaction(benchmark::State& state)
{
    CoinWallet w(state.range(0));
    CKey k;
    k.MakeNewKey(true);
    const CScript dest = GetScriptForDestination(k.GetPubKey().GetID());
    for (auto _ : state) {
        std::string strError;
        if (!CreateBenchPayment(*w.wallet, dest, 25 * DORNIELS_PER_COIN, strError)) {
            state.SkipWithError(strError.c_str());
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(WalletCreateTransaction)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

void WalletGetBalance(benchmark::State& state)
{
    CoinWallet w(100000);
    w.wallet->GetBalance(); // the first poll fills the credit caches
    for (auto _ : state) benchmark::DoNotOptimize(w.wallet->GetBalance());
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(WalletGetBalance)->Unit(benchmark::kMillisecond);

void WalletGetBalanceReferenceWalk(benchmark::State& state)
{
    CoinWallet w(100000);
    for (auto _ : state) {
        LOCK2(cs_main, w.wallet->cs_wallet);
        CAmount n = 0;
        for (const auto& item : w.wallet->mapWallet) n += item.second.tx->vout[0].nValue;
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(WalletGetBalanceReferenceWalk)->Unit(benchmark::kMillisecond);

} // namespace
