// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_ADDRESSTABLEMODEL_H
#define VESTRALON_QT_ADDRESSTABLEMODEL_H

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

class AddressTablePriv;
class CWallet;
class WalletModel;

// One row of the address book as the table shows it.
struct AddressTableEntry {
    enum EntryType {
        SendingEntry = 0,   // addresses the user pays to (purpose "send")
        ReceivingEntry = 1, // the wallet's own addresses (purpose "receive")
        HiddenEntry = 2     // any other purpose: counted, never shown or edited
    };

    EntryType type;
    QString label;
    QString address; // base-58 text; unique within the table

    AddressTableEntry() : type(SendingEntry) {}
    AddressTableEntry(EntryType _type, const QString& _label, const QString& _address)
        : type(_type), label(_label), address(_address)
    {
    }
};

// The wallet's address book (both books and the hidden entries) as a Qt
// table, sorted by address text.
//
// Edits never touch the rows directly: setData, addRow and removeRows write
// to the wallet's address book, and the rows follow when the wallet's
// notification comes back through updateEntry (a queued call from the
// wallet model), so right after an edit returns the rows are still the old
// ones.
//
// Model indexes carry a pointer to their entry. Entries are allocated one by
// one and never move while they are in the table, so an index (persistent
// ones included) stays good across inserts and removals of other rows.
//
// Ownership: the wallet is not owned; the parent wallet model owns this
// model. Threads: GUI thread only. Locks: every read or write of the
// wallet's address book takes cs_wallet; updateEntry takes none.
class AddressTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit AddressTableModel(CWallet* wallet, WalletModel* parent = nullptr);
    ~AddressTableModel();

    enum ColumnIndex {
        LabelColumn = 0,  // user-given label
        AddressColumn = 1 // base-58 address
    };

    enum RoleIndex {
        EntryTypeRole = Qt::UserRole // Send or Receive; nothing for hidden entries
    };

    // The outcome of the last setData or addRow.
    enum EditResult {
        EDIT_OK = 0,
        EDIT_NO_CHANGES = 1,            // the new label or address equals the old one
        EDIT_INVALID_ADDRESS = 2,       // the address does not decode to a destination
        EDIT_DUPLICATE_ADDRESS = 3,     // the address is already in the address book
        EDIT_UNLOCK_FAILED = 4,         // the wallet could not be unlocked to draw a key
        EDIT_KEY_GENERATION_FAILED = 5  // no key even after unlocking
    };

    // The EntryTypeRole values and the type argument of addRow.
    static const QString Send;    // "S"
    static const QString Receive; // "R"

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Writes a label (both books) or a sending address to the wallet; false
    // with lastEditResult telling why when refused. An address change of a
    // receiving or hidden entry is accepted and ignored.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    // Deletes exactly one sending or hidden entry from the wallet; false for
    // more rows, a row out of range or a receiving entry.
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Send: stores `address` under `label` as a sending address. Receive:
    // draws a key from the wallet's pool (asking the wallet model to unlock
    // the wallet when the pool is empty and the wallet locked; a wallet
    // unlocked for this is locked again before the entry is written) and
    // stores its address; `address` is ignored. Returns the stored address,
    // or an empty string with lastEditResult telling why (an unknown type
    // returns empty with EDIT_OK).
    QString addRow(const QString& type, const QString& label, const QString& address);

    // The label the wallet holds for the address (read from the wallet, not
    // the rows); empty when none.
    QString labelForAddress(const QString& address) const;

    // The row of the address (hidden entries included), or -1.
    int lookupAddress(const QString& address) const;

    EditResult lastEditResult() const { return editResult; }

private:
    WalletModel* walletModel;
    CWallet* wallet;
    AddressTablePriv* priv;
    QStringList columns;
    EditResult editResult;

    // dataChanged over every column of the row.
    void emitDataChanged(int row);

public Q_SLOTS:
    // One address-book notification of the wallet (status a ChangeType).
    // A notification that does not fit the rows is logged as a warning and
    // ignored.
    void updateEntry(const QString& address, const QString& label, bool isMine, const QString& purpose, int status);

    friend class AddressTablePriv;
};

#endif // VESTRALON_QT_ADDRESSTABLEMODEL_H
