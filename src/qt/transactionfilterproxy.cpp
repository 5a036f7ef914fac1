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
      watchOnlyFilter(WatchOnlyFilter_All), minAmount(0), limitRows(-1), showInactive(true)
{
}

bool TransactionFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);

    const int type = index.data(TransactionTableModel::TypeRole).toInt();
    const QDateTime datetime = index.data(TransactionTableModel::DateRole).toDateTime();
    const bool involvesWatchAddress = index.data(TransactionTableModel::WatchonlyRole).toBool();
    const QString address = index.data(TransactionTableModel::AddressRole).toString();
    const QString label = index.data(TransactionTableModel::LabelRole).toString();
    const qint64 amount = std::llabs(index.data(TransactionTableModel::AmountRole).toLongLong());
    const int status = index.data(TransactionTableModel::StatusRole).toInt();

    if (!showInactive && status == TransactionRecordStatus::Conflicted) return false;
    if (!(TYPE(type) & typeFilter)) return false;
    if (involvesWatchAddress && watchOnlyFilter == WatchOnlyFilter_No) return false;
    if (!involvesWatchAddress && watchOnlyFilter == WatchOnlyFilter_Yes) return false;
    if (datetime < dateFrom || datetime > dateTo) return false;
    if (!address.contains(addrPrefix, Qt::CaseInsensitive) && !label.contains(addrPrefix, Qt::CaseInsensitive))
        return false;
    if (amount < minAmount) return false;

    return true;
}

void TransactionFilterProxy::setDateRange(const QDateTime& from, const QDateTime& to)
{
    dateFrom = from;
    dateTo = to;
    invalidateFilter();
}

void TransactionFilterProxy::setAddressPrefix(const QString& _addrPrefix)
{
    addrPrefix = _addrPrefix;
    invalidateFilter();
}

void TransactionFilterProxy::setTypeFilter(quint32 modes)
{
    typeFilter = modes;
    invalidateFilter();
}

void TransactionFilterProxy::setMinAmount(const CAmount& minimum)
{
    minAmount = minimum;
    invalidateFilter();
}

void TransactionFilterProxy::setWatchOnlyFilter(WatchOnlyFilter filter)
{
    watchOnlyFilter = filter;
    invalidateFilter();
}

void TransactionFilterProxy::setLimit(int limit) { limitRows = limit; }

void TransactionFilterProxy::setShowInactive(bool _showInactive)
{
    showInactive = _showInactive;
    invalidateFilter();
}

int TransactionFilterProxy::rowCount(const QModelIndex& parent) const
{
    if (limitRows != -1) return std::min(QSortFilterProxyModel::rowCount(parent), limitRows);
    return QSortFilterProxyModel::rowCount(parent);
}
