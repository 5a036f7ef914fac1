// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_BANTABLEMODEL_H
#define VESTRALON_QT_BANTABLEMODEL_H

// The item model behind the debug window's list of banned subnets: a copy of
// the connection manager's ban list (run-out bans left out), sorted as the
// view asks. No timer: rebuilt at construction, when the node reports a
// change (ClientModel::updateBanlist) and when the view sorts. GUI thread
// only; the copy is taken under the manager's own ban lock.

#include <common/netaddress.h>
#include <net/addrdb.h>

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>

class ClientModel;
class BanTablePriv;

struct CCombinedBan {
    CSubNet subnet;
    CBanEntry entry;
};

// Column 0 orders by the subnet text byte-wise (so 10.0.0.0/8 before
// 9.0.0.0/8), column 1 by nBanUntil; descending exchanges the operands.
class BannedNodeLessThan
{
public:
    BannedNodeLessThan(int nColumn, Qt::SortOrder fOrder) : column(nColumn), order(fOrder) {}
    bool operator()(const CCombinedBan& left, const CCombinedBan& right) const;

private:
    int column;
    Qt::SortOrder order;
};

class BanTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit BanTableModel(ClientModel* parent = nullptr);
    ~BanTableModel() override;

    enum ColumnIndex { Address = 0, Bantime = 1 };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;
    // At least one row: the debug window shows the list only then.
    bool shouldShow();

public Q_SLOTS:
    void refresh();

private:
    ClientModel* clientModel;
    QStringList columns;
    std::unique_ptr<BanTablePriv> priv;
};

#endif // VESTRALON_QT_BANTABLEMODEL_H
