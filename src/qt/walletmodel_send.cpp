// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// WalletModel: preparing a send batch (checks, creation and signing by the
// wallet) and sending it (annotation, commitment, address book, coinsSent).
// Both run on the GUI thread and block on cs_main, then cs_wallet.

#include <qt/walletmodel.h>

#include <qt/paymentserver.h>
#include <qt/walletmodeltransaction.h>

#include <common/base58.h>
#include <consensus/validationstate.h>
#include <net/net.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <util/streams.h>
#include <util/ui_interface.h>
#include <util/version.h>
#include <wallet/wallet.h>

#include <QSet>

#include <string>
#include <utility>
#include <vector>

// The order-form keys stored with a sent transaction.
static const char* const ORDER_FORM_MESSAGE = "Message";
static const char* const ORDER_FORM_PAYMENT_REQUEST = "PaymentRequest";

// total + amount for non-negative amounts, held at MAX_MONEY + 1 once the
// sum leaves the money range: such a total exceeds every balance, and many
// large amounts cannot wrap it.
static CAmount AddToTotal(CAmount total, CAmount amount)
{
    if (total > MAX_MONEY || amount > MAX_MONEY || total + amount > MAX_MONEY) return MAX_MONEY + 1;
    return total + amount;
}

WalletModel::SendCoinsReturn WalletModel::prepareTransaction(WalletModelTransaction& transaction,
                                                             const CCoinControl* coinControl)
{
    CAmount total = 0;
    bool fSubtractFeeFromAmount = false;
    const QList<SendCoinsRecipient> recipients = transaction.getRecipients();
    std::vector<CRecipient> vecSend;

    if (recipients.empty()) return OK;

    QSet<QString> setAddress; // exact texts: a duplicate is the same text twice
    int nAddresses = 0;

    for (const SendCoinsRecipient& rcp : recipients) {
        if (rcp.fSubtractFeeFromAmount) fSubtractFeeFromAmount = true;

        if (rcp.paymentRequest.IsInitialized()) {
            // Its outputs are the merchant's: no address or duplicate check.
            CAmount subtotal = 0;
            const payments::PaymentDetails& details = rcp.paymentRequest.getPaymentDetails();
            for (int i = 0; i < details.outputs_size(); i++) {
                const payments::Output& out = details.outputs(i);
                if (out.amount() == 0) continue;
                // The wire amount is unsigned; beyond the money range it is
                // no amount a transaction can carry.
                if (out.amount() > static_cast<uint64_t>(MAX_MONEY)) return InvalidAmount;
                const CAmount nAmount = static_cast<CAmount>(out.amount());
                subtotal += nAmount;
                const unsigned char* scriptStr = reinterpret_cast<const unsigned char*>(out.script().data());
                CScript scriptPubKey(scriptStr, scriptStr + out.script().size());
                vecSend.push_back(CRecipient{scriptPubKey, nAmount, rcp.fSubtractFeeFromAmount});
                if (subtotal > MAX_MONEY) return InvalidAmount;
            }
            if (subtotal <= 0) return InvalidAmount;
            total = AddToTotal(total, subtotal);
        } else {
            if (!validateAddress(rcp.address)) return InvalidAddress;
            if (rcp.amount <= 0) return InvalidAmount;
            setAddress.insert(rcp.address);
            ++nAddresses;

            CScript scriptPubKey = GetScriptForDestination(CKorvaneAddress(rcp.address.toStdString()).Get());
            vecSend.push_back(CRecipient{scriptPubKey, rcp.amount, rcp.fSubtractFeeFromAmount});
            total = AddToTotal(total, rcp.amount);
        }
    }
    if (setAddress.size() != nAddresses) return DuplicateAddress;

    const CAmount nBalance = getBalance(coinControl);
    if (total > nBalance) return AmountExceedsBalance;

    // The wallet's reason for a creation failure, shown once the node's
    // locks are released: the receiver shows a modal box, and node threads
    // waiting for cs_main would stall until the user closed it.
    bool fCreationFailed = false;
    QString strCreationFailure;
    {
        LOCK2(cs_main, wallet->cs_wallet);

        transaction.newPossibleKeyChange(wallet);

        CAmount nFeeRequired = 0;
        int nChangePosRet = -1;
        std::string strFailReason;

        CWalletTx* newTx = transaction.getTransaction();
        CReserveKey* keyChange = transaction.getPossibleKeyChange();
        const bool fCreated = wallet->CreateTransaction(vecSend, *newTx, *keyChange, nFeeRequired, nChangePosRet,
                                                        strFailReason, coinControl, true);
        transaction.setTransactionFee(nFeeRequired);
        if (fCreated && fSubtractFeeFromAmount) transaction.reassignAmounts(nChangePosRet);

        if (!fCreated) {
            if (!fSubtractFeeFromAmount && AddToTotal(total, nFeeRequired) > nBalance) {
                return SendCoinsReturn(AmountWithFeeExceedsBalance);
            }
            fCreationFailed = true;
            strCreationFailure = QString::fromStdString(strFailReason);
        } else if (nFeeRequired > maxTxFee) {
            return SendCoinsReturn(AbsurdFee);
        }
    }
    if (fCreationFailed) {
        Q_EMIT message(tr("Send Coins"), strCreationFailure, STYLE_MSG_ERROR);
        return TransactionCreationFailed;
    }
    return SendCoinsReturn(OK);
}

WalletModel::SendCoinsReturn WalletModel::sendCoins(WalletModelTransaction& transaction)
{
    QByteArray transaction_array; // the committed transaction, network form
    QString strNotRelayed;        // the pool's reason when it refused the transaction
    bool fRelayRefused = false;
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx* newTx = transaction.getTransaction();
        CReserveKey* keyChange = transaction.getPossibleKeyChange();
        if (!newTx || !newTx->tx || !keyChange) {
            // Not prepared: there is nothing to commit.
            return SendCoinsReturn(TransactionCommitFailed, tr("The transaction was not prepared."));
        }

        for (const SendCoinsRecipient& rcp : transaction.getRecipients()) {
            if (rcp.paymentRequest.IsInitialized()) {
                // Entries added for earlier recipients stay on the
                // uncommitted transaction object.
                if (PaymentServer::verifyExpired(rcp.paymentRequest.getPaymentDetails())) {
                    return SendCoinsReturn(PaymentRequestExpired);
                }
                std::string value;
                rcp.paymentRequest.SerializeToString(&value);
                newTx->vOrderEntries.push_back(std::make_pair(std::string(ORDER_FORM_PAYMENT_REQUEST), value));
            } else if (!rcp.message.isEmpty()) {
                newTx->vOrderEntries.push_back(
                    std::make_pair(std::string(ORDER_FORM_MESSAGE), rcp.message.toStdString()));
            }
        }

        CValidationState state;
        if (!wallet->CommitTransaction(*newTx, *keyChange, g_connman.get(), state)) {
            return SendCoinsReturn(TransactionCommitFailed, QString::fromStdString(state.GetRejectReason()));
        }
        // The wallet keeps a transaction the pool refused and reports the
        // commit as done; the user must not read that as sent. A pool that
        // lacks an input leaves the state valid without a reason.
        if (wallet->GetBroadcastTransactions() && !mempool.exists(newTx->GetHash())) {
            fRelayRefused = true;
            strNotRelayed = QString::fromStdString(state.GetRejectReason());
            if (strNotRelayed.isEmpty()) strNotRelayed = QStringLiteral("missing-inputs");
        }

        CDataStream ssTx(SERTYPE_NETWORK, PROTOCOL_VERSION);
        ssTx << *newTx->tx;
        transaction_array.append(ssTx.data(), static_cast<int>(ssTx.size()));
    }

    // The transaction is the wallet's now: the book and the payment server
    // learn of it whether or not the pool took it.
    for (const SendCoinsRecipient& rcp : transaction.getRecipients()) {
        if (!rcp.paymentRequest.IsInitialized()) {
            const std::string strAddress = rcp.address.toStdString();
            const CTxDestination dest = CKorvaneAddress(strAddress).Get();
            const std::string strLabel = rcp.label.toStdString();
            LOCK(wallet->cs_wallet);
            const auto mi = wallet->mapAddressBook.find(dest);
            if (mi == wallet->mapAddressBook.end()) {
                wallet->SetAddressBook(dest, strLabel, "send");
            } else if (mi->second.name != strLabel) {
                wallet->SetAddressBook(dest, strLabel, ""); // "": keeps the stored purpose
            }
        }
        Q_EMIT coinsSent(wallet, rcp, transaction_array);
    }
    checkBalanceChanged(); // the new balance at once, not at the next poll

    if (fRelayRefused) return SendCoinsReturn(TransactionNotRelayed, strNotRelayed);
    return SendCoinsReturn(OK);
}
