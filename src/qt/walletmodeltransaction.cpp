// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/walletmodeltransaction.h>

#include <node/policy/policy.h>
#include <wallet/wallet.h>

// Carries one send batch from preparation to commit. The constructor copies the recipients and
// makes an empty wallet transaction, which the wallet then fills through the pointer from
// getTransaction. Once that is done, reassignAmounts reads the outputs back into the recipient
// copy, so getRecipients, which returns by value, shows the new amounts only to later calls.
WalletModelTransaction::WalletModelTransaction(const QList<SendCoinsRecipient>& _recipients)
    : recipients(_recipients), walletTransaction(new CWalletTx()), fee(0)
{
}

WalletModelTransaction::~WalletModelTransaction()
{
    // The reservation first: it may return its key to the wallet's pool.
    keyChange.reset();
    walletTransaction.reset();
}

QList<SendCoinsRecipient> WalletModelTransaction::getRecipients() const { return recipients; }

CWalletTx* WalletModelTransaction::getTransaction() const { return walletTransaction.get(); }

unsigned int WalletModelTransaction::getTransactionSize()
{
    if (!walletTransaction || !walletTransaction->tx) return 0;
    return static_cast<unsigned int>(GetVirtualTransactionSize(*walletTransaction->tx, 0));
}

CAmount WalletModelTransaction::getTransactionFee() const { return fee; }

void WalletModelTransaction::setTransactionFee(const CAmount& newFee) { fee = newFee; }

CAmount WalletModelTransaction::getTotalTransactionAmount() const
{
    CAmount totalTransactionAmount = 0;
    for (const SendCoinsRecipient& rcp : recipients) totalTransactionAmount += rcp.amount;
    return totalTransactionAmount;
}

void WalletModelTransaction::newPossibleKeyChange(CWallet* wallet)
{
    // Done before the next line because reset(new ...) alone would construct the second
    // reservation while the first still existed.
    keyChange.reset(); // an earlier, unkept reservation goes back to the pool
    keyChange.reset(new CReserveKey(wallet));
}

CReserveKey* WalletModelTransaction::getPossibleKeyChange() { return keyChange.get(); }

void WalletModelTransaction::reassignAmounts(int nChangePosRet)
{
    if (!walletTransaction || !walletTransaction->tx) return;
    const std::vector<CTxOut>& vout = walletTransaction->tx->vout;
    // The value of the next recipient output, stepping over the change.
    size_t i = 0;
    // The position i is shared by all calls, so recipients must be walked in the order their
    // outputs were created.
    auto nextOutput = [&](CAmount& value) {
        // With outputs 70, 25, 30 and change at 1, the first call yields 70; the second moves i
        // from 1 to 2 and yields 30.
        if (nChangePosRet >= 0 && i == static_cast<size_t>(nChangePosRet)) i++;
        if (i >= vout.size()) return false;
        value = vout[i++].nValue;
        return true;
    };

    for (SendCoinsRecipient& rcp : recipients) {
        if (rcp.paymentRequest.IsInitialized()) {
            CAmount subtotal = 0;
            const payments::PaymentDetails& details = rcp.paymentRequest.getPaymentDetails();
            for (int j = 0; j < details.outputs_size(); j++) {
                // Must match the skip in prepareTransaction; otherwise later recipients would read
                // a neighbour's output.
                if (details.outputs(j).amount() == 0) continue; // no output was made for it
                CAmount value = 0;
                if (nextOutput(value)) subtotal += value;
            }
            rcp.amount = subtotal;
        } else {
            CAmount value = 0;
            if (nextOutput(value)) rcp.amount = value;
        }
    }
}
