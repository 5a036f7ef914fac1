// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRANSACTIONFILTERPROXY_H
#define VESTRALON_QT_TRANSACTIONFILTERPROXY_H

#include <qt/transactiontablemodel.h>
#include <util/amount.h>

#include <QDateTime>
#include <QPointer>
#include <QSortFilterProxyModel>

class TransactionTableModel;

/**
 * Sorts and filters the rows of a TransactionTableModel for a view: by date
 * range, record type, watch-only involvement, a search text found in the
 * address or the label, a minimum absolute amount and, optionally, without
 * conflicted rows; a row limit caps the reported row count.
 *
 * Runs on the GUI thread. Every row test makes a source index, which
 * refreshes that row's status when the core locks are free. Over the
 * history table, a new block re-runs the row test only for the rows the
 * table announces as changed (or, when it announces many rows at once,
 * filters and sorts every row again as one layout change); the shown rows
 * are repainted.
 */
class TransactionFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TransactionFilterProxy(QObject* parent = nullptr);

    // Earliest and latest date accepted by default (every row).
    static const QDateTime MIN_DATE;
    static const QDateTime MAX_DATE;
    // Every record type.
    static const quint32 ALL_TYPES = 0xFFFFFFFF;

    // The mask bit of a TransactionRecord::Type.
    static quint32 TYPE(int type) { return 1u << type; }

    enum WatchOnlyFilter {
        WatchOnlyFilter_All, // no filtering
        WatchOnlyFilter_Yes, // only rows that involve watch-only
        WatchOnlyFilter_No   // only rows that do not
    };

    // Both ends inclusive.
    void setDateRange(const QDateTime& from, const QDateTime& to);
    // Searched in the address and in the label, anywhere and without regard
    // to case; empty accepts all.
    void setAddressPrefix(const QString& addrPrefix);
    void setTypeFilter(quint32 modes);
    // Rows whose absolute amount is below this are hidden.
    void setMinAmount(const CAmount& minimum);
    void setWatchOnlyFilter(WatchOnlyFilter filter);
    // At most this many rows are reported (-1: no limit). Takes effect at the
    // next row count; the filter is not re-run.
    void setLimit(int limit);
    // False hides conflicted rows (abandoned ones stay).
    void setShowInactive(bool showInactive);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Over a TransactionTableModel the row test reads the records directly,
    // and a refresh of the confirmations repaints the shown rows.
    void setSourceModel(QAbstractItemModel* sourceModel) override;
    // Over the history table: with every row's status brought up to date
    // once and the column's sort keys read once, into arrays.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    // Over the history table sorting by the edit role, compares the records'
    // fields where the role is a number or the status key; otherwise the
    // base comparison.
    bool lessThan(const QModelIndex& source_left, const QModelIndex& source_right) const override;

private:
    // Filters and sorts every row again, as one layout change.
    void refilter();
    // Runs pass (a sort or a re-filter of every row) over the history table
    // as sort() describes.
    template <typename F>
    void overEveryRow(int column, F pass);
    // The keys of the sort running now, else null.
    const TransactionTableModel::SortKeys* sortKeys = nullptr;
    QDateTime dateFrom;
    QDateTime dateTo;
    QString addrPrefix;
    quint32 typeFilter;
    WatchOnlyFilter watchOnlyFilter;
    CAmount minAmount;
    int limitRows;
    bool showInactive;
    // dateFrom and dateTo as milliseconds since 1970.
    qint64 dateFromMs;
    qint64 dateToMs;
    // The source when it is the history table, else null (also once the
    // table is gone).
    QPointer<TransactionTableModel> table;
    QMetaObject::Connection confirmationsConnection;
    QMetaObject::Connection restatedConnection;

    // A data change of the Status and ToAddress columns of every row.
    void repaintRows();
};

#endif // VESTRALON_QT_TRANSACTIONFILTERPROXY_H
