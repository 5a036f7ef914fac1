// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history table over a regression-test wallet: the initial load, rows
// inserted and removed by the wallet's notifications (records staying where
// they are in memory), inconsistent notifications only logged, the rescan
// hold-back and its replay, the status icons of maturing coinbases and the
// cell texts.

#include <qt/transactiontablemodel.h>

#include <common/base58.h>
#include <common/core_io.h>
#include <consensus/validationstate.h>
#include <node/validation.h>
#include <qt/test/util/qtapp.h>
#include <qt/transactionrecord.h>
#include <qt/walletmodel.h>
#include <rpc/parameters.h>
#include <rpc/register.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/lockholder.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>
#include <util/random.h>
#include <wallet/wallet.h>

#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

QStringList g_log;
void CaptureMessages(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    g_log << QString(type == QtWarningMsg ? "W:" : "D:") + msg;
}

class TransactionTableModelTest : public WalletChainTest
{
protected:
    std::unique_ptr<WalletModel> walletModel;
    TransactionTableModel* model = nullptr;

    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterWalletRPCCommands});
        pwalletMain = wallet.get();
        g_log.clear();
        qInstallMessageHandler(CaptureMessages);
    }
    void TearDown() override
    {
        walletModel.reset();
        pwalletMain = nullptr;
        qInstallMessageHandler(nullptr);
        WalletChainTest::TearDown();
    }

    void MakeModel()
    {
        walletModel.reset(new WalletModel(nullptr, wallet.get(), nullptr));
        model = walletModel->getTransactionTableModel();
        ASSERT_NE(model, nullptr);
    }

    // A receipt of value from outside (a made-up input) to the wallet's key.
    CWalletTx Receipt(CAmount value)
    {
        CMutableTransaction mtx;
        mtx.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        mtx.vout.push_back(CTxOut(value, chain->Script()));
        return CWalletTx(wallet.get(), MakeSharedTransaction(mtx));
    }

    void Add(const CWalletTx& wtx)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddToWallet(wtx));
    }

    TransactionRecord* Rec(int row) const
    {
        return static_cast<TransactionRecord*>(model->index(row, 0).internalPointer());
    }

    // The records are sorted by id; those of one transaction contiguous.
    void ExpectSorted() const
    {
        for (int i = 1; i < model->rowCount(); i++) EXPECT_FALSE(Rec(i)->hash < Rec(i - 1)->hash) << i;
    }

    int RowOf(const uint256& hash) const
    {
        for (int i = 0; i < model->rowCount(); i++)
            if (Rec(i)->hash == hash) return i;
        return -1;
    }
};

TEST_F(TransactionTableModelTest, LoadsShownTransactionsSortedById)
{
    FollowChain();
    MakeModel();
    // Twelve coinbases in the active chain, one row each.
    ASSERT_EQ(model->rowCount(), 12);
    EXPECT_EQ(model->columnCount(), 6);
    ExpectSorted();
    EXPECT_TRUE(g_log.contains("D:TransactionTablePriv::refreshWallet"));
    EXPECT_FALSE(model->index(12, 0).isValid());
    EXPECT_FALSE(model->index(-1, 0).isValid());
}

TEST_F(TransactionTableModelTest, NotificationsInsertAndRemoveRowsRecordsStayPut)
{
    FollowChain();
    MakeModel();
    // Every record's address before any change.
    std::map<uint256, TransactionRecord*> before;
    for (int i = 0; i < model->rowCount(); i++) before[Rec(i)->hash] = Rec(i);

    std::vector<uint256> added;
    for (int n = 0; n < 8; n++) {
        CWalletTx wtx = Receipt(1000000 + n);
        Add(wtx); // the wallet raises CHANGE_NEW; the model gets it queued
        added.push_back(wtx.GetHash());
    }
    EXPECT_EQ(model->rowCount(), 12);
    QCoreApplication::processEvents();
    ASSERT_EQ(model->rowCount(), 20);
    ExpectSorted();
    for (const auto& e : before) {
        const int row = RowOf(e.first);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Rec(row), e.second) << "a record moved when rows were inserted";
    }

    // A plain update of a shown transaction leaves the rows alone.
    model->updateTransaction(QString::fromStdString(added[0].GetHex()), CHANGE_UPDATED, true);
    EXPECT_EQ(model->rowCount(), 20);
    // An update of one no longer to be shown removes it; the rest stay put.
    TransactionRecord* kept = Rec(RowOf(added[1]));
    model->updateTransaction(QString::fromStdString(added[0].GetHex()), CHANGE_UPDATED, false);
    EXPECT_EQ(model->rowCount(), 19);
    EXPECT_EQ(RowOf(added[0]), -1);
    EXPECT_EQ(Rec(RowOf(added[1])), kept);
    // An update of a shown transaction that is not in the model inserts it.
    model->updateTransaction(QString::fromStdString(added[0].GetHex()), CHANGE_UPDATED, true);
    EXPECT_EQ(model->rowCount(), 20);
    ExpectSorted();
    EXPECT_EQ(Rec(RowOf(added[1])), kept);
}

TEST_F(TransactionTableModelTest, InconsistentNotificationsOnlyLog)
{
    FollowChain();
    MakeModel();
    const uint256 present = Rec(0)->hash;
    const QString unknown = QString::fromStdString(GetRandHash().GetHex());
    struct Case {
        QString hash;
        int status;
        bool show;
        QString warning; // empty: none
    };
    const std::vector<Case> cases = {
        {QString::fromStdString(present.GetHex()), CHANGE_NEW, true,
         "W:TransactionTablePriv::updateWallet: Warning: Got CT_NEW, but transaction is already in model"},
        {unknown, CHANGE_NEW, true,
         "W:TransactionTablePriv::updateWallet: Warning: Got CT_NEW, but transaction is not in wallet"},
        {unknown, CHANGE_DELETED, false,
         "W:TransactionTablePriv::updateWallet: Warning: Got CT_DELETED, but transaction is not in model"},
        {unknown, CHANGE_UPDATED, false, ""},
        {unknown, CHANGE_NEW, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning.toStdString());
        g_log.clear();
        model->updateTransaction(c.hash, c.status, c.show);
        EXPECT_EQ(model->rowCount(), 12);
        QStringList warnings = g_log.filter(QRegExp("^W:"));
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty());
            EXPECT_EQ(g_log.size(), 2); // the two debug lines
        } else {
            EXPECT_EQ(warnings, QStringList{c.warning});
        }
    }
}

// A wallet holding every kind of history row, each checked against the
// wallet's own RPC report of the same transaction.
TEST_F(TransactionTableModelTest, EveryKindAgainstRpc)
{
    FollowChain();
    const CAmount fee = 100000;
    const CAmount five = 5 * DORNIELS_PER_COIN;
    CKey foreignKey, watchKey;
    foreignKey.MakeNewKey(true);
    watchKey.MakeNewKey(true);
    const CScript foreign = GetScriptForDestination(foreignKey.GetPubKey().GetID());
    const CScript watch = GetScriptForDestination(watchKey.GetPubKey().GetID());
    const CScript anyone = CScript() << OP_TRUE;
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddWatchOnly(watch));
    }

    // Sent with change: to a foreign address and twice to a script without
    // a single destination (spent again below by anyone).
    const COutPoint cb1 = chain->CoinbaseOutpoint(1);
    const CAmount in1 = chain->OutputFor(cb1).nValue;
    const CMutableTransaction sent = chain->Spend(
        {cb1}, {CTxOut(2 * five, foreign), CTxOut(five, anyone), CTxOut(five, anyone),
                CTxOut(in1 - 4 * five - fee, chain->Script())});
    // Received from outside, to the wallet's address and to a watch-only one.
    CMutableTransaction received, watched;
    received.vin.push_back(CTxIn(COutPoint(sent.GetHash(), 1)));
    received.vout.push_back(CTxOut(five - fee, chain->Script()));
    watched.vin.push_back(CTxIn(COutPoint(sent.GetHash(), 2)));
    watched.vout.push_back(CTxOut(five - fee, watch));
    const CMutableTransaction self = Pay(2);
    chain->Mine({sent, received, watched, self});

    // Unconfirmed, abandoned, and one that a mined double spend conflicts.
    const CMutableTransaction unconfirmed = Pay(5);
    Commit(unconfirmed);
    const CMutableTransaction abandoned = Pay(4);
    Commit(abandoned);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AbandonTransaction(abandoned.GetHash()));
    }
    const CMutableTransaction conflicted = Pay(3);
    Commit(conflicted);
    const CMutableTransaction doubleSpend =
        chain->Spend({chain->CoinbaseOutpoint(3)}, {CTxOut(chain->OutputFor(chain->CoinbaseOutpoint(3)).nValue - 2 * fee, foreign)});
    chain->Mine({doubleSpend});
    // Height 14: coinbase 1 to 4 are mature, 5 to 14 immature.

    MakeModel();
    QCoreApplication::processEvents();

    using R = TransactionRecord;
    using S = TransactionRecordStatus;
    struct Want {
        const char* name;
        uint256 hash;
        std::vector<int> types;
        int code;
        bool watchOnly;
    };
    const std::vector<Want> wants = {
        {"mature mined", cb1.hash, {R::Mined}, S::Confirmed, false},
        {"immature mined", chain->CoinbaseOutpoint(14).hash, {R::Mined}, -1, false},
        {"sent with change", sent.GetHash(), {R::SentToAddress, R::SentToOther, R::SentToOther}, S::Confirming, false},
        {"received", received.GetHash(), {R::ReceivedWithAddress}, S::Confirming, false},
        {"watch-only", watched.GetHash(), {R::ReceivedWithAddress}, S::Confirming, true},
        {"payment to self", self.GetHash(), {R::PaymentToSelf}, S::Confirming, false},
        {"unconfirmed", unconfirmed.GetHash(), {R::PaymentToSelf}, S::Unconfirmed, false},
        {"abandoned", abandoned.GetHash(), {R::PaymentToSelf}, S::Abandoned, false},
        {"conflicted", conflicted.GetHash(), {R::PaymentToSelf}, S::Conflicted, false},
        {"double spend", doubleSpend.GetHash(), {R::SentToAddress}, S::Confirming, false},
    };

    const UniValue list = CallRpc("listtransactions", ParamsFromJson("[\"*\", 1000, 0, true]"));
    for (const Want& w : wants) {
        SCOPED_TRACE(w.name);
        std::vector<int> rows;
        for (int i = 0; i < model->rowCount(); i++)
            if (Rec(i)->hash == w.hash) rows.push_back(i);
        ASSERT_EQ(rows.size(), w.types.size());
        const UniValue tx =
            CallRpc("gettransaction", ParamsFromJson("[\"" + w.hash.GetHex() + "\", true]"));
        const CAmount txFee = tx.exists("fee") ? SignedAmountFromRpc(tx["fee"]) : 0; // zero or negative
        CAmount sum = 0;
        bool firstSend = true;
        for (size_t k = 0; k < rows.size(); k++) {
            const QModelIndex idx = model->index(rows[k], 0);
            const TransactionRecord* rec = Rec(rows[k]);
            const CAmount amount = idx.data(TransactionTableModel::AmountRole).toLongLong();
            EXPECT_EQ(idx.data(TransactionTableModel::TypeRole).toInt(), w.types[k]);
            if (w.code >= 0) {
                EXPECT_EQ(idx.data(TransactionTableModel::StatusRole).toInt(), w.code);
            }
            EXPECT_EQ(idx.data(TransactionTableModel::WatchonlyRole).toBool(), w.watchOnly);
            EXPECT_EQ(idx.data(TransactionTableModel::TxHashRole).toString().toStdString(), w.hash.GetHex());
            sum += amount;
            if (w.types[k] == R::PaymentToSelf) {
                // One row worth minus the fee.
                EXPECT_EQ(amount, txFee);
                continue;
            }
            // The listing's entry of the same output.
            const std::string category = w.types[k] == R::Mined ? "" : (amount < 0 ? "send" : "receive");
            int found = 0;
            for (const UniValue& e : list.getValues()) {
                if (e["txid"].get_str() != w.hash.GetHex() || e["vout"].get_int() != rec->outputIndex) continue;
                const std::string cat = e["category"].get_str();
                if (!category.empty() && cat != category) continue;
                if (category.empty() && cat != "generate" && cat != "immature") continue;
                found++;
                CAmount expect = SignedAmountFromRpc(e["amount"]);
                if (cat == "send" && firstSend) expect += SignedAmountFromRpc(e["fee"]);
                EXPECT_EQ(amount, expect) << cat;
                EXPECT_EQ(e.exists("involvesWatchonly"), w.watchOnly);
                if (e.exists("address")) {
                    EXPECT_EQ(rec->address, e["address"].get_str());
                }
                if (w.code == S::Conflicted) {
                    EXPECT_LT(e["confirmations"].get_int(), 0);
                }
            }
            EXPECT_EQ(found, 1) << "vout " << rec->outputIndex;
            if (amount < 0) firstSend = false;
        }
        // Together the rows are the wallet's net change, fee included (an
        // immature coinbase credits nothing yet).
        if (w.code != -1) {
            EXPECT_EQ(sum, SignedAmountFromRpc(tx["amount"]) + txFee);
        }
    }
    // The immature coinbase counts for no balance; the mature one does.
    EXPECT_FALSE(model->index(RowOf(chain->CoinbaseOutpoint(14).hash), 0).data(TransactionTableModel::ConfirmedRole).toBool());
    EXPECT_TRUE(model->index(RowOf(cb1.hash), 0).data(TransactionTableModel::ConfirmedRole).toBool());
    // The watch-only row carries the eye in its Watchonly column.
    EXPECT_TRUE(SameIcon(model->index(RowOf(watched.GetHash()), TransactionTableModel::Watchonly)
                             .data(TransactionTableModel::RawDecorationRole),
                         ":/icons/eye"));
    // The raw hex is the transaction's full serialization.
    EXPECT_EQ(model->index(RowOf(received.GetHash()), 0).data(TransactionTableModel::TxHexRole).toString().toStdString(),
              EncodeHexTx(CTransaction(received)));
}

// Coinbases mature over 11 blocks: the status icon steps through
// transaction_1 to transaction_4 by depth * 4 / 11 + 1, then shows confirmed.
TEST_F(TransactionTableModelTest, StatusIconsByDepth)
{
    FollowChain();
    MakeModel();
    for (int height = 1; height <= 12; height++) {
        const int depth = 13 - height;
        SCOPED_TRACE(depth);
        const int row = RowOf(chain->CoinbaseOutpoint(height).hash);
        ASSERT_GE(row, 0);
        const QModelIndex idx = model->index(row, TransactionTableModel::Status);
        const int code = idx.data(TransactionTableModel::StatusRole).toInt();
        QString icon;
        if (depth >= 11) {
            EXPECT_EQ(code, TransactionRecordStatus::Confirmed);
            icon = ":/icons/transaction_confirmed";
        } else {
            EXPECT_TRUE(code == TransactionRecordStatus::Immature || code == TransactionRecordStatus::NotRelayed);
            icon = code == TransactionRecordStatus::Immature ? QString(":/icons/transaction_%1").arg(depth * 4 / 11 + 1)
                                                             : ":/icons/transaction_0";
            EXPECT_EQ(Rec(row)->status.maturesIn, 11 - depth);
        }
        EXPECT_TRUE(SameIcon(idx.data(TransactionTableModel::RawDecorationRole), icon)) << icon.toStdString();
        EXPECT_TRUE(SameIcon(model->index(row, TransactionTableModel::ToAddress).data(TransactionTableModel::RawDecorationRole),
                             ":/icons/tx_mined"));
    }
    // The expected steps themselves: 1 and 2, 3 to 5, 6 to 8, 9 and 10.
    const int steps[] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
    for (int depth = 1; depth <= 10; depth++) EXPECT_EQ(depth * 4 / 11 + 1, steps[depth]);
}

// The status column sorts by the sort key: by block height, coinbase after
// the other transactions of its block, unconfirmed ones last; a new block
// refreshes the statuses of the rows a view asks for again.
TEST_F(TransactionTableModelTest, SortKeysAndLazyRefresh)
{
    FollowChain();
    const CMutableTransaction pay = Pay(1);
    chain->Mine({pay}); // height 13, beside its coinbase
    const CMutableTransaction pending = Pay(2);
    Commit(pending);
    MakeModel();
    QCoreApplication::processEvents();

    QSortFilterProxyModel proxy;
    proxy.setSourceModel(model);
    proxy.setSortRole(Qt::EditRole);
    proxy.sort(TransactionTableModel::Status, Qt::AscendingOrder);
    std::vector<uint256> order;
    for (int i = 0; i < proxy.rowCount(); i++)
        order.push_back(Rec(proxy.mapToSource(proxy.index(i, 0)).row())->hash);
    ASSERT_EQ(order.size(), 15u);
    for (int h = 1; h <= 12; h++) EXPECT_EQ(order[h - 1], chain->CoinbaseOutpoint(h).hash) << h;
    EXPECT_EQ(order[12], pay.GetHash());
    EXPECT_EQ(order[13], chain->CoinbaseOutpoint(13).hash);
    EXPECT_EQ(order[14], pending.GetHash());
    const QString key = model->index(RowOf(pay.GetHash()), TransactionTableModel::Status).data(Qt::EditRole).toString();
    EXPECT_TRUE(key.startsWith("0000000013-0-")) << key.toStdString();
    EXPECT_TRUE(model->index(RowOf(pending.GetHash()), 0).data(Qt::EditRole).toString().startsWith("2147483647-0-"));

    // Status of the payment: one confirmation; after a block, two, once the
    // row is asked again.
    TransactionRecord* rec = Rec(RowOf(pay.GetHash()));
    EXPECT_EQ(rec->status.depth, 1);
    chain->MineEmpty(1);
    EXPECT_EQ(rec->status.depth, 1); // nothing recomputes on its own
    EXPECT_EQ(Rec(RowOf(pay.GetHash()))->status.depth, 2);
}

// While the core locks are busy, rows answer from their cached status.
TEST_F(TransactionTableModelTest, BusyLocksAnswerFromCache)
{
    FollowChain();
    MakeModel();
    const int row = RowOf(chain->CoinbaseOutpoint(12).hash);
    TransactionRecord* rec = Rec(row);
    ASSERT_EQ(rec->status.depth, 1);
    chain->MineEmpty(1);
    {
        LockHeldElsewhere holder(cs_main);
        const QModelIndex idx = model->index(row, 0);
        EXPECT_EQ(idx.internalPointer(), rec);
        EXPECT_EQ(rec->status.depth, 1);
        EXPECT_FALSE(idx.data(Qt::ToolTipRole).toString().isEmpty());
    }
    model->index(row, 0);
    EXPECT_EQ(rec->status.depth, 2);
}

// A rescan reports 0, then 14 new transactions, then 100: the replay marks
// all but the last ten as processed in bulk.
TEST_F(TransactionTableModelTest, RescanNotificationsHeldBackAndReplayed)
{
    FollowChain();
    MakeModel();
    std::vector<bool> flagAtInsert;
    QObject::connect(model, &QAbstractItemModel::rowsInserted,
                     [&] { flagAtInsert.push_back(model->processingQueuedTransactions()); });

    {
        LOCK(wallet->cs_wallet);
        wallet->ShowProgress("Rescanning...", 0);
    }
    for (int n = 0; n < 14; n++) Add(Receipt(1000000 + n));
    QCoreApplication::processEvents();
    EXPECT_TRUE(flagAtInsert.empty()); // held back
    EXPECT_EQ(g_log.filter("NotifyTransactionChanged: ").size(), 0);
    {
        LOCK(wallet->cs_wallet);
        wallet->ShowProgress("Rescanning...", 50);
        wallet->ShowProgress("Rescanning...", 100);
    }
    EXPECT_EQ(g_log.filter("NotifyTransactionChanged: ").size(), 14);
    QCoreApplication::processEvents();
    ASSERT_EQ(flagAtInsert.size(), 14u);
    for (size_t i = 0; i < 14; i++) EXPECT_EQ(flagAtInsert[i], i < 4) << i;
    EXPECT_FALSE(model->processingQueuedTransactions());
    EXPECT_EQ(model->rowCount(), 26);

    // Ten or fewer: none is processed in bulk.
    flagAtInsert.clear();
    {
        LOCK(wallet->cs_wallet);
        wallet->ShowProgress("Rescanning...", 0);
    }
    for (int n = 0; n < 3; n++) Add(Receipt(2000000 + n));
    {
        LOCK(wallet->cs_wallet);
        wallet->ShowProgress("Rescanning...", 100);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(flagAtInsert, std::vector<bool>(3, false));
}

// Cell texts and colours of rows with and without labels, and amounts that
// do not count for the balance.
TEST_F(TransactionTableModelTest, CellTexts)
{
    FollowChain();
    CKey foreignKey;
    foreignKey.MakeNewKey(true);
    const CTxDestination foreign = foreignKey.GetPubKey().GetID();
    const COutPoint cb1 = chain->CoinbaseOutpoint(1);
    const CMutableTransaction send =
        chain->Spend({cb1}, {CTxOut(DORNIELS_PER_COIN, GetScriptForDestination(foreign)),
                             CTxOut(chain->OutputFor(cb1).nValue - DORNIELS_PER_COIN - 100000, chain->Script())});
    Commit(send); // unconfirmed: does not count for the balance
    MakeModel();
    QCoreApplication::processEvents();

    const int row = RowOf(send.GetHash());
    ASSERT_GE(row, 0);
    const std::string addr = CKorvaneAddress(foreign).ToString();
    auto cell = [&](int column, int role) { return model->index(row, column).data(role); };
    EXPECT_EQ(cell(TransactionTableModel::Type, Qt::DisplayRole).toString(), "Sent to");
    EXPECT_EQ(cell(TransactionTableModel::ToAddress, Qt::DisplayRole).toString().toStdString(), " (" + addr + ")");
    EXPECT_EQ(cell(TransactionTableModel::Amount, Qt::DisplayRole).toString(), "[-1.00100000]");
    EXPECT_EQ(cell(0, TransactionTableModel::FormattedAmountRole).toString(), "-1.00100000");
    EXPECT_EQ(cell(0, TransactionTableModel::AmountRole).toLongLong(), -(DORNIELS_PER_COIN + 100000));
    // Not counted: grey in every column, over the red of a negative amount.
    EXPECT_EQ(qvariant_cast<QColor>(cell(TransactionTableModel::Amount, Qt::ForegroundRole)), QColor(128, 128, 128));
    EXPECT_EQ(cell(0, TransactionTableModel::StatusRole).toInt(), TransactionRecordStatus::Unconfirmed);
    EXPECT_EQ(cell(0, Qt::ToolTipRole).toString().toStdString(), "Unconfirmed\nSent to  (" + addr + ")");
    EXPECT_TRUE(SameIcon(cell(TransactionTableModel::Status, TransactionTableModel::RawDecorationRole),
                         ":/icons/transaction_0"));
    EXPECT_TRUE(SameIcon(cell(TransactionTableModel::ToAddress, TransactionTableModel::RawDecorationRole),
                         ":/icons/tx_output"));
    EXPECT_FALSE(cell(TransactionTableModel::Date, TransactionTableModel::RawDecorationRole).isValid());
    EXPECT_TRUE(cell(0, TransactionTableModel::TxPlainTextRole).toString().toStdString().find(
                    "Unconfirmed. Sent to (no label) " + addr + " -1.00100000") != std::string::npos);

    // With a label: the label alone in the cell, label and address in the
    // tooltip text, no grey.
    {
        LOCK(wallet->cs_wallet);
        wallet->SetAddressBook(foreign, "Shop", "send");
    }
    EXPECT_EQ(cell(TransactionTableModel::ToAddress, Qt::DisplayRole).toString(), "Shop");
    EXPECT_EQ(cell(TransactionTableModel::ToAddress, Qt::EditRole).toString().toStdString(), "Shop (" + addr + ")");
    EXPECT_EQ(cell(0, TransactionTableModel::LabelRole).toString(), "Shop");

    // A confirmed, counted mined row: no brackets, and its label colour
    // grey without a label.
    const int mined = RowOf(cb1.hash);
    const QModelIndex m = model->index(mined, TransactionTableModel::ToAddress);
    EXPECT_EQ(qvariant_cast<QColor>(m.data(Qt::ForegroundRole)), QColor(140, 140, 140));
    EXPECT_FALSE(model->index(mined, TransactionTableModel::Amount).data(Qt::DisplayRole).toString().startsWith("["));
    EXPECT_EQ(model->index(mined, TransactionTableModel::Amount).data(Qt::EditRole).toLongLong(),
              chain->OutputFor(cb1).nValue);

    // Headers.
    EXPECT_EQ(model->headerData(TransactionTableModel::Amount, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Amount (VT)");
    EXPECT_EQ(model->headerData(TransactionTableModel::Status, Qt::Horizontal, Qt::ToolTipRole).toString(),
              "Transaction status. Hover over this field to show number of confirmations.");
    EXPECT_EQ(model->headerData(TransactionTableModel::Amount, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 130);
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->headerData(6, Qt::Horizontal, Qt::DisplayRole).isValid());
    EXPECT_FALSE(model->index(0, 7).data(Qt::TextAlignmentRole).isValid());
}

// A coinbase whose block leaves the active chain leaves the table (the
// wallet reports it updated, no longer to be shown); the other branch's
// coinbases come in.
TEST_F(TransactionTableModelTest, ReorganisationRemovesLostCoinbase)
{
    FollowChain();
    MakeModel();
    const uint256 lost = chain->CoinbaseOutpoint(12).hash;
    TransactionRecord* kept = Rec(RowOf(chain->CoinbaseOutpoint(11).hash));
    BlockOptions fork;
    fork.pprev = chain->Tip()->pprev;
    CValidationState state;
    const CBlock a = chain->MakeBlock({}, fork);
    ASSERT_TRUE(chain->Submit(a, state));
    fork.pprev = mapBlockIndex.at(a.GetHash());
    ASSERT_TRUE(chain->Submit(chain->MakeBlock({}, fork), state));
    ASSERT_EQ(chainActive.Height(), 13);
    QCoreApplication::processEvents();
    EXPECT_EQ(RowOf(lost), -1);
    EXPECT_EQ(model->rowCount(), 13);
    EXPECT_EQ(Rec(RowOf(chain->CoinbaseOutpoint(11).hash)), kept);
    EXPECT_GE(RowOf(chain->CoinbaseOutpoint(13).hash), 0);
    ExpectSorted();
}

} // namespace
