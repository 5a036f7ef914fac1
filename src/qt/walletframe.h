// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_WALLETFRAME_H
#define VESTRALON_QT_WALLETFRAME_H

// The main window's central widget while the wallet is enabled: a stack
// holding one WalletView per wallet name (the program registers its one
// wallet as KorvaneGUI::DEFAULT_WALLET), in front of a "No wallet has been
// loaded." label that shows while no view is current. The frame routes the
// main window's navigation to every view and its wallet actions to the
// current one; with no current view they do nothing.
//
// Ownership: the views are children of the frame and live until it is
// destroyed; removeWallet and removeAllWallets only take them off the stack
// (the main window removes them before the wallet model is deleted). The
// main window, the platform style and the client model are not owned.
// GUI thread only.

#include <QFrame>
#include <QMap>
#include <QString>

class ClientModel;
class KorvaneGUI;
class PlatformStyle;
class SendCoinsRecipient;
class WalletModel;
class WalletView;

class QStackedWidget;

class WalletFrame : public QFrame
{
    Q_OBJECT

public:
    explicit WalletFrame(const PlatformStyle* platformStyle, KorvaneGUI* gui = nullptr);
    ~WalletFrame() override;

    void setClientModel(ClientModel* clientModel);

    // False (and nothing changes) without a main window, a client model or
    // a wallet model, or when a view of that name exists. The new view does
    // not become current: call setCurrentWallet.
    bool addWallet(const QString& name, WalletModel* walletModel);
    bool setCurrentWallet(const QString& name);
    bool removeWallet(const QString& name);
    void removeAllWallets();

    // The current view's answer; false without one.
    bool handlePaymentRequest(const SendCoinsRecipient& recipient);

    // Stored for views added later and passed to every view.
    void showOutOfSyncWarning(bool fShow);

    // The stack's current page when it is a wallet view, else null.
    WalletView* currentWalletView() const;

Q_SIGNALS:
    void requestedSyncWarningInfo();

public Q_SLOTS:
    void gotoOverviewPage();
    void gotoHistoryPage();
    void gotoReceiveCoinsPage();
    void gotoSendCoinsPage(QString addr = QString());
    void gotoSignMessageTab(QString addr = QString());
    void gotoVerifyMessageTab(QString addr = QString());

    void encryptWallet(bool status);
    void backupWallet();
    void changePassphrase();
    void unlockWallet();

    void usedSendingAddresses();
    void usedReceivingAddresses();

    void outOfSyncWarningClicked();

private:
    QStackedWidget* walletStack;
    KorvaneGUI* gui;
    ClientModel* clientModel = nullptr;
    QMap<QString, WalletView*> mapWalletViews;
    // Until the main window's first showOutOfSyncWarning a new wallet is
    // taken to be behind: its balances may be incomplete.
    bool bOutOfSync = true;
    const PlatformStyle* platformStyle;
};

#endif // VESTRALON_QT_WALLETFRAME_H
