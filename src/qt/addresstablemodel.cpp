// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/addresstablemodel.h>

#include <common/base58.h>
#include <qt/guiutil.h>
#include <qt/walletmodel.h>
#include <script/ismine.h>
#include <wallet/wallet.h>

#include <QDebug>
#include <QFont>

#include <algorithm>
#include <memory>
#include <vector>

// Presents the wallet's address book to Qt views as a table of labels and addresses, and turns
// edits into wallet calls. The constructor fills a cache of rows sorted by address from the
// wallet's map. setData, addRow and removeRows write to the wallet only and leave the cache alone;
// rows change when updateEntry is called with the change, and it emits the model signals that keep
// views in step. Failed edits leave their reason in editResult, and the wallet's map is read under
// cs_wallet.
const QString AddressTableModel::Send = QString::fromLatin1("S");
// These codes are what data() returns for EntryTypeRole and what addRow takes as its type. The
// address book page filters by substring and ignores case, so neither code may contain the other.
const QString AddressTableModel::Receive = QString::fromLatin1("R");

namespace {

// Orders entries by address text (QString's <: UTF-16 code units, case
// sensitive), so the cache can be searched by a bare address.
struct AddressTableEntryLessThan {
    bool operator()(const std::unique_ptr<AddressTableEntry>& a, const std::unique_ptr<AddressTableEntry>& b) const
    {
        return a->address < b->address;
    }
    // std::lower_bound calls this form with the entry first, std::upper_bound the next one with
    // the address first. Both must order exactly as the form used for sorting, or searches miss
    // entries.
    bool operator()(const std::unique_ptr<AddressTableEntry>& a, const QString& b) const { return a->address < b; }
    bool operator()(const QString& a, const std::unique_ptr<AddressTableEntry>& b) const { return a < b->address; }
};

// The row kind of a wallet entry. "unknown" and "" are what older wallets
// and entries made outside the GUI carry: the ownership test decides.
AddressTableEntry::EntryType translateTransactionType(const QString& strPurpose, bool isMine)
{
    // A stated purpose wins over ownership: an entry marked "send" is a sending entry even if the
    // address belongs to this wallet.
    if (strPurpose == "send") return AddressTableEntry::SendingEntry;
    if (strPurpose == "receive") return AddressTableEntry::ReceivingEntry;
    if (strPurpose == "unknown" || strPurpose == "") {
        return isMine ? AddressTableEntry::ReceivingEntry : AddressTableEntry::SendingEntry;
    }
    // Any other purpose still takes up a cached row and counts in rowCount, but it has no type
    // code.
    return AddressTableEntry::HiddenEntry;
}

CTxDestination DecodeDestination(const QString& address)
{
    // Text that is no address is expected to give CNoDestination, which setData tests for.
    return CKorvaneAddress(address.toStdString()).Get();
}

} // namespace

// The cached rows, sorted by address. Each entry lives in its own
// allocation, so the pointers that model indexes carry stay valid while
// other rows are inserted or removed; only the vector of pointers moves.
class AddressTablePriv
{
public:
    CWallet* wallet;
    // Must stay sorted with one entry per address, since updateEntry finds rows by binary search.
    std::vector<std::unique_ptr<AddressTableEntry>> cachedEntries;
    AddressTableModel* parent;

    AddressTablePriv(CWallet* _wallet, AddressTableModel* _parent) : wallet(_wallet), parent(_parent) {}

    // Emits no model signals and frees all entries that indexes could point to, so it fits only
    // the constructor, before a view is attached.
    void refreshAddressTable()
    {
        cachedEntries.clear();
        {
            // Held while the map is walked. The sort below works on the cache alone and needs no
            // wallet lock.
            LOCK(wallet->cs_wallet);
            for (const auto& item : wallet->mapAddressBook) {
                const CTxDestination& dest = item.first;
                const CAddressBookData& data = item.second;
                const QString address = QString::fromStdString(CKorvaneAddress(dest).ToString());
                const bool fMine = ::IsMine(*wallet, dest) != ISMINE_NO;
                cachedEntries.emplace_back(new AddressTableEntry(
                    translateTransactionType(QString::fromStdString(data.purpose), fMine),
                    QString::fromStdString(data.name), address));
            }
        }
        // The wallet's map is ordered by destination kind and bytes, not by
        // the address text the table sorts and searches by.
        std::sort(cachedEntries.begin(), cachedEntries.end(), AddressTableEntryLessThan());
    }

    void updateEntry(const QString& address, const QString& label, bool isMine, const QString& purpose, int status)
    {
        // For a missing address both searches stop at the insertion point. With A, C and D cached,
        // B gives 1 and 1, so it becomes row 1; C gives 1 and 2, so it is row 1 and present.
        auto lower = std::lower_bound(cachedEntries.begin(), cachedEntries.end(), address, AddressTableEntryLessThan());
        auto upper = std::upper_bound(cachedEntries.begin(), cachedEntries.end(), address, AddressTableEntryLessThan());
        const int lowerIndex = int(lower - cachedEntries.begin());
        const int upperIndex = int(upper - cachedEntries.begin());
        const bool inModel = lower != upper;
        const AddressTableEntry::EntryType newType = translateTransactionType(purpose, isMine);

        switch (status) {
        case CHANGE_NEW:
            // Ignoring a repeated insertion keeps the cache at one entry per address.
            if (inModel) {
                qWarning() << "AddressTablePriv::updateEntry: Warning: Got CT_NEW, but entry is already in model";
                break;
            }
            // Qt requires the cache to change between the begin and end calls: views and proxies
            // rely on the old rows at the first and read the new ones at the second.
            parent->beginInsertRows(QModelIndex(), lowerIndex, lowerIndex);
            cachedEntries.emplace(lower, new AddressTableEntry(newType, label, address));
            parent->endInsertRows();
            break;
        case CHANGE_UPDATED:
            if (!inModel) {
                qWarning() << "AddressTablePriv::updateEntry: Warning: Got CT_UPDATED, but entry is not in model";
                break;
            }
            (*lower)->type = newType;
            (*lower)->label = label;
            // The type may have changed too, in which case the proxies filter again and the row
            // can move from one book to the other.
            parent->emitDataChanged(lowerIndex);
            break;
        case CHANGE_DELETED:
            if (!inModel) {
                qWarning() << "AddressTablePriv::updateEntry: Warning: Got CT_DELETED, but entry is not in model";
                break;
            }
            // The last row is inclusive, hence the minus one: bounds 1 and 2 remove row 1 only.
            parent->beginRemoveRows(QModelIndex(), lowerIndex, upperIndex - 1);
            // This frees the entry, so an index kept from before must not be used to reach it any
            // more.
            cachedEntries.erase(lower, upper);
            parent->endRemoveRows();
            break;
        }
    }

    int size() const { return int(cachedEntries.size()); }

    // The null result for a row outside the cache is what index() and removeRows rely on to refuse
    // it.
    AddressTableEntry* index(int idx) const
    {
        if (idx >= 0 && idx < size()) return cachedEntries[idx].get();
        return nullptr;
    }
};

AddressTableModel::AddressTableModel(CWallet* _wallet, WalletModel* parent)
    : QAbstractTableModel(parent), walletModel(parent), wallet(_wallet), priv(nullptr), editResult(EDIT_OK)
{
    // headerData picks these by position, so their order must match the values of LabelColumn and
    // AddressColumn.
    columns << tr("Label") << tr("Address");
    priv = new AddressTablePriv(wallet, this);
    priv->refreshAddressTable();
}

AddressTableModel::~AddressTableModel() { delete priv; }

int AddressTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no row has children.
    if (parent.isValid()) return 0;
    // Counts the rows of both books and the hidden ones; splitting them is left to the proxies.
    return priv->size();
}

int AddressTableModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return columns.length();
}

QVariant AddressTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return QVariant();

    // index() stored the entry's own pointer, so no lookup by row is needed here.
    const AddressTableEntry* rec = static_cast<const AddressTableEntry*>(index.internalPointer());

    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case LabelColumn:
            // The placeholder is for display only. An editor asks for the edit role and starts
            // with the empty label, so the placeholder cannot be saved as a name.
            if (rec->label.isEmpty() && role == Qt::DisplayRole) return tr("(no label)");
            return rec->label;
        case AddressColumn:
            return rec->address;
        }
    } else if (role == Qt::FontRole) {
        if (index.column() == AddressColumn) return GUIUtil::fixedPitchFont();
        return QFont();
    } else if (role == EntryTypeRole) {
        // The column plays no part, so a filter may ask any column of the row. A hidden entry
        // falls through to an empty QVariant.
        switch (rec->type) {
        case AddressTableEntry::SendingEntry:
            return Send;
        case AddressTableEntry::ReceivingEntry:
            return Receive;
        default:
            break;
        }
    }
    return QVariant();
}

// Checks the new value and passes it to the wallet. When it returns false for the edit role on a
// valid index, editResult says why.
bool AddressTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid()) return false;
    const AddressTableEntry* rec = static_cast<const AddressTableEntry*>(index.internalPointer());
    const std::string strPurpose = rec->type == AddressTableEntry::SendingEntry ? "send" : "receive";
    editResult = EDIT_OK;

    if (role != Qt::EditRole) return false;

    // Held from the checks through the write, so no other thread can add the same address in
    // between.
    LOCK(wallet->cs_wallet);
    const CTxDestination curAddress = DecodeDestination(rec->address);
    if (index.column() == LabelColumn) {
        if (rec->label == value.toString()) {
            editResult = EDIT_NO_CHANGES;
            return false;
        }
        // The cached label stays as it was until updateEntry reports the change.
        wallet->SetAddressBook(curAddress, value.toString().toStdString(), strPurpose);
    } else if (index.column() == AddressColumn) {
        const CTxDestination newAddress = DecodeDestination(value.toString());
        // The pointer form of boost::get gives null unless the variant holds a CNoDestination, so
        // a non-null result means that the text did not decode.
        if (boost::get<CNoDestination>(&newAddress)) {
            editResult = EDIT_INVALID_ADDRESS;
            return false;
        }
        // Has to come before the duplicate test: the current address is in the book itself, so an
        // unchanged value would be reported as a duplicate.
        if (newAddress == curAddress) {
            editResult = EDIT_NO_CHANGES;
            return false;
        }
        if (wallet->mapAddressBook.count(newAddress)) {
            editResult = EDIT_DUPLICATE_ADDRESS;
            return false;
        }
        // Only a sending address can be replaced; the label written is the
        // one the rows hold (a label change of this same edit has not come
        // back from the wallet yet).
        if (rec->type == AddressTableEntry::SendingEntry) {
            // The map is keyed by address, so a replacement is a deletion followed by a new entry,
            // not an update of the row.
            wallet->DelAddressBook(curAddress);
            wallet->SetAddressBook(newAddress, rec->label.toStdString(), strPurpose);
        }
    }
    return true;
}

QVariant AddressTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.size()) {
        return columns[section];
    }
    return QVariant();
}

// Sending entries can be edited in both columns, receiving ones only in the label; hidden entries
// can be selected but not edited.
Qt::ItemFlags AddressTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    const AddressTableEntry* rec = static_cast<const AddressTableEntry*>(index.internalPointer());

    Qt::ItemFlags retval = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A receiving address is the wallet's key: only its label can change.
    if (rec->type == AddressTableEntry::SendingEntry ||
        (rec->type == AddressTableEntry::ReceivingEntry && index.column() == LabelColumn)) {
        retval |= Qt::ItemIsEditable;
    }
    return retval;
}

QModelIndex AddressTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid()) return QModelIndex();
    AddressTableEntry* data = priv->index(row);
    // The pointer stored in the index is what data, setData and flags cast back to an entry.
    if (data) return createIndex(row, column, data);
    return QModelIndex();
}

// Entry point for changes in the wallet. It emits model signals, so it must run in the thread of
// the attached views.
void AddressTableModel::updateEntry(const QString& address, const QString& label, bool isMine,
                                    const QString& purpose, int status)
{
    priv->updateEntry(address, label, isMine, purpose, status);
}

// Returns the address written, or an empty string on failure. For a receiving entry the address
// argument is ignored and a key from the wallet's pool supplies it.
QString AddressTableModel::addRow(const QString& type, const QString& label, const QString& address)
{
    const std::string strLabel = label.toStdString();
    std::string strAddress = address.toStdString();

    editResult = EDIT_OK;

    if (type == Send) {
        if (!walletModel->validateAddress(address)) {
            editResult = EDIT_INVALID_ADDRESS;
            return QString();
        }
        LOCK(wallet->cs_wallet);
        if (wallet->mapAddressBook.count(DecodeDestination(address))) {
            editResult = EDIT_DUPLICATE_ADDRESS;
            return QString();
        }
    } else if (type == Receive) {
        CPubKey newKey;
        // Tried without unlocking first, so the user is asked to unlock only when no key could be
        // had.
        if (!wallet->GetKeyFromPool(newKey)) {
            // The pool is empty and the wallet locked. The context ends with
            // this block, so a wallet unlocked here is locked again before
            // the entry is written.
            WalletModel::UnlockContext ctx(walletModel->requestUnlock());
            if (!ctx.isValid()) {
                editResult = EDIT_UNLOCK_FAILED;
                return QString();
            }
            // The second attempt runs while ctx still keeps the wallet unlocked; moving it out of
            // this block would lose that.
            if (!wallet->GetKeyFromPool(newKey)) {
                editResult = EDIT_KEY_GENERATION_FAILED;
                return QString();
            }
        }
        strAddress = CKorvaneAddress(newKey.GetID()).ToString();
    } else {
        return QString();
    }

    {
        LOCK(wallet->cs_wallet);
        wallet->SetAddressBook(DecodeDestination(QString::fromStdString(strAddress)), strLabel,
                               type == Send ? "send" : "receive");
    }
    // No row has been added by this method; callers can use the returned text to recognise the row
    // when it is inserted.
    return QString::fromStdString(strAddress);
}

bool AddressTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    Q_UNUSED(parent);
    const AddressTableEntry* rec = priv->index(row);
    if (count != 1 || !rec || rec->type == AddressTableEntry::ReceivingEntry) {
        // One row at a time, and never the wallet's own addresses.
        return false;
    }
    {
        LOCK(wallet->cs_wallet);
        // Only the wallet entry is deleted here. The row goes when updateEntry gets
        // CHANGE_DELETED, so a true result does not mean that it has already left the table.
        wallet->DelAddressBook(DecodeDestination(rec->address));
    }
    return true;
}

// Reads the wallet's map, not the cache, so it sees a label before its row is updated. An unknown
// address and an entry without a label both give an empty string.
QString AddressTableModel::labelForAddress(const QString& address) const
{
    LOCK(wallet->cs_wallet);
    const auto mi = wallet->mapAddressBook.find(DecodeDestination(address));
    if (mi != wallet->mapAddressBook.end()) return QString::fromStdString(mi->second.name);
    return QString();
}

int AddressTableModel::lookupAddress(const QString& address) const
{
    // Searches from row 0 and stops at the first hit. An empty table gives an invalid start index
    // and so no match, hence -1. The row returned is one of this model, not of a proxy.
    const QModelIndexList lst = match(index(0, AddressColumn, QModelIndex()), Qt::EditRole, address, 1,
                                      Qt::MatchExactly);
    if (lst.isEmpty()) return -1;
    return lst.at(0).row();
}

void AddressTableModel::emitDataChanged(int idx)
{
    // Both corners are inclusive: with two columns, a change in row 4 reports (4, 0) to (4, 1).
    Q_EMIT dataChanged(index(idx, 0, QModelIndex()), index(idx, columns.length() - 1, QModelIndex()));
}
