// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRANSACTIONVIEW_H
#define VESTRALON_QT_TRANSACTIONVIEW_H

#include <QWidget>

class PlatformStyle;
class TransactionFilterProxy;
class WalletModel;

class QAction;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLineEdit;
class QMenu;
class QModelIndex;
class QSignalMapper;
class QTableView;

namespace GUIUtil {
class TableViewLastColumnResizingFixer;
}

/**
 * The wallet's history page: a filter bar (watch-only, date, type, search
 * text, minimum amount) over a sortable table of the transaction table
 * model, shown through a TransactionFilterProxy of its own; a date-range
 * bar shown for "Range..."; a context menu of copy, details, abandon,
 * label-edit and external look-up actions; and the CSV export.
 *
 * Ownership: the widgets, the proxy and the column fixer are children of
 * this widget; the wallet model and the platform style are not owned.
 * Details dialogs are top-level windows that delete themselves on close.
 *
 * Every filter, copy and menu action does nothing before setModel, and the
 * row actions do nothing without a selected row. GUI thread only.
 */
class TransactionView : public QWidget
{
    Q_OBJECT

public:
    explicit TransactionView(const PlatformStyle* platformStyle, QWidget* parent = nullptr);

    // Null leaves the view empty. Otherwise builds the proxy over the
    // model's transaction table and sets up the table (sorted by date,
    // newest first) and the external URL actions of the options model.
    void setModel(WalletModel* model);

    // Item data of the date selector.
    enum DateEnum {
        All,
        Today,
        ThisWeek,
        ThisMonth,
        LastMonth,
        ThisYear,
        Range
    };

    enum ColumnWidths {
        STATUS_COLUMN_WIDTH = 30,
        WATCHONLY_COLUMN_WIDTH = 23,
        DATE_COLUMN_WIDTH = 120,
        TYPE_COLUMN_WIDTH = 113,
        AMOUNT_MINIMUM_COLUMN_WIDTH = 120,
        MINIMUM_COLUMN_WIDTH = 23
    };

private:
    WalletModel* model;
    TransactionFilterProxy* transactionProxyModel;
    QTableView* transactionView;

    QComboBox* dateWidget;
    QComboBox* typeWidget;
    QComboBox* watchOnlyWidget;
    QLineEdit* addressWidget;
    QLineEdit* amountWidget;

    QMenu* contextMenu;
    QSignalMapper* mapperThirdPartyTxUrls;

    QFrame* dateRangeWidget;
    QDateTimeEdit* dateFrom;
    QDateTimeEdit* dateTo;
    QAction* abandonAction;

    GUIUtil::TableViewLastColumnResizingFixer* columnResizingFixer;

    // What the table's columns must fit: the largest absolute amount and
    // the widest type text of the model's rows seen so far (rows only come
    // and change; a removed row leaves the columns as wide as they are).
    qint64 widestAmount = 0;
    int typeWidth = TYPE_COLUMN_WIDTH;

    // Looks at the model's rows first..last, then widens the date, type
    // and amount columns where what they show would be cut (the label
    // column gives way).
    void fitColumns(int first, int last);

    QWidget* createDateRangeWidget();
    // The first selected row's index in column 0, or an invalid index.
    QModelIndex firstSelected() const;
    // Selects the view's current row unless it is selected; false when
    // there is no current row.
    bool selectCurrentRow();
    // The row menu for the first selected row, at a point of the screen.
    void popupMenu(const QPoint& globalPos);
    void addThirdPartyTxUrlActions(const QString& setting);

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private Q_SLOTS:
    void contextualMenu(const QPoint&);
    void dateRangeChanged();
    void showDetails();
    void copyAddress();
    void editLabel();
    void copyLabel();
    void copyAmount();
    void copyTxID();
    void copyTxHex();
    void copyTxPlainText();
    void openThirdPartyTxUrl(QString url);
    void updateWatchOnlyColumn(bool fHaveWatchOnly);
    void abandonTx();

Q_SIGNALS:
    void doubleClicked(const QModelIndex&);

    // Fired when a message should be reported to the user.
    void message(const QString& title, const QString& message, unsigned int style);

public Q_SLOTS:
    void chooseDate(int idx);
    void chooseType(int idx);
    void chooseWatchonly(int idx);
    void changedPrefix(const QString& prefix);
    // A text that does not read as an amount in the display unit sets the
    // minimum to zero.
    void changedAmount(const QString& amount);
    void exportClicked();
    // sourceIndex: an index of the transaction table model.
    void focusTransaction(const QModelIndex& sourceIndex);
};

#endif // VESTRALON_QT_TRANSACTIONVIEW_H
