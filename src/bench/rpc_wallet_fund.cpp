// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// fundrawtransaction through the command table on a wallet holding 10,000
// confirmed coins (decoding, option checks, selection over every coin, the
// change output and the hex result), beside CWallet::FundTransaction on the
// same transaction alone.

#include <bench/bench_ecc.h>
#include <bench/bench_walletcoins.h>
#include <common/base58.h>
#include <common/core_io.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <wallet/wallet.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int FUND_COINS = 10000;

// A scratch wallet as pwalletMain with FUND_COINS confirmed coins to its
// key; change goes back to that key (the scratch wallet has no key pool).
struct FundingWallet {
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CWallet> wallet;
    CKeyID keyId;
    CMutableTransaction rawTx; // one 5 VT output to a foreign key, no inputs

    FundingWallet()
    {
        BenchECCStart();
        static const bool registered = [] {
            RegisterWalletRPCCommands(tableRPC);
            if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
            return true;
        }();
        (void)registered;
        chain.reset(new ChainBuilder());
        chain->MineEmpty(1);
        wallet.reset(new CWallet());
        wallet->fBroadcastEnabled = false;
        CKey key, foreign;
        key.MakeNewKey(true);
        foreign.MakeNewKey(true);
        keyId = key.GetPubKey().GetID();
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->AddKey(key);
        AddConfirmedCoins(*wallet, GetScriptForDestination(keyId), FUND_COINS);
        rawTx.vout.push_back(CTxOut(5 * DORNIELS_PER_COIN, GetScriptForDestination(foreign.GetPubKey().GetID())));
        pwalletMain = wallet.get();
    }
    ~FundingWallet()
    {
        pwalletMain = nullptr;
        wallet.reset();
        chain.reset();
    }
};

void RpcFundRawTransaction(benchmark::State& state)
{
    FundingWallet w;
    JSONRPCRequest req;
    req.strMethod = "fundrawtransaction";
    req.params.read("[\"" + EncodeHexTx(CTransaction(w.rawTx)) + "\", {\"changeAddress\": \"" +
                    CKorvaneAddress(w.keyId).ToString() + "\"}]");
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(tableRPC.execute(req));
        } catch (const UniValue& e) {
            state.SkipWithError(e.write().c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * FUND_COINS);
}
BENCHMARK(RpcFundRawTransaction)->Unit(benchmark::kMillisecond);

void RpcFundRawTransactionReferenceWallet(benchmark::State& state)
{
    FundingWallet w;
    for (auto _ : state) {
        CMutableTransaction tx(w.rawTx);
        CAmount nFee = 0;
        int nChangePos = -1;
        std::string strError;
        if (!w.wallet->FundTransaction(tx, nFee, false, CFeeRate(0), nChangePos, strError, false, false, {}, true,
                                       w.keyId)) {
            state.SkipWithError(strError.c_str());
            break;
        }
        benchmark::DoNotOptimize(tx);
    }
    state.SetItemsProcessed(state.iterations() * FUND_COINS);
}
BENCHMARK(RpcFundRawTransactionReferenceWallet)->Unit(benchmark::kMillisecond);

} // namespace
