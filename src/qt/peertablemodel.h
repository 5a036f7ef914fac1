// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PEERTABLEMODEL_H
#define VESTRALON_QT_PEERTABLEMODEL_H

// The item model behind the debug window's peer list: a snapshot of the
// connected peers' statistics, with their synchronisation statistics when
// cs_main is free, sorted as the view asks. Refreshed every 250 ms between
// startAutoRefresh and stopAutoRefresh. GUI thread only; a refresh takes the
// connection manager's peer-list lock (inside GetNodeStats) and only
// try-locks cs_main, so it never waits for the node.

#include <net/net.h>
#include <net/net_processing.h>

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class ClientModel;
class PeerTablePriv;
class QTimer;

struct CNodeCombinedStats {
    CNodeStats peerStats;
    CNodeStateStats syncStats;
    bool syncStatsAvailable;
};

// Orders rows by column (0 id, 1 address text, 2 user agent, 3 minimum
// ping); descending exchanges the operands; any other column orders
// nothing.
class NodeLessThan
{
public:
    NodeLessThan(int nColumn, Qt::SortOrder fOrder) : column(nColumn), order(fOrder) {}
    bool operator()(const CNodeCombinedStats& left, const CNodeCombinedStats& right) const;

private:
    int column;
    Qt::SortOrder order;
};

class PeerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit PeerTableModel(ClientModel* parent = nullptr);
    ~PeerTableModel() override;

    // Valid until the next refresh; null out of range.
    const CNodeCombinedStats* getNodeStats(int idx);
    int getRowByNodeId(NodeId nodeid);
    void startAutoRefresh();
    void stopAutoRefresh();

    // Where refreshes take the peer snapshot from; by default the
    // connection manager g_connman (an empty snapshot without one). For
    // tests and benchmarks that need rows without live peers.
    using StatsSource = std::function<void(std::vector<CNodeStats>&)>;
    void setStatsSource(StatsSource source);

    enum ColumnIndex { NetNodeId = 0, Address = 1, Subversion = 2, Ping = 3 };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

public Q_SLOTS:
    void refresh();

private:
    ClientModel* clientModel;
    QStringList columns;
    std::unique_ptr<PeerTablePriv> priv;
    QTimer* refreshTimer;
};

#endif // VESTRALON_QT_PEERTABLEMODEL_H
