// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "bench/bench_walletcoins.h"

#include "chain.h"
#include "random.h"
#include "validation.h"
#include "wallet/wallet.h"

void AddConfirmedCoins(CWallet& wallet, const CScript& script, int nCoins)
{
    FastRandomContext rng(true);
    for (int i = 0; i < nCoins; i++) {
        CMutableTransaction mtx;
        mtx.vin.push_back(CTxIn(COutPoint(uint256(), i)));
        mtx.vout.push_back(CTxOut(100000 + rng.NextRand32() % 100000000, script));
        CWalletTx wtx(&wallet, MakeSharedTransaction(mtx));
        wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
        wtx.nPosInBlock = 1;
        wallet.mapWallet.emplace(wtx.GetHash(), wtx);
    }
    for (auto& item : wallet.mapWallet) item.second.AttachWallet(&wallet);
}
