// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/transactionfilterproxy.h>

#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>

#include <algorithm>
#include <cstdlib>

const QDateTime TransactionFilterProxy::MIN_DATE = QDateTime::fromTime_t(0);
// The largest unsigned 32-bit time.
const QDateTime TransactionFilterProxy::MAX_DATE = QDateTime::fromTime_t(0xFFFFFFFF);

TransactionFilterProxy::TransactionFilterProxy(QObject* parent)
    : QSortFilterProxyModel(parent), dateFrom(MIN_DATE), dateTo(MAX_DATE), addrPrefix(), typeFilter(ALL_TYPES),
      watchOnlyFilter(WatchOnlyFilter_All), minAmount(0), limitRows(-1), showInactive(true),
      dateFromMs(MIN_DATE.toMSecsSinceEpoch()), dateToMs(MAX_DATE.toMSecsSinceEpoch())
{
}

void TransactionFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    disconnect(confirmationsConnection);
    disconnect(restatedConnection);
    QSortFilterProxyModel::setSourceModel(model);
    table = qobject_cast<TransactionTableModel*>(model);
    // A new block changes what the shown rows read (confirmation counts,
    // status icons) without a data change of every row: repaint them. The
    // rows that may leave the filter or move came as data changes.
    if (table) {
        confirmationsConnection =
            connect(table, &TransactionTableModel::confirmationsChanged, this, &TransactionFilterProxy::repaintRows);
        restatedConnection = connect(table, &TransactionTableModel::rowsRestated, this, [this] {
            if (dynamicSortFilter()) refilter();
        });
    }
}

void TransactionFilterProxy::repaintRows()
{
    // Only the reported rows can be shown.
    const int rows = rowCount();
    if (rows == 0) return;
    for (const int column : {(int)TransactionTableModel::Status, (int)TransactionTableModel::ToAddress})
        Q_EMIT dataChanged(index(0, column), index(rows - 1, column));
}

bool TransactionFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);

    // The history table answers from its records; any other source through
    // its roles.
    TransactionTableModel::FilterFields row;
    qint64 dateMs;
    if (table && table->filterFields(index, row)) {
        dateMs = row.time * 1000;
    } else {
        row.type = index.data(TransactionTableModel::TypeRole).toInt();
        dateMs = index.data(TransactionTableModel::DateRole).toDateTime().toMSecsSinceEpoch();
        row.involvesWatchOnly = index.data(TransactionTableModel::WatchonlyRole).toBool();
        row.address = index.data(TransactionTableModel::AddressRole).toString();
        row.label = index.data(TransactionTableModel::LabelRole).toString();
        row.amount = index.data(TransactionTableModel::AmountRole).toLongLong();
        row.status = index.data(TransactionTableModel::StatusRole).toInt();
    }
    const qint64 amount = std::llabs(row.amount);

    if (!showInactive && row.status == TransactionRecordStatus::Conflicted) return false;
    if (!(TYPE(row.type) & typeFilter)) return false;
    if (row.involvesWatchOnly && watchOnlyFilter == WatchOnlyFilter_No) return false;
    if (!row.involvesWatchOnly && watchOnlyFilter == WatchOnlyFilter_Yes) return false;
    if (dateMs < dateFromMs || dateMs > dateToMs) return false;
    if (!row.address.contains(addrPrefix, Qt::CaseInsensitive) && !row.label.contains(addrPrefix, Qt::CaseInsensitive))
        return false;
    if (amount < minAmount) return false;

    return true;
}

template <typename F>
void TransactionFilterProxy::overEveryRow(int column, F pass)
{
    if (!table) {
        pass();
        return;
    }
    TransactionTableModel::StatusPass statuses(table);
    TransactionTableModel::SortKeys keys;
    if (sortRole() == Qt::EditRole && !isSortLocaleAware()) table->makeSortKeys(column, sortCaseSensitivity(), keys);
    sortKeys = keys.column >= 0 ? &keys : nullptr;
    pass();
    sortKeys = nullptr;
}

void TransactionFilterProxy::sort(int column, Qt::SortOrder order)
{
    // Rows kept in this order already: Qt's sort would return at once, so
    // its keys need not be read either.
    if (dynamicSortFilter() && column == sortColumn() && order == sortOrder()) return;
    overEveryRow(column, [&] { QSortFilterProxyModel::sort(column, order); });
}

bool TransactionFilterProxy::lessThan(const QModelIndex& sourceLeft, const QModelIndex& sourceRight) const
{
    if (sortKeys && sortKeys->column == sourceLeft.column() && sourceRight.column() == sourceLeft.column())
        return sortKeys->less(sourceLeft.row(), sourceRight.row());
    if (table && sortRole() == Qt::EditRole && !isSortLocaleAware()) {
        bool found;
        const bool less = table->editRoleLess(sourceLeft, sourceRight, sortCaseSensitivity(), found);
        if (found) return less;
    }
    return QSortFilterProxyModel::lessThan(sourceLeft, sourceRight);
}

void TransactionFilterProxy::refilter()
{
    // One layout change for the whole: filtered again row by row the proxy
    // would announce each run of rows that leaves or comes back on its own,
    // tens of thousands of runs over a big wallet, each costing the view a
    // pass over its rows. The rows are placed at once (rowCount), while the
    // sort keys are at hand.
    overEveryRow(sortColumn(), [this] {
        invalidate();
        rowCount();
    });
}

void TransactionFilterProxy::setDateRange(const QDateTime& from, const QDateTime& to)
{
    dateFrom = from;
    dateTo = to;
    dateFromMs = from.toMSecsSinceEpoch();
    dateToMs = to.toMSecsSinceEpoch();
    refilter();
}

void TransactionFilterProxy::setAddressPrefix(const QString& _addrPrefix)
{
    addrPrefix = _addrPrefix;
    refilter();
}

void TransactionFilterProxy::setTypeFilter(quint32 modes)
{
    typeFilter = modes;
    refilter();
}

void TransactionFilterProxy::setMinAmount(const CAmount& minimum)
{
    minAmount = minimum;
    refilter();
}

void TransactionFilterProxy::setWatchOnlyFilter(WatchOnlyFilter filter)
{
    watchOnlyFilter = filter;
    refilter();
}

void TransactionFilterProxy::setLimit(int limit) { limitRows = limit; }

void TransactionFilterProxy::setShowInactive(bool _showInactive)
{
    showInactive = _showInactive;
    refilter();
}

int TransactionFilterProxy::rowCount(const QModelIndex& parent) const
{
    if (limitRows != -1) return std::min(QSortFilterProxyModel::rowCount(parent), limitRows);
    return QSortFilterProxyModel::rowCount(parent);
}
