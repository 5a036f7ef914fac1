// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_WALLETMODELTRANSACTION_H
#define VESTRALON_QT_WALLETMODELTRANSACTION_H

#include <qt/sendcoinsrecipient.h>
#include <util/amount.h>

#include <QList>

#include <cstdint>
#include <memory>

class CReserveKey;
class CWallet;
class CWalletTx;

/**
 * One send batch of the send page: the recipients, the wallet transaction
 * that WalletModel::prepareTransaction creates and sendCoins commits, the
 * reserved change key and the fee the wallet asked for.
 *
 * Ownership: the caller owns the object (one per send, usually on the
 * stack); the object owns its wallet transaction and its change-key
 * reservation. The wallet copies what it stores, so the wallet transaction
 * is never shared with it.
 *
 * Lifetime: dropping the object without a commit returns the reserved
 * change key to the key pool; after a commit the wallet has kept the key.
 * The wallet passed to newPossibleKeyChange must outlive the object.
 *
 * Threads: GUI thread only; no lock of its own.
 */
class WalletModelTransaction
{
public:
    explicit WalletModelTransaction(const QList<SendCoinsRecipient>& recipients);
    // Returns an unkept change key to the pool, then frees the transaction.
    ~WalletModelTransaction();
    WalletModelTransaction(const WalletModelTransaction&) = delete;
    WalletModelTransaction& operator=(const WalletModelTransaction&) = delete;

    QList<SendCoinsRecipient> getRecipients() const;

    CWalletTx* getTransaction() const;
    // Virtual size of the current transaction (signature-operation cost 0).
    unsigned int getTransactionSize();

    void setTransactionFee(const CAmount& newFee);
    CAmount getTransactionFee() const;

    // Sum of the recipients' amounts as they stand (after reassignAmounts,
    // what the outputs really pay).
    CAmount getTotalTransactionAmount() const;

    // A new change-key reservation on wallet. A reservation made by an
    // earlier call is released first (its key goes back to the pool unless
    // it was kept).
    void newPossibleKeyChange(CWallet* wallet);
    // Still owned by this object; null before newPossibleKeyChange.
    CReserveKey* getPossibleKeyChange();

    // Writes into each recipient the amount its outputs carry in the created
    // transaction (they differ from the entered ones when the fee was taken
    // from amounts). Relies on the wallet keeping the recipients' outputs in
    // order and inserting change at nChangePosRet (-1: none). Outputs that
    // the transaction does not have leave the recipient's amount alone.
    void reassignAmounts(int nChangePosRet);

private:
    QList<SendCoinsRecipient> recipients;
    std::unique_ptr<CWalletTx> walletTransaction;
    std::unique_ptr<CReserveKey> keyChange;
    CAmount fee;
};

#endif // VESTRALON_QT_WALLETMODELTRANSACTION_H
