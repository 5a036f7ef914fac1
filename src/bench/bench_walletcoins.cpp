// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <bench/bench_walletcoins.h>

#include <node/chain.h>
#include <node/validation.h>
#include <util/random.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

// Fills a wallet with synthetic transactions held in memory and builds a payment from whatever
// coins it then has. Both fillers stamp their transactions with the active tip's hash, so a tip
// must exist before either runs.
void AddConfirmedCoins(CWallet& wallet, const CScript& script, int nCoins)
{
    FastRandomContext rng(true);
    for (int i = 0; i < nCoins; i++) {
        CMutableTransaction mtx;
        // The index i gives each transaction a different input, so two that draw the same value
        // still differ in hash and emplace drops neither.
        mtx.vin.push_back(CTxIn(COutPoint(uint256(), i)));
        // A draw of 250000000 leaves 50000000 after the modulo, giving a value of 50100000.
        mtx.vout.push_back(CTxOut(100000 + rng.NextRand32() % 100000000, script));
        CWalletTx wtx(&wallet, MakeSharedTransaction(mtx));
        wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
        wtx.nPosInBlock = 1;
        wallet.mapWallet.emplace(wtx.GetHash(), wtx);
    }
    for (auto& item : wallet.mapWallet) item.second.AttachWallet(&wallet);
}

void AddSpentHistory(CWallet& wallet, const CScript& script, const CScript& foreign, int nPairs)
{
    const uint256 tip = chainActive.Tip()->GetBlockHash();
    for (int i = 0; i < nPairs; i++) {
        CMutableTransaction received;
        // The non-zero hash keeps these inputs distinct from those AddConfirmedCoins makes.
        received.vin.push_back(CTxIn(COutPoint(uint256S("01"), i)));
        received.vout.push_back(CTxOut(100000 + i, script));
        CWalletTx wtxReceived(&wallet, MakeSharedTransaction(received));
        wtxReceived.hashContainingBlock = tip;
        // Pair 0 takes positions 1 and 2, pair 1 takes 3 and 4, so each receipt precedes its
        // spend.
        wtxReceived.nPosInBlock = 1 + 2 * i;
        CMutableTransaction spend;
        spend.vin.push_back(CTxIn(COutPoint(wtxReceived.GetHash(), 0)));
        // Always 10000 below the received value, which is left as the fee.
        spend.vout.push_back(CTxOut(90000 + i, foreign));
        CWalletTx wtxSpend(&wallet, MakeSharedTransaction(spend));
        wtxSpend.hashContainingBlock = tip;
        wtxSpend.nPosInBlock = 2 + 2 * i;
        wallet.LoadToWallet(wtxReceived);
        wallet.LoadToWallet(wtxSpend);
    }
}

bool CreateBenchPayment(CWallet& wallet, const CScript& dest, CAmount nValue, std::string& strError)
{
    CCoinControl cc;
    cc.destChangeTo = CKeyID(uint160());
    CWalletTx wtx;
    CReserveKey reserve(&wallet);
    CAmount nFee = 0;
    int nChangePos = -1;
    return wallet.CreateTransaction({{dest, nValue, false}}, wtx, reserve, nFee, nChangePos, strError, &cc);
}
