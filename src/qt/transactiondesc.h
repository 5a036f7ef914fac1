// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRANSACTIONDESC_H
#define VESTRALON_QT_TRANSACTIONDESC_H

#include <QObject>
#include <QString>

class CWallet;
class CWalletTx;
class TransactionRecord;

/**
 * The texts the user reads about one wallet transaction: a one-line status
 * and the HTML description of the details dialog.
 *
 * A QObject only for its translation context "TransactionDesc"; never
 * instantiated.
 *
 * Every text taken from outside the program (address-book names, the notes
 * "from", "to", "message" and "comment", order-form messages, merchant
 * names, the transaction dump) is HTML-escaped before it enters the
 * description, so a label cannot inject markup into the pane.
 *
 * GUI thread only.
 */
class TransactionDesc : public QObject
{
    Q_OBJECT

public:
    // Caller holds cs_main and then the wallet's cs_wallet.
    static QString FormatTxStatus(const CWalletTx& wtx);
    // Takes cs_main and then wallet->cs_wallet itself (both recursive, so a
    // caller may already hold them) for the whole description, including
    // the coins-cache look-ups of the debug section (only with -debug).
    // Amounts are in the KorvaneUnits unit `unit`.
    static QString toHTML(CWallet* wallet, CWalletTx& wtx, TransactionRecord* rec, int unit);

private:
    TransactionDesc() {}
};

#endif // VESTRALON_QT_TRANSACTIONDESC_H
