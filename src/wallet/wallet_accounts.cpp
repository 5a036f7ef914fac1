// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Order positions of the wallet's history: transactions and accounting
// entries renumbered by time when some lack a position.

#include "wallet/wallet.h"

#include <algorithm>
#include <map>

WalletDBResult CWallet::ReorderTransactions()
{
    LOCK(cs_wallet);
    CWalletDB walletdb(strWalletFileName);

    // By time; at equal times transactions before entries, each in its
    // listing order. Entries of every account take part, so that no
    // account keeps entries without a position.
    typedef std::multimap<int64_t, TxPair> TxItemsByTime;
    TxItemsByTime txByTime;
    for (auto& item : mapWallet) {
        CWalletTx* wtx = &item.second;
        txByTime.insert(std::make_pair((int64_t)wtx->nReceivedTime, TxPair(wtx, nullptr)));
    }
    std::list<CAccountingEntry> acentries;
    walletdb.ListAccountCreditDebit("*", acentries);
    for (CAccountingEntry& entry : acentries) {
        txByTime.insert(std::make_pair(entry.nTime, TxPair(nullptr, &entry)));
    }

    nNextOrderPos = 0;
    std::vector<int64_t> nOrderPosOffsets;
    for (auto& item : txByTime) {
        CWalletTx* const pwtx = item.second.first;
        CAccountingEntry* const pacentry = item.second.second;
        int64_t& nOrderPos = pwtx ? pwtx->nOrderPosition : pacentry->nOrderPosition;

        if (nOrderPos == -1) {
            nOrderPos = nNextOrderPos++;
            nOrderPosOffsets.push_back(nOrderPos);
        } else {
            const int64_t nOrderPosOff =
                std::count_if(nOrderPosOffsets.begin(), nOrderPosOffsets.end(), [&](int64_t n) { return n <= nOrderPos; });
            nOrderPos += nOrderPosOff;
            nNextOrderPos = std::max(nNextOrderPos, nOrderPos + 1);
            if (!nOrderPosOff) continue;
        }
        const bool fWritten = pwtx ? walletdb.WriteTx(*pwtx) : walletdb.WriteAccountingEntry(pacentry->nEntryNumber, *pacentry);
        if (!fWritten) return WALLETDB_LOAD_FAIL;
    }
    walletdb.WriteOrderPosNext(nNextOrderPos);
    return WALLETDB_LOAD_OK;
}
