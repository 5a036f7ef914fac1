// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/peertablemodel.h>

#include <node/validation.h>
#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/tablemodelutil.h>

#include <QTimer>

#include <algorithm>
#include <map>

// Backs a peer table with a list of rows that is rebuilt whole on each refresh. The constructor, a
// timer tick and a sort request all run the same rebuild: take a snapshot, try to add sync
// statistics, sort by the remembered column, then map node ids to row numbers. Model indexes carry
// pointers into these rows, so an index or row pointer holds only until the next rebuild. The
// comparison here swaps its operands for descending order rather than negating the result, so
// equal rows still compare false both ways, as the sort requires.
bool NodeLessThan::operator()(const CNodeCombinedStats& left, const CNodeCombinedStats& right) const
{
    const CNodeStats* a = &left.peerStats;
    const CNodeStats* b = &right.peerStats;
    if (order == Qt::DescendingOrder) std::swap(a, b);
    switch (column) {
    case PeerTableModel::NetNodeId: return a->nodeid < b->nodeid;
    case PeerTableModel::Address: return a->addrName.compare(b->addrName) < 0;
    case PeerTableModel::Subversion: return a->cleanSubVer.compare(b->cleanSubVer) < 0;
    case PeerTableModel::Ping: return a->dMinPing < b->dMinPing;
    }
    return false;
}

// Keeps the sort choice beside the rows, so the order the view asked for survives each rebuild.
class PeerTablePriv
{
public:
    QList<CNodeCombinedStats> rows;
    // -1 until sort() is called; rows then stay in snapshot order.
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    std::map<NodeId, int> rowByNodeId;
    PeerTableModel::StatsSource source;

    void refreshPeers()
    {
        rows.clear();
        std::vector<CNodeStats> snapshot;
        if (source) {
            source(snapshot);
        } else if (g_connman) {
            g_connman->GetNodeStats(snapshot);
        }
        rows.reserve(int(snapshot.size()));
        for (const CNodeStats& stats : snapshot) {
            CNodeCombinedStats row;
            row.peerStats = stats;
            row.syncStats.nMisbehavior = 0;
            row.syncStats.nSyncHeight = -1;
            row.syncStats.nCommonHeight = -1;
            row.syncStatsAvailable = false;
            rows.append(row);
        }
        {
            // Never wait for the node: with cs_main busy the rows keep
            // their preset sync statistics.
            TRY_LOCK(cs_main, lockMain);
            // cs_main is held for this loop only: the enclosing block ends before the sort, so
            // sorting does not hold up the node.
            if (lockMain) {
                for (CNodeCombinedStats& row : rows) {
                    row.syncStatsAvailable = GetNodeStateStats(row.peerStats.nodeid, row.syncStats);
                }
            }
        }
        // Stable, so peers with equal keys keep their snapshot order: pings of 30, 10, 30 sort
        // ascending as the second, first, third peer.
        if (sortColumn >= 0) std::stable_sort(rows.begin(), rows.end(), NodeLessThan(sortColumn, sortOrder));
        rowByNodeId.clear();
        // Built after the sort because it stores final positions; if an id occurred twice, emplace
        // would keep the first row.
        for (int i = 0; i < rows.size(); ++i) rowByNodeId.emplace(rows[i].peerStats.nodeid, i);
    }
};

PeerTableModel::PeerTableModel(ClientModel* parent)
    : QAbstractTableModel(parent), clientModel(parent), priv(new PeerTablePriv), refreshTimer(nullptr)
{
    columns << tr("NodeId") << tr("Node/Service") << tr("User Agent") << tr("Ping");
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(250);
    connect(refreshTimer, &QTimer::timeout, this, &PeerTableModel::refresh);
    // Fills the rows at once from g_connman, as no other source can be set yet; the timer stays
    // idle until startAutoRefresh.
    refresh();
}

// Defined here, where PeerTablePriv is complete, because unique_ptr needs the full type to delete
// it.
PeerTableModel::~PeerTableModel() = default;

// Takes effect at the next refresh; the current rows stay.
void PeerTableModel::setStatsSource(StatsSource source) { priv->source = std::move(source); }

void PeerTableModel::startAutoRefresh() { refreshTimer->start(); }

void PeerTableModel::stopAutoRefresh() { refreshTimer->stop(); }

int PeerTableModel::rowCount(const QModelIndex&) const { return priv->rows.size(); }

int PeerTableModel::columnCount(const QModelIndex&) const { return columns.length(); }

QVariant PeerTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return QVariant();
    const auto* rec = static_cast<const CNodeCombinedStats*>(index.internalPointer());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NetNodeId: return qint64(rec->peerStats.nodeid);
        case Address: return QString::fromStdString(rec->peerStats.addrName);
        case Subversion: return QString::fromStdString(rec->peerStats.cleanSubVer);
        case Ping: return GUIUtil::formatPingTime(rec->peerStats.dMinPing);
        }
    } else if (role == Qt::TextAlignmentRole && index.column() == Ping) {
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant PeerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return GUIUtil::ColumnHeader(columns, section, orientation, role);
}

Qt::ItemFlags PeerTableModel::flags(const QModelIndex& index) const
{
    return GUIUtil::ReadOnlyRowFlags(index);
}

QModelIndex PeerTableModel::index(int row, int column, const QModelIndex&) const
{
    if (row >= 0 && row < priv->rows.size()) {
        // The row's address travels in the index, and data() reads it back without another lookup.
        return createIndex(row, column, const_cast<CNodeCombinedStats*>(&priv->rows[row]));
    }
    return QModelIndex();
}

const CNodeCombinedStats* PeerTableModel::getNodeStats(int idx)
{
    if (idx >= 0 && idx < priv->rows.size()) return &priv->rows[idx];
    return nullptr;
}

void PeerTableModel::refresh()
{
    Q_EMIT layoutAboutToBeChanged();
    priv->refreshPeers();
    Q_EMIT layoutChanged();
}

int PeerTableModel::getRowByNodeId(NodeId nodeid)
{
    const auto it = priv->rowByNodeId.find(nodeid);
    return it == priv->rowByNodeId.end() ? -1 : it->second;
}

// Sorts by taking a new snapshot, so a changed order can also bring new values and add or drop
// peers.
void PeerTableModel::sort(int column, Qt::SortOrder order)
{
    priv->sortColumn = column;
    priv->sortOrder = order;
    refresh();
}
