// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/transactiontablemodel.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <node/validation.h>
#include <qt/addresstablemodel.h>
#include <qt/guiutil.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/transactiondesc.h>
#include <qt/transactionrecord.h>
#include <qt/walletmodel.h>
#include <util/sync.h>
#include <util/uint256.h>
#include <wallet/wallet.h>

#include <QColor>
#include <QDateTime>
#include <QDebug>
#include <QIcon>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <boost/bind/bind.hpp>

// Left and vertically centred, right and vertically centred.
static const int column_alignments[] = {
    Qt::AlignLeft | Qt::AlignVCenter, // Status
    Qt::AlignLeft | Qt::AlignVCenter, // Watchonly
    Qt::AlignLeft | Qt::AlignVCenter, // Date
    Qt::AlignLeft | Qt::AlignVCenter, // Type
    Qt::AlignLeft | Qt::AlignVCenter, // ToAddress
    Qt::AlignRight | Qt::AlignVCenter // Amount
};

namespace {
const QColor COLOR_BAREADDRESS(140, 140, 140);
const QColor COLOR_TX_ABANDONED(200, 100, 100);
const QColor COLOR_UNCONFIRMED(128, 128, 128);
const QColor COLOR_NEGATIVE(255, 0, 0);
const QColor COLOR_TX_STATUS_OPENUNTILDATE(64, 64, 255);
const QColor COLOR_TX_STATUS_OFFLINE(192, 192, 192);
const QColor COLOR_BLACK(0, 0, 0);

} // namespace

/**
 * A cached row: the record with the texts made from it that do not change
 * while it is cached (its address and date as Qt texts, made on first use)
 * and its label, read again after the address book changed. The model
 * index's pointer is the record part.
 */
struct TableRecord : public TransactionRecord {
    explicit TableRecord(const TransactionRecord& rec)
        : TransactionRecord(rec), addressText(QString::fromStdString(rec.address))
    {
    }

    const QString addressText;
    mutable bool haveDate = false;
    mutable QDateTime date;
    mutable QString dateText;
    mutable QString label;
    // The address book generation the label was read at; 0: never read.
    mutable quint64 labelGeneration = 0;
    // The case-folded sort keys of the Type and ToAddress columns (their
    // edit roles), made at the first sort that needs them; the address key
    // again when the address book changed.
    mutable QString typeKey;
    mutable bool haveTypeKey = false;
    mutable QString addressKey;
    mutable quint64 addressKeyGeneration = 0;
    // The status code or sort key changed since the row was last
    // announced: a view's proxy may have placed or filtered it by either.
    mutable bool restated = false;

    // Computes the status anew (cs_main and cs_wallet held), noting whether
    // what filters and sorts the row changed.
    void refreshStatus(const CWalletTx& wtx) const
    {
        TableRecord* self = const_cast<TableRecord*>(this);
        const int code = status.code;
        const std::string key = status.sortKey;
        self->updateStatus(wtx);
        if (status.code != code || status.sortKey != key) restated = true;
    }

    static const TableRecord* of(const TransactionRecord* rec) { return static_cast<const TableRecord*>(rec); }

    // DateRole's value: the time (as unsigned 32-bit) in local time.
    const QDateTime& localDate() const
    {
        if (!haveDate) {
            date = QDateTime::fromTime_t(static_cast<uint>(time));
            dateText = GUIUtil::dateTimeStr(date);
            haveDate = true;
        }
        return date;
    }
};

namespace {
struct TxLessThan {
    bool operator()(const std::unique_ptr<TableRecord>& a, const uint256& b) const { return a->hash < b; }
    bool operator()(const uint256& a, const std::unique_ptr<TableRecord>& b) const { return a < b->hash; }
};
} // namespace

/**
 * The cache of records, sorted by transaction id in the byte order of
 * mapWallet; the records of one transaction are contiguous, in the order
 * decomposeTransaction made them. Each record is allocated on its own, so
 * inserting or removing rows never moves a record that stays.
 *
 * A new block changes every row's confirmation count, but a row's filter
 * result (conflicted or not) and its status sort key only while its
 * transaction is unconfirmed, not final, or changed by the wallet: a
 * transaction in a block of the active chain, or conflicted by one, stays
 * so while the chain only grows. `unsettled` holds the ids of the
 * transactions that are not known to be past that point; only their rows
 * are announced as changed at a new height, and the rows of addresses whose
 * label changed at the next refresh. After a reorganisation (or a refresh
 * that could not read the chain) every row's status is computed again and
 * the rows whose status code or sort key changed since they were last
 * announced are (`announceAll`); many of them scattered over the table are
 * announced at once (rowsRestated), as a filter change is.
 */
class TransactionTablePriv
{
public:
    TransactionTablePriv(CWallet* _wallet, TransactionTableModel* _parent) : wallet(_wallet), parent(_parent) {}

    CWallet* wallet;
    TransactionTableModel* parent;
    std::vector<std::unique_ptr<TableRecord>> cachedRecords;
    std::set<uint256> unsettled;
    bool announceAll = true;
    // The tip the rows were last announced at; height -2: none yet.
    int announcedHeight = -2;
    // Live StatusPass objects (GUI thread only).
    mutable int statusPasses = 0;

    // Every row's status computed at the chain's height, if the locks are
    // free.
    void updateAllStatuses() const
    {
        TRY_LOCK(cs_main, lockMain);
        if (!lockMain) return;
        TRY_LOCK(wallet->cs_wallet, lockWallet);
        if (!lockWallet) return;
        for (const auto& rec : cachedRecords) {
            if (!rec->statusUpdateNeeded()) continue;
            auto mi = wallet->mapWallet.find(rec->hash);
            if (mi != wallet->mapWallet.end()) rec->refreshStatus(mi->second);
        }
    }
    uint256 announcedTip;
    // Bumped by the wallet's address book signal, on the thread that changed
    // the book, as soon as it changed: labels read before are read again.
    std::atomic<quint64> labelGeneration{1};
    // The address texts (both script-hash forms) whose label changed since
    // the last refresh, which tests their rows again (a label may now match
    // a search text or sort elsewhere); guarded by relabelledMutex.
    std::mutex relabelledMutex;
    std::unordered_set<std::string> relabelled;

    void addressBookChanged(const CTxDestination& dest)
    {
        CKorvaneAddress classic;
        classic.Set(dest, CChainParams::SCRIPT_ADDRESS);
        const std::string current = CKorvaneAddress(dest).ToString();
        labelGeneration++;
        std::lock_guard<std::mutex> lock(relabelledMutex);
        relabelled.insert(current);
        relabelled.insert(classic.ToString());
    }

    // Announces the rows of the relabelled addresses, in runs of rows.
    void announceRelabelled()
    {
        std::unordered_set<std::string> changed;
        {
            std::lock_guard<std::mutex> lock(relabelledMutex);
            changed.swap(relabelled);
        }
        if (changed.empty()) return;
        for (int first = 0; first < size(); first++) {
            if (!changed.count(cachedRecords[first]->address)) continue;
            int last = first;
            while (last + 1 < size() && changed.count(cachedRecords[last + 1]->address)) last++;
            announce(first, last);
            first = last;
        }
    }

    // Blocks on cs_main and cs_wallet.
    void refreshWallet()
    {
        qDebug() << "TransactionTablePriv::refreshWallet";
        cachedRecords.clear();
        unsettled.clear();
        announceAll = true;
        LOCK2(cs_main, wallet->cs_wallet);
        const int height = chainActive.Height();
        for (const auto& entry : wallet->mapWallet) {
            if (!TransactionRecord::showTransaction(entry.second)) continue;
            const size_t first = cachedRecords.size();
            for (const TransactionRecord& rec : TransactionRecord::decomposeTransaction(wallet, entry.second)) {
                // The status as the first views see it, at the height the
                // first refresh compares with.
                cachedRecords.emplace_back(new TableRecord(rec));
                cachedRecords.back()->updateStatus(entry.second);
            }
            if (!settled((int)first, size(), height)) unsettled.insert(entry.first);
        }
        announcedHeight = height;
        announcedTip = height >= 0 ? chainActive.Tip()->GetBlockHash() : uint256();
        announceAll = false;
    }

    // Applies one notification: inserts, removes or (for a plain update)
    // leaves the rows of hash. Inconsistent notifications change nothing
    // and are logged as warnings.
    void updateWallet(const uint256& hash, int status, bool showTransaction)
    {
        qDebug() << "TransactionTablePriv::updateWallet: " + QString::fromStdString(hash.ToString()) + " " +
                        QString::number(status);

        auto lower = std::lower_bound(cachedRecords.begin(), cachedRecords.end(), hash, TxLessThan());
        auto upper = std::upper_bound(cachedRecords.begin(), cachedRecords.end(), hash, TxLessThan());
        const int lowerIndex = (int)(lower - cachedRecords.begin());
        const int upperIndex = (int)(upper - cachedRecords.begin());
        const bool inModel = (lower != upper);

        if (status == CHANGE_UPDATED) {
            if (showTransaction && !inModel) status = CHANGE_NEW;
            if (!showTransaction && inModel) status = CHANGE_DELETED;
        }

        qDebug() << "    inModel=" + QString::number(inModel) + " Index=" + QString::number(lowerIndex) + "-" +
                        QString::number(upperIndex) + " showTransaction=" + QString::number(showTransaction) +
                        " derivedStatus=" + QString::number(status);

        switch (status) {
        case CHANGE_NEW:
            if (inModel) {
                qWarning() << "TransactionTablePriv::updateWallet: Warning: Got CT_NEW, but transaction is already in model";
                break;
            }
            if (showTransaction) {
                std::vector<std::unique_ptr<TableRecord>> fresh;
                {
                    LOCK2(cs_main, wallet->cs_wallet);
                    auto mi = wallet->mapWallet.find(hash);
                    if (mi == wallet->mapWallet.end()) {
                        qWarning() << "TransactionTablePriv::updateWallet: Warning: Got CT_NEW, but transaction is not in wallet";
                        break;
                    }
                    // With their status, as the views first see them.
                    for (const TransactionRecord& rec : TransactionRecord::decomposeTransaction(wallet, mi->second)) {
                        fresh.emplace_back(new TableRecord(rec));
                        fresh.back()->updateStatus(mi->second);
                    }
                }
                if (!fresh.empty()) {
                    parent->beginInsertRows(QModelIndex(), lowerIndex, lowerIndex + (int)fresh.size() - 1);
                    cachedRecords.insert(cachedRecords.begin() + lowerIndex, std::make_move_iterator(fresh.begin()),
                                         std::make_move_iterator(fresh.end()));
                    unsettled.insert(hash);
                    parent->endInsertRows();
                }
            }
            break;
        case CHANGE_DELETED:
            if (!inModel) {
                qWarning() << "TransactionTablePriv::updateWallet: Warning: Got CT_DELETED, but transaction is not in model";
                break;
            }
            parent->beginRemoveRows(QModelIndex(), lowerIndex, upperIndex - 1);
            cachedRecords.erase(lower, upper);
            unsettled.erase(hash);
            parent->endRemoveRows();
            break;
        case CHANGE_UPDATED:
            // The status is refreshed lazily; the rows are announced at
            // the next new height, whatever their depth.
            unsettled.insert(hash);
            break;
        }
    }

    int size() const { return (int)cachedRecords.size(); }

    // The record of row idx, its status brought up to date when the chain
    // height changed and both core locks are free at once; null for a row
    // out of range. Never waits for the core.
    TableRecord* index(int idx) const
    {
        if (idx < 0 || idx >= size()) return nullptr;
        TableRecord* rec = cachedRecords[idx].get();
        if (statusPasses > 0) return rec;
        TRY_LOCK(cs_main, lockMain);
        if (lockMain) {
            TRY_LOCK(wallet->cs_wallet, lockWallet);
            if (lockWallet && rec->statusUpdateNeeded()) {
                auto mi = wallet->mapWallet.find(rec->hash);
                if (mi != wallet->mapWallet.end()) rec->refreshStatus(mi->second);
            }
        }
        return rec;
    }

    // Rows lower to upper - 1 (one transaction) computed at height and
    // past the point where a growing chain changes their filter result or
    // sort key: in a block of the active chain or conflicted by one, and
    // final.
    bool settled(int lower, int upper, int height) const
    {
        for (int i = lower; i < upper; i++) {
            const TransactionRecordStatus& st = cachedRecords[i]->status;
            if (st.lastHeight != height || st.depth == 0 || st.code == TransactionRecordStatus::OpenUntilDate ||
                st.code == TransactionRecordStatus::OpenForBlocks)
                return false;
        }
        return true;
    }

    // The data change of columns Status and ToAddress of rows first to last.
    void announce(int first, int last)
    {
        for (int i = first; i <= last; i++) cachedRecords[i]->restated = false;
        Q_EMIT parent->dataChanged(parent->index(first, TransactionTableModel::Status),
                                   parent->index(last, TransactionTableModel::Status));
        Q_EMIT parent->dataChanged(parent->index(first, TransactionTableModel::ToAddress),
                                   parent->index(last, TransactionTableModel::ToAddress));
    }

    // Restated rows in more runs than this are announced at once
    // (rowsRestated): a proxy that sorts dynamically places each run of
    // changed rows again in some tens of microseconds, while placing every
    // row again costs it a sort of the keys; about one run in 25 rows
    // breaks even (3,000 runs over 100,000 rows, one by one, take about as
    // long as two proxies' sorts of every row).
    int maxRestatedRuns() const { return std::max(8, size() / 25); }

    // Announces the rows whose filter result or sort position may have
    // changed since the last call: after a reorganisation, or when the core
    // locks were busy at the last call, every row's status is computed
    // again; otherwise, at a new height, the statuses of the unsettled
    // transactions, which are dropped from that set once settled. Then the
    // rows of relabelled addresses and those whose status code or sort key
    // changed since they were last announced (wherever the status was
    // computed: a view's proxy may have placed them by the new one). While
    // the core locks are busy nothing is announced: the statuses cannot be
    // read, and the next call makes up for it.
    void announceChanges()
    {
        if (cachedRecords.empty()) return;
        TRY_LOCK(cs_main, lockMain);
        if (!lockMain) {
            announceAll = true;
            return;
        }
        TRY_LOCK(wallet->cs_wallet, lockWallet);
        if (!lockWallet) {
            announceAll = true;
            return;
        }
        const int height = chainActive.Height();
        const bool grown = announcedHeight >= -1 && height >= announcedHeight &&
                           (announcedHeight < 0 || chainActive[announcedHeight]->GetBlockHash() == announcedTip);
        const bool newHeight = height != announcedHeight;
        if (!grown) announceAll = true;
        announcedHeight = height;
        announcedTip = height >= 0 ? chainActive.Tip()->GetBlockHash() : uint256();

        announceRelabelled();
        if (announceAll) {
            announceAll = false;
            refreshEveryRow(height);
        } else if (newHeight) {
            const std::vector<uint256> pending(unsettled.begin(), unsettled.end());
            for (const uint256& hash : pending) {
                auto lower = std::lower_bound(cachedRecords.begin(), cachedRecords.end(), hash, TxLessThan());
                auto upper = std::upper_bound(lower, cachedRecords.end(), hash, TxLessThan());
                if (lower == upper) {
                    unsettled.erase(hash);
                    continue;
                }
                const int first = (int)(lower - cachedRecords.begin());
                const int end = (int)(upper - cachedRecords.begin());
                for (int i = first; i < end; i++) {
                    index(i);
                    // Announced whether or not they changed: a transaction
                    // the wallet updated may differ in more than its status.
                    cachedRecords[i]->restated = true;
                }
                if (settled(first, end, height)) unsettled.erase(hash);
            }
        }
        announceRestated();
    }

    // Every row's status computed again at height (both core locks held)
    // and the unsettled set made again.
    void refreshEveryRow(int height)
    {
        unsettled.clear();
        for (int lower = 0; lower < size();) {
            int upper = lower + 1;
            while (upper < size() && cachedRecords[upper]->hash == cachedRecords[lower]->hash) upper++;
            auto mi = wallet->mapWallet.find(cachedRecords[lower]->hash);
            if (mi != wallet->mapWallet.end()) {
                for (int i = lower; i < upper; i++) {
                    const TableRecord* rec = cachedRecords[i].get();
                    if (rec->statusUpdateNeeded()) rec->refreshStatus(mi->second);
                }
            }
            if (!settled(lower, upper, height)) unsettled.insert(cachedRecords[lower]->hash);
            lower = upper;
        }
    }

    // Announces the restated rows, in runs, or all at once when they lie
    // in many runs.
    void announceRestated()
    {
        std::vector<std::pair<int, int>> runs;
        for (int i = 0; i < size(); i++) {
            if (!cachedRecords[i]->restated) continue;
            if (!runs.empty() && runs.back().second == i - 1)
                runs.back().second = i;
            else
                runs.emplace_back(i, i);
        }
        if ((int)runs.size() > maxRestatedRuns()) {
            for (const auto& rec : cachedRecords) rec->restated = false;
            Q_EMIT parent->rowsRestated();
            return;
        }
        for (const auto& run : runs) announce(run.first, run.second);
    }

    // The label of rec's address, read from the address book once per
    // address book generation.
    const QString& label(const TableRecord* rec) const
    {
        const quint64 generation = labelGeneration.load();
        if (rec->labelGeneration != generation) {
            rec->label = parent->labelForAddress(rec->addressText);
            rec->labelGeneration = generation;
        }
        return rec->label;
    }

    // The details text; empty when the transaction left the wallet.
    QString describe(TransactionRecord* rec, int unit)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        auto mi = wallet->mapWallet.find(rec->hash);
        if (mi == wallet->mapWallet.end()) return QString();
        return TransactionDesc::toHTML(wallet, mi->second, rec, unit);
    }

    QString getTxHex(TransactionRecord* rec)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        auto mi = wallet->mapWallet.find(rec->hash);
        if (mi == wallet->mapWallet.end()) return QString();
        return QString::fromStdString(EncodeHexTx(*mi->second.tx, 0));
    }
};

TransactionTableModel::TransactionTableModel(const PlatformStyle* _platformStyle, CWallet* _wallet,
                                             WalletModel* parent)
    : QAbstractTableModel(parent), wallet(_wallet), walletModel(parent), priv(new TransactionTablePriv(_wallet, this)),
      fProcessingQueuedTransactions(false), platformStyle(_platformStyle)
{
    columns << QString() << QString() << tr("Date") << tr("Type") << tr("Label")
            << KorvaneUnits::getAmountColumnTitle(displayUnit());
    priv->refreshWallet();

    if (walletModel && walletModel->getOptionsModel())
        connect(walletModel->getOptionsModel(), SIGNAL(displayUnitChanged(int)), this, SLOT(updateDisplayUnit()));

    subscribeToCoreSignals();
}

TransactionTableModel::~TransactionTableModel()
{
    unsubscribeFromCoreSignals();
    delete priv;
}

int TransactionTableModel::displayUnit() const
{
    if (walletModel && walletModel->getOptionsModel()) return walletModel->getOptionsModel()->getDisplayUnit();
    return KorvaneUnits::VT;
}

void TransactionTableModel::updateAmountColumnTitle()
{
    columns[Amount] = KorvaneUnits::getAmountColumnTitle(displayUnit());
    Q_EMIT headerDataChanged(Qt::Horizontal, Amount, Amount);
}

void TransactionTableModel::updateTransaction(const QString& hash, int status, bool showTransaction)
{
    uint256 updated;
    updated.SetHex(hash.toStdString());
    priv->updateWallet(updated, status, showTransaction);
}

void TransactionTableModel::updateConfirmations()
{
    if (priv->size() == 0) return;
    priv->announceChanges();
    Q_EMIT confirmationsChanged();
}

bool TransactionTableModel::filterFields(const QModelIndex& index, FilterFields& out) const
{
    if (!index.isValid() || index.model() != this) return false;
    const TableRecord* rec = TableRecord::of(static_cast<const TransactionRecord*>(index.internalPointer()));
    out.type = rec->type;
    out.time = static_cast<uint>(rec->time);
    out.involvesWatchOnly = rec->involvesWatchOnly;
    out.address = rec->addressText;
    out.label = priv->label(rec);
    out.amount = rec->credit + rec->debit;
    out.status = rec->status.code;
    return true;
}

int TransactionTableModel::rowCount(const QModelIndex& parent) const
{
    (void)parent;
    return priv->size();
}

int TransactionTableModel::columnCount(const QModelIndex& parent) const
{
    (void)parent;
    return columns.length();
}

bool TransactionTableModel::editRoleLess(const QModelIndex& left, const QModelIndex& right, Qt::CaseSensitivity cs,
                                         bool& found) const
{
    found = false;
    if (!left.isValid() || !right.isValid() || left.model() != this || right.model() != this ||
        left.column() != right.column())
        return false;
    const TransactionRecord* a = static_cast<const TransactionRecord*>(left.internalPointer());
    const TransactionRecord* b = static_cast<const TransactionRecord*>(right.internalPointer());
    found = true;
    switch (left.column()) {
    case Status:
        // Digits and hyphens only: byte order is the text order in any case.
        return a->status.sortKey < b->status.sortKey;
    case Watchonly:
        return !a->involvesWatchOnly && b->involvesWatchOnly;
    case Date:
        return a->time < b->time;
    case Amount:
        return a->credit + a->debit < b->credit + b->debit;
    case Type:
    case ToAddress:
        // Case-folded keys compare as the proxy compares the texts without
        // regard to case; with regard to it the proxy compares them.
        if (cs == Qt::CaseInsensitive) {
            if (left.column() == Type) return typeSortKey(TableRecord::of(a)) < typeSortKey(TableRecord::of(b));
            return addressSortKey(TableRecord::of(a)) < addressSortKey(TableRecord::of(b));
        }
        break;
    }
    found = false;
    return false;
}

TransactionTableModel::StatusPass::StatusPass(const TransactionTableModel* _model) : model(_model)
{
    if (model->priv->statusPasses++ == 0) model->priv->updateAllStatuses();
}

TransactionTableModel::StatusPass::~StatusPass() { model->priv->statusPasses--; }

bool TransactionTableModel::SortKeys::less(int left, int right) const
{
    if (statusWidth > 0)
        return memcmp(&statusBytes[left * statusWidth], &statusBytes[right * statusWidth], statusWidth) < 0;
    return numbers[left] < numbers[right];
}

namespace {
struct TextHash {
    size_t operator()(const QString& s) const { return qHash(s); }
    size_t operator()(const std::string& s) const { return std::hash<std::string>()(s); }
};

// Each text's rank among the distinct texts, in the order of texts: only
// the distinct ones are sorted (a few labels and types over many rows).
template <typename Text>
std::vector<qint64> Ranks(const std::vector<const Text*>& texts)
{
    std::unordered_map<Text, qint64, TextHash> rank;
    for (const Text* t : texts) rank.emplace(*t, 0);
    std::vector<std::pair<const Text*, qint64*>> distinct;
    for (auto& entry : rank) distinct.emplace_back(&entry.first, &entry.second);
    std::sort(distinct.begin(), distinct.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    for (size_t i = 0; i < distinct.size(); i++) *distinct[i].second = (qint64)i;
    std::vector<qint64> out;
    out.reserve(texts.size());
    for (const Text* t : texts) out.push_back(rank.at(*t));
    return out;
}
} // namespace

void TransactionTableModel::makeSortKeys(int column, Qt::CaseSensitivity cs, SortKeys& keys) const
{
    keys = SortKeys();
    const bool text = column == Type || column == ToAddress;
    if (column < 0 || column >= columns.size() || (text && cs != Qt::CaseInsensitive)) return;
    const int rows = priv->size();
    std::vector<const QString*> texts;
    std::vector<const std::string*> statuses;
    for (int i = 0; i < rows; i++) {
        const TableRecord* rec = priv->cachedRecords[i].get();
        switch (column) {
        case Status:
            statuses.push_back(&rec->status.sortKey);
            break;
        case Type:
            texts.push_back(&typeSortKey(rec));
            break;
        case ToAddress:
            texts.push_back(&addressSortKey(rec));
            break;
        case Watchonly:
            keys.numbers.push_back(rec->involvesWatchOnly ? 1 : 0);
            break;
        case Date:
            keys.numbers.push_back(rec->time);
            break;
        case Amount:
            keys.numbers.push_back(rec->credit + rec->debit);
            break;
        }
    }
    if (text) keys.numbers = Ranks(texts);
    if (column == Status && !statuses.empty()) {
        const size_t width = statuses.front()->size();
        const bool even = width > 0 && std::all_of(statuses.begin(), statuses.end(),
                                                   [width](const std::string* k) { return k->size() == width; });
        if (even) {
            keys.statusWidth = width;
            keys.statusBytes.reserve(width * statuses.size());
            for (const std::string* k : statuses) keys.statusBytes.insert(keys.statusBytes.end(), k->begin(), k->end());
        } else {
            keys.numbers = Ranks(statuses);
        }
    }
    keys.column = column;
}

const QString& TransactionTableModel::typeSortKey(const TableRecord* rec) const
{
    if (!rec->haveTypeKey) {
        rec->typeKey = formatTxType(rec).toCaseFolded();
        rec->haveTypeKey = true;
    }
    return rec->typeKey;
}

const QString& TransactionTableModel::addressSortKey(const TableRecord* rec) const
{
    const quint64 generation = priv->labelGeneration.load();
    if (rec->addressKeyGeneration != generation) {
        rec->addressKey = formatTxToAddress(rec, true).toCaseFolded();
        rec->addressKeyGeneration = generation;
    }
    return rec->addressKey;
}

QString TransactionTableModel::formatTxStatus(const TransactionRecord* wtx) const
{
    switch (wtx->status.code) {
    case TransactionRecordStatus::Confirmed:
        return tr("Confirmed (%1 confirmations)").arg(wtx->status.depth);
    case TransactionRecordStatus::OpenUntilDate:
        return tr("Open until %1").arg(GUIUtil::dateTimeStr(wtx->status.openFor));
    case TransactionRecordStatus::OpenForBlocks:
        return tr("Open for %n more block(s)", "", (int)wtx->status.openFor);
    case TransactionRecordStatus::Offline:
        return tr("Offline");
    case TransactionRecordStatus::Unconfirmed:
        return tr("Unconfirmed");
    case TransactionRecordStatus::Confirming:
        return tr("Confirming (%1 of %2 recommended confirmations)")
            .arg(wtx->status.depth)
            .arg(TransactionRecord::RecommendedNumConfirmations);
    case TransactionRecordStatus::Conflicted:
        return tr("Conflicted");
    case TransactionRecordStatus::Abandoned:
        return tr("Abandoned");
    case TransactionRecordStatus::Immature:
        return tr("Immature (%1 confirmations, will be available after %2)")
            .arg(wtx->status.depth)
            .arg(wtx->status.depth + wtx->status.maturesIn);
    case TransactionRecordStatus::NotRelayed:
        return tr("This block was not received by any other nodes and will probably not be accepted!");
    case TransactionRecordStatus::NotAccepted:
        return tr("Generated but not accepted");
    }
    return QString();
}

QString TransactionTableModel::formatTxDate(const TransactionRecord* wtx) const
{
    if (!wtx->time) return QString();
    const TableRecord* rec = TableRecord::of(wtx);
    rec->localDate();
    return rec->dateText;
}

QString TransactionTableModel::labelForAddress(const QString& address) const
{
    AddressTableModel* addressTable = walletModel ? walletModel->getAddressTableModel() : nullptr;
    return addressTable ? addressTable->labelForAddress(address) : QString();
}

QString TransactionTableModel::lookupAddress(const TransactionRecord* wtx, bool tooltip) const
{
    const TableRecord* rec = TableRecord::of(wtx);
    const QString& label = priv->label(rec);
    QString description;
    if (!label.isEmpty()) description += label;
    if (label.isEmpty() || tooltip) description += QString(" (") + rec->addressText + QString(")");
    return description;
}

QString TransactionTableModel::formatTxType(const TransactionRecord* wtx) const
{
    switch (wtx->type) {
    case TransactionRecord::ReceivedWithAddress:
        return tr("Received with");
    case TransactionRecord::ReceivedFromOther:
        return tr("Received from");
    case TransactionRecord::SentToAddress:
    case TransactionRecord::SentToOther:
        return tr("Sent to");
    case TransactionRecord::PaymentToSelf:
        return tr("Payment to yourself");
    case TransactionRecord::Mined:
        return tr("Mined");
    default:
        return QString();
    }
}

QVariant TransactionTableModel::txAddressDecoration(const TransactionRecord* wtx) const
{
    switch (wtx->type) {
    case TransactionRecord::Mined:
        return cachedIcon(QStringLiteral(":/icons/tx_mined"));
    case TransactionRecord::ReceivedWithAddress:
    case TransactionRecord::ReceivedFromOther:
        return cachedIcon(QStringLiteral(":/icons/tx_input"));
    case TransactionRecord::SentToAddress:
    case TransactionRecord::SentToOther:
        return cachedIcon(QStringLiteral(":/icons/tx_output"));
    default:
        return cachedIcon(QStringLiteral(":/icons/tx_inout"));
    }
}

QString TransactionTableModel::formatTxToAddress(const TransactionRecord* wtx, bool tooltip) const
{
    QString watchAddress;
    if (tooltip && wtx->involvesWatchOnly) watchAddress = QString(" (") + tr("watch-only") + QString(")");

    switch (wtx->type) {
    case TransactionRecord::ReceivedFromOther:
    case TransactionRecord::SentToOther:
        return TableRecord::of(wtx)->addressText + watchAddress;
    case TransactionRecord::ReceivedWithAddress:
    case TransactionRecord::SentToAddress:
    case TransactionRecord::Mined:
        return lookupAddress(wtx, tooltip) + watchAddress;
    default:
        return tr("(n/a)") + watchAddress;
    }
}

QVariant TransactionTableModel::addressColor(const TransactionRecord* wtx) const
{
    switch (wtx->type) {
    case TransactionRecord::ReceivedWithAddress:
    case TransactionRecord::SentToAddress:
    case TransactionRecord::Mined: {
        if (priv->label(TableRecord::of(wtx)).isEmpty()) return COLOR_BAREADDRESS;
        break;
    }
    case TransactionRecord::PaymentToSelf:
        return COLOR_BAREADDRESS;
    default:
        break;
    }
    return QVariant();
}

QString TransactionTableModel::formatTxAmount(const TransactionRecord* wtx, bool showUnconfirmed,
                                              KorvaneUnits::SeparatorStyle separators) const
{
    QString str = KorvaneUnits::format(displayUnit(), wtx->credit + wtx->debit, false, separators);
    if (showUnconfirmed && !wtx->status.countsForBalance) str = QString("[") + str + QString("]");
    return str;
}

QVariant TransactionTableModel::txStatusDecoration(const TransactionRecord* wtx) const
{
    switch (wtx->status.code) {
    case TransactionRecordStatus::OpenForBlocks:
    case TransactionRecordStatus::OpenUntilDate:
        return COLOR_TX_STATUS_OPENUNTILDATE;
    case TransactionRecordStatus::Offline:
        return COLOR_TX_STATUS_OFFLINE;
    case TransactionRecordStatus::Unconfirmed:
        return cachedIcon(QStringLiteral(":/icons/transaction_0"));
    case TransactionRecordStatus::Abandoned:
        return cachedIcon(QStringLiteral(":/icons/transaction_abandoned"));
    case TransactionRecordStatus::Confirming:
        switch (wtx->status.depth) {
        case 1:
            return cachedIcon(QStringLiteral(":/icons/transaction_1"));
        case 2:
            return cachedIcon(QStringLiteral(":/icons/transaction_2"));
        case 3:
            return cachedIcon(QStringLiteral(":/icons/transaction_3"));
        case 4:
            return cachedIcon(QStringLiteral(":/icons/transaction_4"));
        default:
            return cachedIcon(QStringLiteral(":/icons/transaction_5"));
        }
    case TransactionRecordStatus::Confirmed:
        return cachedIcon(QStringLiteral(":/icons/transaction_confirmed"));
    case TransactionRecordStatus::Conflicted:
        return cachedIcon(QStringLiteral(":/icons/transaction_conflicted"));
    case TransactionRecordStatus::Immature: {
        const int total = (int)wtx->status.depth + wtx->status.maturesIn;
        const int part = total > 0 ? (int)(wtx->status.depth * 4 / total) : 0;
        return cachedIcon(QString(":/icons/transaction_%1").arg(part + 1));
    }
    case TransactionRecordStatus::NotRelayed:
    case TransactionRecordStatus::NotAccepted:
        return cachedIcon(QStringLiteral(":/icons/transaction_0"));
    default:
        return COLOR_BLACK;
    }
}

QIcon TransactionTableModel::cachedIcon(const QString& path) const
{
    auto it = icons.constFind(path);
    if (it == icons.constEnd()) it = icons.insert(path, QIcon(path));
    return *it;
}

QVariant TransactionTableModel::txWatchonlyDecoration(const TransactionRecord* wtx) const
{
    if (wtx->involvesWatchOnly) return cachedIcon(QStringLiteral(":/icons/eye"));
    return QVariant();
}

QString TransactionTableModel::formatTooltip(const TransactionRecord* rec) const
{
    QString tooltip = formatTxStatus(rec) + QString("\n") + formatTxType(rec);
    if (rec->type == TransactionRecord::ReceivedFromOther || rec->type == TransactionRecord::SentToOther ||
        rec->type == TransactionRecord::SentToAddress || rec->type == TransactionRecord::ReceivedWithAddress) {
        tooltip += QString(" ") + formatTxToAddress(rec, true);
    }
    return tooltip;
}

QString TransactionTableModel::formatPlainText(const TransactionRecord* rec) const
{
    QString details;
    details.append(TableRecord::of(rec)->localDate().toString("M/d/yy HH:mm"));
    details.append(" ");
    details.append(formatTxStatus(rec));
    details.append(". ");
    const QString type = formatTxType(rec);
    if (!type.isEmpty()) {
        details.append(type);
        details.append(" ");
    }
    if (!rec->address.empty()) {
        const QString& address = TableRecord::of(rec)->addressText;
        const QString& label = priv->label(TableRecord::of(rec));
        if (label.isEmpty())
            details.append(tr("(no label)") + " ");
        else
            details.append("(" + label + ") ");
        details.append(address);
        details.append(" ");
    }
    details.append(formatTxAmount(rec, false, KorvaneUnits::GroupNever));
    return details;
}

QVariant TransactionTableModel::rawDecoration(const TransactionRecord* rec, int column) const
{
    switch (column) {
    case Status:
        return txStatusDecoration(rec);
    case Watchonly:
        return txWatchonlyDecoration(rec);
    case ToAddress:
        return txAddressDecoration(rec);
    }
    return QVariant();
}

QVariant TransactionTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return QVariant();
    const TransactionRecord* rec = static_cast<const TransactionRecord*>(index.internalPointer());

    switch (role) {
    case RawDecorationRole:
        return rawDecoration(rec, index.column());
    case Qt::DecorationRole: {
        // Colours (open, offline) and empty decorations become no icon.
        const QIcon icon = qvariant_cast<QIcon>(rawDecoration(rec, index.column()));
        if (!platformStyle || icon.isNull()) return icon;
        auto it = textColorIcons.constFind(icon.cacheKey());
        if (it == textColorIcons.constEnd()) it = textColorIcons.insert(icon.cacheKey(), platformStyle->TextColorIcon(icon));
        return *it;
    }
    case Qt::DisplayRole:
        switch (index.column()) {
        case Date:
            return formatTxDate(rec);
        case Type:
            return formatTxType(rec);
        case ToAddress:
            return formatTxToAddress(rec, false);
        case Amount:
            return formatTxAmount(rec, true, KorvaneUnits::GroupAlways);
        }
        break;
    case Qt::EditRole:
        // The views sort by this role.
        switch (index.column()) {
        case Status:
            return QString::fromStdString(rec->status.sortKey);
        case Date:
            return (qint64)rec->time;
        case Type:
            return formatTxType(rec);
        case Watchonly:
            return (rec->involvesWatchOnly ? 1 : 0);
        case ToAddress:
            return formatTxToAddress(rec, true);
        case Amount:
            return (qint64)(rec->credit + rec->debit);
        }
        break;
    case Qt::ToolTipRole:
        return formatTooltip(rec);
    case Qt::TextAlignmentRole:
        // An index may be made for any column; only the six have one.
        if (index.column() < 0 || index.column() >= columns.size()) break;
        return column_alignments[index.column()];
    case Qt::ForegroundRole:
        if (rec->status.code == TransactionRecordStatus::Abandoned) return COLOR_TX_ABANDONED;
        if (!rec->status.countsForBalance && rec->status.code != TransactionRecordStatus::Immature)
            return COLOR_UNCONFIRMED;
        if (index.column() == Amount && (rec->credit + rec->debit) < 0) return COLOR_NEGATIVE;
        if (index.column() == ToAddress) return addressColor(rec);
        break;
    case TypeRole:
        return rec->type;
    case DateRole:
        return TableRecord::of(rec)->localDate();
    case WatchonlyRole:
        return rec->involvesWatchOnly;
    case WatchonlyDecorationRole:
        return txWatchonlyDecoration(rec);
    case DescriptionRole:
        return priv->describe(const_cast<TransactionRecord*>(rec), displayUnit());
    case AddressRole:
        return TableRecord::of(rec)->addressText;
    case LabelRole:
        return priv->label(TableRecord::of(rec));
    case AmountRole:
        return (qint64)(rec->credit + rec->debit);
    case TxIDRole:
        return rec->getTxID();
    case TxHashRole:
        return QString::fromStdString(rec->hash.ToString());
    case TxHexRole:
        return priv->getTxHex(const_cast<TransactionRecord*>(rec));
    case TxPlainTextRole:
        return formatPlainText(rec);
    case ConfirmedRole:
        return rec->status.countsForBalance;
    case FormattedAmountRole:
        // Used for copy and export: no brackets, no separators.
        return formatTxAmount(rec, false, KorvaneUnits::GroupNever);
    case StatusRole:
        return rec->status.code;
    case OrderRole:
        return (qint64)rec->orderPos;
    }
    return QVariant();
}

QVariant TransactionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size()) return QVariant();
    if (role == Qt::DisplayRole) return columns[section];
    if (role == Qt::TextAlignmentRole) return column_alignments[section];
    if (role == Qt::ToolTipRole) {
        switch (section) {
        case Status:
            return tr("Transaction status. Hover over this field to show number of confirmations.");
        case Watchonly:
            return tr("Whether or not a watch-only address is involved in this transaction.");
        case Date:
            return tr("Date and time that the transaction was received.");
        case Type:
            return tr("Type of transaction.");
        case ToAddress:
            return tr("User-defined intent/purpose of the transaction.");
        case Amount:
            return tr("Amount removed from or added to balance.");
        }
    }
    return QVariant();
}

QModelIndex TransactionTableModel::index(int row, int column, const QModelIndex& parent) const
{
    (void)parent;
    TransactionRecord* rec = priv->index(row);
    if (rec) return createIndex(row, column, rec);
    return QModelIndex();
}

void TransactionTableModel::updateDisplayUnit()
{
    // The amount column's title and texts follow the unit.
    updateAmountColumnTitle();
    const int rows = priv->size();
    if (rows > 0) Q_EMIT dataChanged(index(0, Amount), index(rows - 1, Amount));
}

// --- Core notifications ----------------------------------------------------

namespace {

struct TransactionNotification {
public:
    TransactionNotification() {}
    TransactionNotification(uint256 _hash, ChangeType _status, bool _showTransaction)
        : hash(_hash), status(_status), showTransaction(_showTransaction)
    {
    }

    void invoke(QObject* ttm)
    {
        const QString strHash = QString::fromStdString(hash.GetHex());
        qDebug() << "NotifyTransactionChanged: " + strHash + " status= " + QString::number(status);
        QMetaObject::invokeMethod(ttm, "updateTransaction", Qt::QueuedConnection, Q_ARG(QString, strHash),
                                  Q_ARG(int, status), Q_ARG(bool, showTransaction));
    }

private:
    uint256 hash;
    ChangeType status = CHANGE_NEW;
    bool showTransaction = false;
};

// Held back while a wallet operation reports progress. Both are touched only
// by the handlers below, which the wallet raises with cs_wallet held.
bool fQueueNotifications = false;
std::vector<TransactionNotification> vQueueNotifications;

void NotifyTransactionChanged(TransactionTableModel* ttm, CWallet* wallet, const uint256& hash, ChangeType status)
{
    // The raising thread holds cs_wallet; mapWallet is read under it.
    auto mi = wallet->mapWallet.find(hash);
    const bool showTransaction = mi != wallet->mapWallet.end() && TransactionRecord::showTransaction(mi->second);

    TransactionNotification notification(hash, status, showTransaction);
    if (fQueueNotifications) {
        vQueueNotifications.push_back(notification);
        return;
    }
    notification.invoke(ttm);
}

// Runs on the thread that changed the address book.
void NotifyAddressBookChanged(TransactionTablePriv* priv, const CTxDestination& dest)
{
    priv->addressBookChanged(dest);
}

void ShowProgress(TransactionTableModel* ttm, const std::string& title, int nProgress)
{
    (void)title;
    if (nProgress == 0) fQueueNotifications = true;

    if (nProgress == 100) {
        fQueueNotifications = false;
        // Only the last ten replayed notifications may be announced.
        if (vQueueNotifications.size() > 10)
            QMetaObject::invokeMethod(ttm, "setProcessingQueuedTransactions", Qt::QueuedConnection, Q_ARG(bool, true));
        for (size_t i = 0; i < vQueueNotifications.size(); ++i) {
            if (vQueueNotifications.size() - i <= 10)
                QMetaObject::invokeMethod(ttm, "setProcessingQueuedTransactions", Qt::QueuedConnection,
                                          Q_ARG(bool, false));
            vQueueNotifications[i].invoke(ttm);
        }
        std::vector<TransactionNotification>().swap(vQueueNotifications);
    }
}

} // namespace

void TransactionTableModel::subscribeToCoreSignals()
{
    using namespace boost::placeholders;
    coreConnections.push_back(
        wallet->NotifyTransactionChanged.connect(boost::bind(NotifyTransactionChanged, this, _1, _2, _3)));
    coreConnections.push_back(wallet->ShowProgress.connect(boost::bind(ShowProgress, this, _1, _2)));
    coreConnections.push_back(wallet->NotifyAddressBookChanged.connect(boost::bind(NotifyAddressBookChanged, priv, _2)));
}

void TransactionTableModel::unsubscribeFromCoreSignals()
{
    for (boost::signals2::connection& c : coreConnections) c.disconnect();
    coreConnections.clear();
}
