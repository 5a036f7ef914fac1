// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TRANSACTIONTABLEMODEL_H
#define VESTRALON_QT_TRANSACTIONTABLEMODEL_H

#include <qt/korvaneunits.h>

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QStringList>

#include <boost/signals2/connection.hpp>

#include <string>
#include <vector>

class CWallet;
class PlatformStyle;
class TransactionRecord;
class TransactionTablePriv;
class WalletModel;
struct TableRecord;

/**
 * The wallet's transaction history as a table: one row per TransactionRecord
 * of every wallet transaction that is shown.
 *
 * Ownership: the private cache is owned; the wallet, the wallet model (the
 * Qt parent) and the platform style are not. The records live in storage
 * whose elements never move: a model index carries a pointer to its record
 * (internalPointer), valid until the rows of that transaction are removed.
 *
 * Threads: everything runs on the GUI thread. The wallet's transaction and
 * progress signals are handled on the raising thread (under its cs_wallet),
 * which only posts queued calls of updateTransaction here. While a wallet
 * operation reports progress (0 to 100) those notifications are held back
 * process-wide and replayed when it ends.
 *
 * Locks: cs_main before cs_wallet. The initial load, the insertion of a new
 * transaction, the details text and the raw hex block on both; the lazy
 * status refresh done when a view makes an index only try-locks them and
 * answers from the cached status while either is busy.
 *
 * Cost: a row's address and date texts are made once, its label once per
 * address book change. A new block announces only the rows whose filter
 * result or sort position can change (unconfirmed, not final or changed
 * transactions; the rows of relabelled addresses; after a reorganisation
 * the rows whose status code or sort key changed); the rest only repaint
 * where shown (confirmationsChanged). The load computes every row's status.
 */
class TransactionTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TransactionTableModel(const PlatformStyle* platformStyle, CWallet* wallet, WalletModel* parent = nullptr);
    ~TransactionTableModel();

    enum ColumnIndex {
        Status = 0,
        Watchonly = 1,
        Date = 2,
        Type = 3,
        ToAddress = 4,
        Amount = 5
    };

    // Roles every row answers in any column.
    enum RoleIndex {
        TypeRole = Qt::UserRole,    // TransactionRecord::Type (int)
        DateRole,                   // QDateTime
        WatchonlyRole,              // bool
        WatchonlyDecorationRole,    // QIcon or empty
        DescriptionRole,            // HTML details in the display unit
        AddressRole,                // the record's address text
        LabelRole,                  // the address book's label of it
        AmountRole,                 // credit + debit (qint64)
        TxIDRole,                   // TransactionRecord::getTxID
        TxHashRole,                 // hex id of the transaction
        TxHexRole,                  // hex of the serialized transaction
        TxPlainTextRole,            // one-line summary
        ConfirmedRole,              // counts for the balance (bool)
        FormattedAmountRole,        // amount text without brackets or separators
        StatusRole,                 // TransactionRecordStatus::Code (int)
        RawDecorationRole,          // QIcon or QColor before recolouring
        OrderRole                   // the wallet's insertion counter (qint64)
    };

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Makes the index of a row and refreshes the row's status first when
    // the chain height changed and the core locks are free.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;

    // What the history filter tests of a row, read from its record and
    // cached texts without going through variants.
    struct FilterFields {
        int type = 0;
        qint64 time = 0; // seconds since 1970, as DateRole gives it
        bool involvesWatchOnly = false;
        QString address;
        QString label;
        qint64 amount = 0; // credit + debit
        int status = 0;
    };
    // Fills out for an index of this model; false for any other index.
    bool filterFields(const QModelIndex& index, FilterFields& out) const;
    // For two indexes of this model in the same column: whether the edit
    // role (the views' sort role) of left sorts before right's, compared
    // as the sort proxy compares them with case sensitivity cs; the texts
    // of Type and ToAddress by keys kept per row. False in found where the
    // comparison is left to the proxy (those texts compared with regard to
    // case).
    bool editRoleLess(const QModelIndex& left, const QModelIndex& right, Qt::CaseSensitivity cs, bool& found) const;

    // The sort keys of every row for one column, as editRoleLess compares
    // them, in arrays by row: a sort of a big table compares rows about
    // twenty times each, and reading two records (or two texts) each time
    // costs more than the comparison. Valid while no row changes (within
    // one sort).
    struct SortKeys {
        int column = -1;             // -1: none, the proxy compares
        std::vector<qint64> numbers; // the number, or the text's rank
        // Status: the keys side by side, statusWidth bytes each (all have
        // one length; where one does not, numbers holds their ranks).
        std::vector<char> statusBytes;
        size_t statusWidth = 0;
        bool less(int left, int right) const;
    };
    // Fills keys for column (column -1 where editRoleLess leaves the
    // comparison to the proxy).
    void makeSortKeys(int column, Qt::CaseSensitivity cs, SortKeys& keys) const;

    // While one lives, index() leaves every row's status as it is, after
    // bringing each up to the chain's height as it begins (when the locks
    // are free): for a sort or filter pass over every row, which makes an
    // index of each row again and again. GUI thread only.
    class StatusPass
    {
    public:
        explicit StatusPass(const TransactionTableModel* model);
        ~StatusPass();
        StatusPass(const StatusPass&) = delete;
        StatusPass& operator=(const StatusPass&) = delete;

    private:
        const TransactionTableModel* model;
    };

    // True while all but the last ten of more than ten held-back
    // notifications are applied: the wallet view announces none of them.
    bool processingQueuedTransactions() const { return fProcessingQueuedTransactions; }

private:
    // The kept sort keys of a row (see editRoleLess).
    const QString& typeSortKey(const TableRecord* rec) const;
    const QString& addressSortKey(const TableRecord* rec) const;
    CWallet* wallet;
    WalletModel* walletModel;
    QStringList columns;
    TransactionTablePriv* priv;
    bool fProcessingQueuedTransactions;
    const PlatformStyle* platformStyle;
    std::vector<boost::signals2::connection> coreConnections;

    void subscribeToCoreSignals();
    void unsubscribeFromCoreSignals();

    int displayUnit() const;
    QString labelForAddress(const QString& address) const;
    QString lookupAddress(const TransactionRecord* wtx, bool tooltip) const;
    QVariant addressColor(const TransactionRecord* wtx) const;
    QString formatTxStatus(const TransactionRecord* wtx) const;
    QString formatTxDate(const TransactionRecord* wtx) const;
    QString formatTxType(const TransactionRecord* wtx) const;
    QString formatTxToAddress(const TransactionRecord* wtx, bool tooltip) const;
    QString formatTxAmount(const TransactionRecord* wtx, bool showUnconfirmed = true,
                           KorvaneUnits::SeparatorStyle separators = KorvaneUnits::GroupStandard) const;
    QString formatTooltip(const TransactionRecord* rec) const;
    QString formatPlainText(const TransactionRecord* rec) const;
    QVariant txStatusDecoration(const TransactionRecord* wtx) const;
    QVariant txWatchonlyDecoration(const TransactionRecord* wtx) const;
    QVariant txAddressDecoration(const TransactionRecord* wtx) const;
    QVariant rawDecoration(const TransactionRecord* rec, int column) const;
    // The compiled-in icon at path, loaded once; and the text-coloured form
    // of an icon by its cache key, made once.
    QIcon cachedIcon(const QString& path) const;
    mutable QHash<QString, QIcon> icons;
    mutable QHash<qint64, QIcon> textColorIcons;

Q_SIGNALS:
    // A new block or a forced refresh: every row's status may read
    // differently (confirmation counts), so views repaint the rows they
    // show. Rows whose filter result or sort position may have changed were
    // announced with dataChanged just before.
    void confirmationsChanged();
    // Instead of data changes of many rows scattered over the table (after a
    // reorganisation): any row's filter result or sort position may have
    // changed, so a proxy filters and sorts every row again at once.
    void rowsRestated();

public Q_SLOTS:
    // hash: hex id; status: a ChangeType; showTransaction: whether the
    // transaction is in the wallet and TransactionRecord::showTransaction
    // accepts it.
    void updateTransaction(const QString& hash, int status, bool showTransaction);
    // Data change of the Status and ToAddress columns of the rows whose
    // filter result or sort position may have changed (see the cache),
    // then confirmationsChanged; views ask their visible rows again, which
    // refreshes their status.
    void updateConfirmations();
    void updateDisplayUnit();
    void updateAmountColumnTitle();
    void setProcessingQueuedTransactions(bool value) { fProcessingQueuedTransactions = value; }

    friend class TransactionTablePriv;
};

#endif // VESTRALON_QT_TRANSACTIONTABLEMODEL_H
