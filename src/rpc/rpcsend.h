// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_RPCSEND_H
#define VESTRALON_WALLET_RPCSEND_H

#include <script/standard.h>
#include <util/amount.h>

class CWalletTx;

// Creates, stores and (when the wallet broadcasts) relays a one-output
// payment of nValue to address into wtxNew, or throws: -6 "Insufficient
// funds" above the available balance, -31 when broadcasting without a
// connection manager, -4 with the creation's reason (or the required-fee
// message). The caller has checked that nValue is positive and the wallet
// unlocked, and holds cs_main and pwalletMain->cs_wallet.
void SendMoney(const CTxDestination& address, CAmount nValue, bool fSubtractFeeFromAmount, CWalletTx& wtxNew);

#endif // VESTRALON_WALLET_RPCSEND_H
