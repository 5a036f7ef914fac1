// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_WALLETVIEW_H
#define VESTRALON_QT_WALLETVIEW_H

// One wallet's pages in a stack (overview, history, receive, send, in that
// order), its two address books (separate windows, not pages) and the
// wallet flows the main window reaches through the frame: encryption,
// passphrase change, unlocking (also the wallet model's requireUnlock, so
// an unlock request waits for the user), backup, and a progress dialog
// while the wallet reports long work. New transactions of the history
// table are announced as incomingTransaction, once per inserted batch and
// never during initial download or a replay of held-back notifications.
//
// Ownership: the pages, the address books and the export button are
// children of the view; the client, wallet and main window are not owned.
// The progress dialog has no parent and lives from a report of 0 to one of
// 100. Sign/verify dialogs are made per request and delete themselves when
// closed. GUI thread only.
//
// walletview.cpp keeps each page's creation, wiring and model hand-over in
// a block named after the page.

#include <qt/addressbookpage.h>
#include <qt/overviewpage.h>
#include <qt/receivecoinsdialog.h>
#include <qt/sendcoinsdialog.h>
#include <util/amount.h>

#include <QModelIndex>
#include <QStackedWidget>
#include <QString>

class ClientModel;
class KorvaneGUI;
class PlatformStyle;
class SendCoinsRecipient;
class TransactionView;
class WalletModel;

class QProgressDialog;
class QPushButton;

class WalletView : public QStackedWidget
{
    Q_OBJECT

public:
    explicit WalletView(const PlatformStyle* platformStyle, QWidget* parent);
    ~WalletView() override;

    // Wires the view's signals and the overview's clicks to the window;
    // null does nothing.
    void setKorvaneGUI(KorvaneGUI* gui);
    // Passed to the overview and send pages.
    void setClientModel(ClientModel* clientModel);
    // Never null. Hands the model to the pages and the address books and
    // connects its signals.
    void setWalletModel(WalletModel* walletModel);

    // The send page's answer.
    bool handlePaymentRequest(const SendCoinsRecipient& recipient);
    // Passed to the overview page.
    void showOutOfSyncWarning(bool fShow);

    // The page shown (the page itself, not the scroll area it may sit in).
    QWidget* currentPage() const;

    // The parts, for the frame's tests.
    QWidget* overviewWidget() const { return overviewPage; }
    QWidget* historyWidget() const { return transactionsPage; }
    QWidget* receiveWidget() const { return receiveCoinsPage; }
    QWidget* sendWidget() const { return sendCoinsPage; }
    QWidget* sendingBookWidget() const { return usedSendingAddressesPage; }
    QWidget* receivingBookWidget() const { return usedReceivingAddressesPage; }
    QProgressDialog* progressDialogWindow() const { return progressDialog; }

private:
    // Shows `page`, or the scroll area that holds it.
    void showPage(QWidget* page);
    ClientModel* clientModel = nullptr;
    WalletModel* walletModel = nullptr;

    // --- overview page (OverviewPage) ---
    OverviewPage* overviewPage;
    // --- history page: the transaction view (TransactionView) above the
    //     export button ---
    QWidget* transactionsPage;
    TransactionView* transactionView;
    QPushButton* exportButton;
    // --- receive page (ReceiveCoinsDialog) ---
    ReceiveCoinsDialog* receiveCoinsPage;
    // --- send page (SendCoinsDialog) ---
    SendCoinsDialog* sendCoinsPage;
    // --- address books (AddressBookPage, ManageMode) ---
    AddressBookPage* usedSendingAddressesPage;
    AddressBookPage* usedReceivingAddressesPage;

    QProgressDialog* progressDialog = nullptr;
    const PlatformStyle* platformStyle;

Q_SIGNALS:
    void showNormalIfMinimized();
    void message(const QString& title, const QString& message, unsigned int style);
    void encryptionStatusChanged(int status);
    void hdEnabledStatusChanged(int hdEnabled);
    void incomingTransaction(const QString& date, int unit, const CAmount& amount, const QString& type,
                             const QString& address, const QString& label);
    void outOfSyncWarningClicked();

public Q_SLOTS:
    void gotoOverviewPage();
    void gotoHistoryPage();
    void gotoReceiveCoinsPage();
    void gotoSendCoinsPage(QString addr = QString());
    void gotoSignMessageTab(QString addr = QString());
    void gotoVerifyMessageTab(QString addr = QString());

    void processNewTransaction(const QModelIndex& parent, int start, int end);
    void encryptWallet(bool status);
    void backupWallet();
    void changePassphrase();
    void unlockWallet();

    void usedSendingAddresses();
    void usedReceivingAddresses();

    void updateEncryptionStatus();
    void showProgress(const QString& title, int nProgress);
    void requestedSyncWarningInfo();
};

#endif // VESTRALON_QT_WALLETVIEW_H
