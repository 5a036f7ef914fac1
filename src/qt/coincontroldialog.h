// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_COINCONTROLDIALOG_H
#define VESTRALON_QT_COINCONTROLDIALOG_H

#include <util/amount.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QString>
#include <QTreeWidgetItem>

class CCoinControl;
class PlatformStyle;
class WalletModel;

namespace Ui {
class CoinControlDialog;
}

#define ASYMP_UTF8 "\xE2\x89\x88"

// A row of the coin list: amounts, dates and confirmations sort by their
// numbers (Qt::UserRole, a 64-bit integer; rows without one count as 0),
// every other column by its text.
class CCoinControlWidgetItem : public QTreeWidgetItem
{
public:
    explicit CCoinControlWidgetItem(QTreeWidget* parent, int type = Type) : QTreeWidgetItem(parent, type) {}
    explicit CCoinControlWidgetItem(QTreeWidgetItem* parent, int type = Type) : QTreeWidgetItem(parent, type) {}
    ~CCoinControlWidgetItem() override = default;

    bool operator<(const QTreeWidgetItem& other) const override;
};

/**
 * The coin control dialog: the wallet's available coins, flat or grouped
 * under the address their value came from, each with a check box that puts
 * it into or out of the process-wide selection `coinControl`; coins can be
 * locked and unlocked; a summary of a transaction spending the selection
 * (updateLabels) sits above the list. Every change takes effect at once.
 *
 * The three statics are shared with the send page and outlive every dialog:
 * coinControl (written here and by the send page), payAmounts and
 * fSubtractFeeFromAmount (written by the send page before each summary).
 * None is guarded: GUI thread only.
 *
 * The wallet model is not owned; the dialog reads the wallet only through
 * it, and its coin operations take cs_main and cs_wallet themselves.
 * Settings (QSettings): nCoinControlMode (true: list mode),
 * nCoinControlSortColumn, nCoinControlSortOrder; read by the constructor,
 * written by the destructor.
 */
class CoinControlDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CoinControlDialog(const PlatformStyle* platformStyle, QWidget* parent = nullptr);
    ~CoinControlDialog();

    // Null leaves the list empty; so does a model without its options or
    // address table model. Otherwise fills the list and the summary.
    void setModel(WalletModel* model);

    // The summary of a transaction spending exactly the selected coins and
    // paying payAmounts, written into the labels named labelCoinControl*
    // found among the dialog's descendants (labelCoinControlInsuffFunds is
    // optional; every other one must exist). Selected coins found spent are
    // dropped from the selection. Nothing happens for a null model.
    static void updateLabels(WalletModel* model, QDialog* dialog);

    static QList<CAmount> payAmounts;
    static CCoinControl* coinControl;
    static bool fSubtractFeeFromAmount;

    enum {
        COLUMN_CHECKBOX = 0,
        COLUMN_AMOUNT,
        COLUMN_LABEL,
        COLUMN_ADDRESS,
        COLUMN_DATE,
        COLUMN_CONFIRMATIONS,
        COLUMN_TXHASH,
        COLUMN_VOUT_INDEX,
    };

private:
    Ui::CoinControlDialog* ui;
    WalletModel* model;
    int sortColumn;
    Qt::SortOrder sortOrder;

    QMenu* contextMenu;
    // The row the context menu was last opened on; null once the list is
    // refilled (its rows are gone then).
    QTreeWidgetItem* contextMenuItem;
    QAction* copyTransactionHashAction;
    QAction* lockAction;
    QAction* unlockAction;

    const PlatformStyle* platformStyle;

    void sortView(int column, Qt::SortOrder order);
    void updateView();
    // Widens the amount and date columns where their texts would be cut.
    void fitColumns();

private Q_SLOTS:
    void showMenu(const QPoint& point);
    void copyAmount();
    void copyLabel();
    void copyAddress();
    void copyTransactionHash();
    void lockCoin();
    void unlockCoin();
    void clipboardQuantity();
    void clipboardAmount();
    void clipboardFee();
    void clipboardAfterFee();
    void clipboardBytes();
    void clipboardLowOutput();
    void clipboardChange();
    void radioTreeMode(bool checked);
    void radioListMode(bool checked);
    void viewItemChanged(QTreeWidgetItem* item, int column);
    void headerSectionClicked(int logicalIndex);
    void buttonBoxClicked(QAbstractButton* button);
    void buttonSelectAllClicked();
    void updateLabelLocked();
};

#endif // VESTRALON_QT_COINCONTROLDIALOG_H
