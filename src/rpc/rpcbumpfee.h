// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_RPCBUMPFEE_H
#define VESTRALON_WALLET_RPCBUMPFEE_H

#include <util/amount.h>

#include <cstdint>

class CTransaction;

// The virtual size of tx with a placeholder signature of the largest size
// in every input: the size every fee of a bump is computed on. The caller
// holds cs_main and pwalletMain->cs_wallet, and every input of tx spends an
// output of a transaction in mapWallet. Throws error -5 "Transaction
// contains inputs that cannot be signed" when an input cannot be solved.
int64_t CalculateMaximumSignedTxSize(const CTransaction& tx);

// The fee of a bump under the wallet's fee rules: ruleFee, what the rules
// ask for signedSize, unless its rate is below the old rate (nOldFee over
// oldSize) plus one dorniel plus the wallet's increment (the larger of 5000
// and incrementalRelayFee, per 1000 bytes); then exactly that floor rate's
// fee for signedSize. The extra dorniel covers the rounding down of the old
// rate. The rate of the bump goes to nNewFeeRate: ruleFee over signedSize,
// or exactly the floor rate when that applies.
CAmount BumpedFeeFromRules(CAmount nOldFee, int64_t oldSize, int64_t signedSize, CAmount ruleFee,
                           CFeeRate& nNewFeeRate);

#endif // VESTRALON_WALLET_RPCBUMPFEE_H
