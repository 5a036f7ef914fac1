// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/recentrequeststablemodel.h>

#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/walletmodel.h>
#include <util/streams.h>
#include <util/time.h>

#include <QDebug>

#include <algorithm>
#include <ios>

// Holds the request history in a list and writes additions and removals to the wallet through
// WalletModel. The constructor loads the saved records as strings and passes them to the string
// overload of addNewRequest; a request just made is serialized and saved before it enters the
// list. Both paths end in the overload taking an entry, which inserts at row 0. Views read the
// rows through data(), with amounts formatted in the current display unit. Ids come from
// nReceiveRequestsMaxId, which loading raises to the highest id found, so the records must be
// loaded before a new request is added.
uint32_t RecentRequestEntry::StoredDate() const
{
    if (!date.isValid()) return 0xFFFFFFFF;
    const qint64 secs = date.toSecsSinceEpoch();
    // The upper bound is exclusive because 0xFFFFFFFF itself is the marker. One second before 1970
    // gives -1 and so the marker too. A marker that was read back into a date meets this bound
    // again and is stored unchanged.
    if (secs < 0 || secs >= qint64(0xFFFFFFFF)) return 0xFFFFFFFF;
    return uint32_t(secs);
}

RecentRequestsTableModel::RecentRequestsTableModel(CWallet* wallet, WalletModel* parent)
    : QAbstractTableModel(parent), walletModel(parent), nReceiveRequestsMaxId(0)
{
    Q_UNUSED(wallet);

    std::vector<std::string> vReceiveRequests;
    parent->loadReceiveRequests(vReceiveRequests);
    for (const std::string& request : vReceiveRequests) addNewRequest(request);

    // The order must match ColumnIndex, since headerData and updateAmountColumnTitle index this
    // list by column number.
    columns << tr("Date") << tr("Label") << tr("Message") << getAmountTitle();

    if (walletModel->getOptionsModel()) {
        connect(walletModel->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(updateDisplayUnit()));
    }
}

RecentRequestsTableModel::~RecentRequestsTableModel() = default;

int RecentRequestsTableModel::rowCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return list.length();
}

int RecentRequestsTableModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return columns.length();
}

int RecentRequestsTableModel::displayUnit() const
{
    OptionsModel* options = walletModel->getOptionsModel();
    // Without an options model the amounts are still shown, in the VT unit.
    return options ? options->getDisplayUnit() : KorvaneUnits::VT;
}

QVariant RecentRequestsTableModel::data(const QModelIndex& index, int role) const
{
    // index() creates indexes without a range check, so the row is tested here before the list is
    // read. A column past Amount matches no case and ends in the empty value at the bottom.
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= list.length()) return QVariant();
    const RecentRequestEntry& rec = list[index.row()];

    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        switch (index.column()) {
        case Date:
            return GUIUtil::dateTimeStr(rec.date);
        case Label:
            if (rec.recipient.label.isEmpty() && role == Qt::DisplayRole) return tr("(no label)");
            return rec.recipient.label;
        case Message:
            if (rec.recipient.message.isEmpty() && role == Qt::DisplayRole) return tr("(no message)");
            return rec.recipient.message;
        case Amount:
            if (rec.recipient.amount == 0 && role == Qt::DisplayRole) return tr("(no amount requested)");
            if (role == Qt::EditRole) {
                // A zero amount skips the placeholder in the edit role and is formatted as a
                // number, without group separators, so that copied text holds just the figure.
                return KorvaneUnits::format(displayUnit(), rec.recipient.amount, false, KorvaneUnits::GroupNever);
            }
            return KorvaneUnits::format(displayUnit(), rec.recipient.amount);
        }
    } else if (role == Qt::TextAlignmentRole) {
        if (index.column() == Amount) return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant();
}

bool RecentRequestsTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Q_UNUSED(index);
    Q_UNUSED(value);
    Q_UNUSED(role);
    return true;
}

QVariant RecentRequestsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columns.size()) {
        return columns[section];
    }
    return QVariant();
}

void RecentRequestsTableModel::updateAmountColumnTitle()
{
    columns[Amount] = getAmountTitle();
    Q_EMIT headerDataChanged(Qt::Horizontal, Amount, Amount);
}

QString RecentRequestsTableModel::getAmountTitle()
{
    if (!walletModel->getOptionsModel()) return QString();
    return tr("Requested") + QStringLiteral(" (") + KorvaneUnits::name(displayUnit()) + QLatin1Char(')');
}

QModelIndex RecentRequestsTableModel::index(int row, int column, const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    // Accepts any row and column, unlike the base class, which returns an invalid index for a
    // position outside the table.
    return createIndex(row, column);
}

bool RecentRequestsTableModel::removeRows(int row, int count, const QModelIndex& parent)
{
    // With five rows, row 3 and count 2 pass (3 + 2 = 5), while count 3 is refused (6 > 5).
    if (count <= 0 || row < 0 || row + count > list.size()) return false;

    for (int i = 0; i < count; ++i) {
        const RecentRequestEntry& rec = list[row + i];
        // The empty value erases the record. The list is left alone during this loop, so row + i
        // keeps pointing at the right entry and the view never loses a row whose record remains.
        if (!walletModel->saveReceiveRequest(rec.recipient.address.toStdString(), rec.id, "")) return false;
    }

    // Qt expects the last row inclusively: row 2 with count 3 announces rows 2 to 4. The
    // announcement must precede the change to the list.
    beginRemoveRows(parent, row, row + count - 1);
    list.erase(list.begin() + row, list.begin() + row + count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags RecentRequestsTableModel::flags(const QModelIndex& index) const
{
    Q_UNUSED(index);
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void RecentRequestsTableModel::addNewRequest(const SendCoinsRecipient& recipient)
{
    RecentRequestEntry newEntry;
    // The id is taken before saving because it is both part of the serialized record and part of
    // what the wallet files it under.
    newEntry.id = ++nReceiveRequestsMaxId;
    // The node's clock (GetTime) rather than Qt's: the same wall time, and
    // frozen like every other timestamp under -mocktime.
    newEntry.date = QDateTime::fromSecsSinceEpoch(GetTime());
    newEntry.recipient = recipient;

    CDataStream ss(SERTYPE_DISK, RecentRequestEntry::STREAM_VERSION);
    ss << newEntry;

    // Saving comes before the insertion, so a row appears only if its record was stored.
    if (!walletModel->saveReceiveRequest(recipient.address.toStdString(), newEntry.id, ss.str())) return;

    addNewRequest(newEntry);
}

void RecentRequestsTableModel::addNewRequest(const std::string& recipient)
{
    CDataStream ss(recipient.data(), recipient.data() + recipient.size(), SERTYPE_DISK, RecentRequestEntry::STREAM_VERSION);

    RecentRequestEntry entry;
    try {
        // A record that ends too early makes the stream throw, and the half-filled entry is
        // dropped with the return below.
        ss >> entry;
    } catch (const std::ios_base::failure& e) {
        // One damaged record must not keep the wallet's views from opening.
        qWarning() << "RecentRequestsTableModel: skipping unreadable saved request:" << e.what();
        return;
    }

    if (entry.id == 0) return; // should not happen

    // Loaded ids of 3, 7 and 5 leave the maximum at 7, so the next new request gets 8, whatever
    // order the records arrive in.
    if (entry.id > nReceiveRequestsMaxId) nReceiveRequestsMaxId = entry.id;

    addNewRequest(entry);
}

void RecentRequestsTableModel::addNewRequest(RecentRequestEntry& recipient)
{
    // The begin and end calls must enclose the change so that attached views shift their selection
    // and indexes. Both zeros are row numbers: one new row, at the top.
    beginInsertRows(QModelIndex(), 0, 0);
    list.prepend(recipient);
    endInsertRows();
}

void RecentRequestsTableModel::sort(int column, Qt::SortOrder order)
{
    // Reorders only the list in memory; ids and wallet records are unaffected. The order is not
    // kept up afterwards: a new request goes to row 0 whichever column was sorted.
    std::sort(list.begin(), list.end(), RecentRequestEntryLessThan(column, order));
    Q_EMIT dataChanged(index(0, 0, QModelIndex()), index(list.size() - 1, NUMBER_OF_COLUMNS - 1, QModelIndex()));
}

void RecentRequestsTableModel::updateDisplayUnit()
{
    updateAmountColumnTitle();
}

bool RecentRequestEntryLessThan::operator()(const RecentRequestEntry& left, const RecentRequestEntry& right) const
{
    const RecentRequestEntry* pLeft = &left;
    const RecentRequestEntry* pRight = &right;
    // Swapping the operands, rather than negating the result, keeps equal entries unordered: two
    // amounts of 5 compare false both ways, as std::sort requires. For 3 and 8 in descending order
    // the test becomes 8 < 3, so 8 goes first.
    if (order == Qt::DescendingOrder) std::swap(pLeft, pRight);

    switch (column) {
    case RecentRequestsTableModel::Date:
        // Comparing the stored form puts invalid dates after all others in ascending order and
        // first in descending order. Requests made within the same second count as equal.
        return pLeft->StoredDate() < pRight->StoredDate();
    case RecentRequestsTableModel::Label:
        return pLeft->recipient.label < pRight->recipient.label;
    case RecentRequestsTableModel::Message:
        return pLeft->recipient.message < pRight->recipient.message;
    case RecentRequestsTableModel::Amount:
        return pLeft->recipient.amount < pRight->recipient.amount;
    default:
        return pLeft->id < pRight->id;
    }
}
