// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_RPCADDRESSES_H
#define VESTRALON_WALLET_RPCADDRESSES_H

#include <common/base58.h>

#include <string>

// The account's current receiving address (a new one with bForceNew, or
// once the old one has received a payment), labelled and stored with the
// account record. Throws error -12 "Error: Keypool ran out, please call
// keypoolrefill first" when a new key is needed and none can be had. The
// caller holds cs_main and pwalletMain->cs_wallet.
CKorvaneAddress GetAccountAddress(const std::string& strAccount, bool bForceNew = false);

#endif // VESTRALON_WALLET_RPCADDRESSES_H
