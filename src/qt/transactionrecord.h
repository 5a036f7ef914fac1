// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRANSACTIONRECORD_H
#define VESTRALON_QT_TRANSACTIONRECORD_H

// One row of the wallet's transaction history. A wallet transaction becomes
// zero, one or several records (decomposeTransaction); each carries its
// amounts, its counterparty text and a lazily computed status.
//
// Threads and locks: decomposeTransaction and updateStatus read wallet and
// chain state; the caller holds cs_main and then the wallet's cs_wallet.
// statusUpdateNeeded needs cs_main. showTransaction may run on any thread
// under that thread's locks. Everything else is a plain value operation.

#include <util/amount.h>
#include <util/uint256.h>

#include <QList>
#include <QString>

#include <cstdint>
#include <string>

class CWallet;
class CWalletTx;

/** How far a record's transaction is confirmed and how it sorts. */
class TransactionRecordStatus
{
public:
    enum Code {
        Confirmed = 0,     // >= RecommendedNumConfirmations, or a mature mined output
        OpenUntilDate = 1, // not final, lock time is a date
        OpenForBlocks = 2, // not final, lock time is a height
        Offline = 3,       // stale (over 120 s) and never requested
        Unconfirmed = 4,   // depth 0
        Confirming = 5,    // depth 1 .. RecommendedNumConfirmations-1
        Conflicted = 6,    // a conflicting transaction is confirmed
        Abandoned = 7,     // depth 0, marked abandoned
        Immature = 8,      // mined, in the active chain, not mature
        NotRelayed = 9,    // mined, not mature, block never requested
        NotAccepted = 10   // mined, not mature, not in the active chain
    };

    bool countsForBalance = false;
    // "%010d-%01d-%010u-%03d": block height (2147483647 when none),
    // coinbase flag, time received, output index; text order is
    // chronological.
    std::string sortKey;
    int maturesIn = 0;
    int code = Offline;
    int64_t depth = 0;
    // Blocks still to come (OpenForBlocks) or the lock time (OpenUntilDate).
    int64_t openFor = 0;
    // Active chain height of the last computation; -1 means never.
    int lastHeight = -1;
};

class TransactionRecord
{
public:
    enum Type {
        Other = 0,
        Mined = 1,
        SentToAddress = 2,
        SentToOther = 3,
        ReceivedWithAddress = 4,
        ReceivedFromOther = 5,
        PaymentToSelf = 6
    };

    // Confirmations from which a normal transaction is Confirmed.
    static const int RecommendedNumConfirmations = 6;

    TransactionRecord(const uint256& hashIn, int64_t timeIn);
    TransactionRecord(const uint256& hashIn, int64_t timeIn, int typeIn, const std::string& addressIn,
                      const CAmount& debitIn, const CAmount& creditIn);

    // False only for a coinbase whose depth in the active chain is not
    // positive (a mined block that left the chain, or not yet connected).
    static bool showTransaction(const CWalletTx& wtx);
    // The records of wtx in output order, possibly none. Locks: see above.
    static QList<TransactionRecord> decomposeTransaction(const CWallet* wallet, const CWalletTx& wtx);

    uint256 hash;
    int64_t time;
    int type;
    std::string address;
    CAmount debit;  // zero or negative
    CAmount credit; // zero or positive
    int outputIndex;
    TransactionRecordStatus status;
    bool involvesWatchOnly;
    // The wallet's insertion counter of the transaction (nOrderPosition,
    // -1 when none was assigned); orders transactions of the same time.
    int64_t orderPos = -1;

    QString getTxID() const;
    int getOutputIndex() const;
    // Recomputes status from wtx and the active chain. Locks: see above.
    void updateStatus(const CWalletTx& wtx);
    // The active chain's height differs from status.lastHeight (cs_main).
    bool statusUpdateNeeded() const;
};

#endif // VESTRALON_QT_TRANSACTIONRECORD_H
