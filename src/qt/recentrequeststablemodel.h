// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_RECENTREQUESTSTABLEMODEL_H
#define VESTRALON_QT_RECENTREQUESTSTABLEMODEL_H

// The history of the payment requests the user made on the receive page,
// one row per request, newest first once sorted. Each request is kept in the
// wallet as destination data "rr" + decimal id of its own address (see
// doc/saved-receive-request.md), so the history lives in the wallet file.
//
// GUI thread only. The model is a child of its WalletModel, which stores and
// loads the records (taking cs_wallet there).

#include <qt/sendcoinsrecipient.h>
#include <util/serialize.h>

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QStringList>

#include <string>

class CWallet;
class WalletModel;

// One saved request. Stored form: int32 version, int64 id, uint32 date
// (seconds since 1970, 0xFFFFFFFF for an invalid or unrepresentable date),
// then the recipient's own stored form.
class RecentRequestEntry
{
public:
    static const int CURRENT_VERSION = 1;
    // The stream version the records are written and read with; it changes
    // no byte of their form.
    static const int STREAM_VERSION = 3000000;

    RecentRequestEntry() : nVersion(CURRENT_VERSION), id(0) {}

    int nVersion;
    // Positive for every saved entry; 0 only in a fresh record.
    int64_t id;
    // Local time at which the request was made.
    QDateTime date;
    SendCoinsRecipient recipient;

    // The date as stored.
    uint32_t StoredDate() const;

    ADD_SERIALIZE_METHODS;

    template <typename Stream, typename Operation>
    inline void SerializationOp(Stream& s, Operation ser_action)
    {
        uint32_t nDate = StoredDate();
        READWRITE(this->nVersion);
        READWRITE(id);
        READWRITE(nDate);
        READWRITE(recipient);
        if (ser_action.ForRead()) date = QDateTime::fromSecsSinceEpoch(nDate);
    }
};

// Orders entries by one column (0 date in whole seconds, 1 label, 2 message,
// 3 amount, any other the id); descending order swaps the operands.
class RecentRequestEntryLessThan
{
public:
    RecentRequestEntryLessThan(int nColumn, Qt::SortOrder fOrder) : column(nColumn), order(fOrder) {}
    bool operator()(const RecentRequestEntry& left, const RecentRequestEntry& right) const;

private:
    int column;
    Qt::SortOrder order;
};

class RecentRequestsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Reads every stored request through parent->loadReceiveRequests. The
    // wallet pointer is not used; parent owns this model.
    explicit RecentRequestsTableModel(CWallet* wallet, WalletModel* parent);
    ~RecentRequestsTableModel();

    enum ColumnIndex {
        Date = 0,
        Label = 1,
        Message = 2,
        Amount = 3,
        NUMBER_OF_COLUMNS
    };

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    // Display role: placeholders for an empty label or message and a zero
    // amount; edit role: the raw texts and the amount without separators
    // (what the receive page copies).
    QVariant data(const QModelIndex& index, int role) const override;
    // Changes nothing and reports true: the history is not editable.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    // Erases the stored records of the rows first; at the first refused
    // erasure it returns false with every row still shown (records erased
    // before stay erased). False without effect for an empty or
    // out-of-range block.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row must exist.
    const RecentRequestEntry& entry(int row) const { return list[row]; }

    // A request the user just made: takes the next id, stores it and shows
    // it at row 0. A request the wallet refuses to store (no valid address)
    // is not shown, and its id is not handed out again in this run.
    void addNewRequest(const SendCoinsRecipient& recipient);
    // A stored record: shown at row 0 unless its id is 0; a record that
    // does not read is skipped with a warning.
    void addNewRequest(const std::string& recipient);
    // Shows a prepared entry at row 0 without storing it.
    void addNewRequest(RecentRequestEntry& recipient);

public Q_SLOTS:
    // An unstable sort; emits dataChanged over the whole table.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void updateDisplayUnit();

private:
    WalletModel* walletModel;
    QStringList columns;
    QList<RecentRequestEntry> list;
    int64_t nReceiveRequestsMaxId;

    int displayUnit() const;
    // Replaces column 3's title and announces it.
    void updateAmountColumnTitle();
    // "Requested (<unit>)"; empty without an options model.
    QString getAmountTitle();
};

#endif // VESTRALON_QT_RECENTREQUESTSTABLEMODEL_H
