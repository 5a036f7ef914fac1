// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_OVERVIEWPAGE_H
#define VESTRALON_QT_OVERVIEWPAGE_H

#include <util/amount.h>

#include <QWidget>

#include <memory>

class ClientModel;
class PlatformStyle;
class TransactionFilterProxy;
class TxViewDelegate;
class WalletModel;

namespace Ui {
class OverviewPage;
}

QT_BEGIN_NAMESPACE
class QModelIndex;
QT_END_NAMESPACE

/**
 * The wallet view's first page: the six balances in an own and a
 * watch-only column, the five newest transactions, the node's warnings and
 * two buttons that warn while the node is still synchronising.
 *
 * Ownership: the form and the filter proxy of the recent transactions are
 * owned; the models and the platform style are not. Everything runs on the
 * GUI thread; setBalance is called from the wallet model's poll with
 * cs_main and cs_wallet held and only formats the amounts it is given.
 */
class OverviewPage : public QWidget
{
    Q_OBJECT

public:
    explicit OverviewPage(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~OverviewPage();

    void setClientModel(ClientModel* clientModel);
    // A null model, or one without an options model, sets nothing up.
    void setWalletModel(WalletModel* walletModel);
    void showOutOfSyncWarning(bool fShow);

public Q_SLOTS:
    void setBalance(const CAmount& balance, const CAmount& unconfirmedBalance, const CAmount& immatureBalance,
                    const CAmount& watchOnlyBalance, const CAmount& watchUnconfBalance,
                    const CAmount& watchImmatureBalance);

Q_SIGNALS:
    // index is in the transaction table model, not in the proxy.
    void transactionClicked(const QModelIndex& index);
    void outOfSyncWarningClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::OverviewPage* ui;
    ClientModel* clientModel;
    WalletModel* walletModel;
    // -1 until the first balances arrive.
    CAmount currentBalance;
    CAmount currentUnconfirmedBalance;
    CAmount currentImmatureBalance;
    CAmount currentWatchOnlyBalance;
    CAmount currentWatchUnconfBalance;
    CAmount currentWatchImmatureBalance;

    TxViewDelegate* txdelegate;

    // Keeps the recent-transaction list wide enough for the date and the
    // amount of each of its rows, in the current unit.
    void fitTransactionList();
    std::unique_ptr<TransactionFilterProxy> filter;

private Q_SLOTS:
    void updateDisplayUnit();
    void handleTransactionClicked(const QModelIndex& index);
    void updateAlerts(const QString& warnings);
    void updateWatchOnlyLabels(bool showWatchOnly);
    void handleOutOfSyncWarningClicks();
};

#endif // VESTRALON_QT_OVERVIEWPAGE_H
