// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/bantablemodel.h>

#include <net/net.h>
#include <qt/clientmodel.h>
#include <qt/tablemodelutil.h>

#include <QDateTime>
#include <QLocale>
#include <QList>

#include <algorithm>

// Descending order swaps the operands instead of negating the result, so equal rows still compare
// as false both ways, as std::stable_sort requires. A column other than these two makes all rows
// equal and leaves their order alone.
bool BannedNodeLessThan::operator()(const CCombinedBan& left, const CCombinedBan& right) const
{
    const CCombinedBan* a = &left;
    const CCombinedBan* b = &right;
    if (order == Qt::DescendingOrder) std::swap(a, b);
    switch (column) {
    case BanTableModel::Address: return a->subnet.ToString().compare(b->subnet.ToString()) < 0;
    case BanTableModel::Bantime: return a->entry.nBanUntil < b->entry.nBanUntil;
    }
    return false;
}

class BanTablePriv
{
public:
    // index() hands out pointers to these elements, so an index taken before a refresh must not be
    // used after it.
    QList<CCombinedBan> rows;
    // -1 means that no sort was asked for yet: the rows keep the order of the ban map. The choice
    // is kept across refreshes.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    void refreshBanlist()
    {
        banmap_t banMap;
        // Without a connection manager the list becomes empty.
        if (g_connman) {
            // GetBanned keeps run-out entries until a sweep; sweep first so
            // the view lists only bans still in force.
            g_connman->SweepBanned();
            g_connman->GetBanned(banMap);
        }
        rows.clear();
        rows.reserve(int(banMap.size()));
        for (const auto& ban : banMap) rows.append(CCombinedBan{ban.first, ban.second});
        if (sortColumn >= 0) std::stable_sort(rows.begin(), rows.end(), BannedNodeLessThan(sortColumn, sortOrder));
    }
};

BanTableModel::BanTableModel(ClientModel* parent)
    : QAbstractTableModel(parent), clientModel(parent), priv(new BanTablePriv)
{
    columns << tr("IP/Netmask") << tr("Banned Until");
    refresh();
}

// Defined here because unique_ptr needs the complete BanTablePriv to delete it, and the header
// only declares that class.
BanTableModel::~BanTableModel() = default;

int BanTableModel::rowCount(const QModelIndex&) const { return priv->rows.size(); }

int BanTableModel::columnCount(const QModelIndex&) const { return columns.length(); }

QVariant BanTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    const auto* rec = static_cast<const CCombinedBan*>(index.internalPointer());
    switch (index.column()) {
    case Address: return QString::fromStdString(rec->subnet.ToString());
    case Bantime: {
        // nBanUntil is added as seconds from the epoch, so 86400 gives 2 January 1970, 00:00 UTC,
        // shown in local time.
        QDateTime date = QDateTime::fromMSecsSinceEpoch(0);
        date = date.addSecs(rec->entry.nBanUntil);
        return QLocale::system().toString(date, QLocale::LongFormat);
    }
    }
    return QVariant();
}

QVariant BanTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GUIUtil::ColumnHeader(columns, section, orientation, role);
}

Qt::ItemFlags BanTableModel::flags(const QModelIndex& index) const
{
    return GUIUtil::ReadOnlyRowFlags(index);
}

QModelIndex BanTableModel::index(int row, int column, const QModelIndex&) const
{
    if (row >= 0 && row < priv->rows.size()) {
        return createIndex(row, column, const_cast<CCombinedBan*>(&priv->rows[row]));
    }
    return QModelIndex();
}

void BanTableModel::refresh()
{
    Q_EMIT layoutAboutToBeChanged();
    priv->refreshBanlist();
    Q_EMIT layoutChanged();
}

// Takes the ban list anew instead of reordering the old copy, so sorting can also change which
// rows there are. A negative column switches sorting off.
void BanTableModel::sort(int column, Qt::SortOrder order)
{
    priv->sortColumn = column;
    priv->sortOrder = order;
    refresh();
}

// Judges the copy made by the last refresh, not the manager's current list.
bool BanTableModel::shouldShow() { return priv->rows.size() > 0; }
