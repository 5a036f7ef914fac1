// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_WALLET_RPCHISTORY_H
#define VESTRALON_WALLET_RPCHISTORY_H

// The wallet's history as flat JSON entries, shared by listtransactions,
// listsinceblock and gettransaction (wallet/rpchistory.cpp) and by any
// other command that describes a wallet transaction. One wallet transaction
// gives one "send" entry per output it pays to others (or to a labelled
// address of its own) and one "receive", "generate", "immature" or "orphan"
// entry per output it pays to the wallet; an accounting entry gives one
// "move" entry. Every function appends to a value the caller owns and keeps
// nothing; the caller holds cs_main and then pwalletMain->cs_wallet, and
// the transaction belongs to pwalletMain.

#include <script/ismine.h>
#include <script/standard.h>

#include <string>

#include <univalue.h>

class CAccountingEntry;
class CWalletTx;

// Adds "address" (key ids under the key-hash prefix, script ids under the
// second script-hash prefix) for a key or script id; nothing for none.
void MaybePushAddress(UniValue& entry, const CTxDestination& dest);

// Adds the description keys of wtx: "confirmations", "generated" (coinbases
// only), "blockhash"/"blockindex"/"blocktime" when confirmed or "trusted"
// otherwise, "txid", "walletconflicts", "time", "timereceived",
// "qep125-replaceable" (the pool's lock is taken for an unconfirmed one) and
// every mapValue annotation in key order.
void WalletTxToJSON(const CWalletTx& wtx, UniValue& entry);

// Appends wtx's send entries, then its receive entries (only at depth >=
// nMinDepth) to ret. strAccount "*" admits every account, any other string
// only that account exactly; fLong adds WalletTxToJSON's keys to each entry;
// filter is the ownership filter (ISMINE_SPENDABLE, or ISMINE_ALL).
void ListTransactions(const CWalletTx& wtx, const std::string& strAccount, int nMinDepth, bool fLong,
                      UniValue& ret, const isminefilter& filter);

// Appends the "move" entry of acentry to ret when strAccount is "*" or the
// entry's own account.
void AcentryToJSON(const CAccountingEntry& acentry, const std::string& strAccount, UniValue& ret);

#endif // VESTRALON_WALLET_RPCHISTORY_H
