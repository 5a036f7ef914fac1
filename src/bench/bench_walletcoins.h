// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_BENCH_BENCH_WALLETCOINS_H
#define VESTRALON_BENCH_BENCH_WALLETCOINS_H

#include <script/script.h>
#include <util/amount.h>

#include <string>

class CWallet;

// Puts nCoins transactions of one output each to script into the wallet's
// memory (nothing is written), confirmed in the active tip, valued between
// 0.001 and 1 VT by a deterministic random stream. The caller holds
// cs_main and the wallet's cs_wallet.
void AddConfirmedCoins(CWallet& wallet, const CScript& script, int nCoins);

// Puts nPairs settled payments into the wallet's memory as the loader
// would (spends recorded): each a coin received to script and the
// transaction spending it whole to foreign, both confirmed in the active
// tip, so the history holds 2 * nPairs transactions and no unspent coin.
// The caller holds cs_main and the wallet's cs_wallet.
void AddSpentHistory(CWallet& wallet, const CScript& script, const CScript& foreign, int nPairs);

// The wallet's creation (selection and signing) of a payment of nValue to
// dest, with the change going to a fixed key outside the key pool, so the
// pool is not needed; nothing is committed. False with the reason in
// strError.
bool CreateBenchPayment(CWallet& wallet, const CScript& dest, CAmount nValue, std::string& strError);

#endif // VESTRALON_BENCH_BENCH_WALLETCOINS_H
