// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history after a burst of blocks, refreshed block by block through the
// wallet model's poll, against a history made afresh at the end: a table of
// cases of every status a shown row can have (confirmed, confirming,
// unconfirmed, offline, open for blocks and until a date, one opening
// during the burst, conflicted during the burst, abandoned, immature and
// never relayed coinbases, watch-only), seen through proxies filtering by
// date, type, address, amount and conflicted rows and sorting by date and
// by status. The burst confirms a payment, takes two blocks off again (a
// reorganisation the wallet hears nothing of) and relabels an address that
// a search text then finds. Rows, order, texts, statuses and confirmation
// counts must be the same in both, and every column sort as the base sort
// proxy sorts it; after each poll the six balances read must be those of
// the walk over every transaction.
//
// And deep reorganisations, whose refresh announces only the rows whose
// status changed: every view's rows against views made afresh after each.

#include <qt/transactionfilterproxy.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/validation.h>
#include <qt/test/util/qtapp.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <util/random.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

// One proxy configuration of the history page or the overview.
struct View {
    const char* name;
    int sortColumn;
    std::function<void(TransactionFilterProxy&)> configure;
};

class HistoryRefreshTest : public WalletChainTest
{
protected:
    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
    }

    static std::unique_ptr<TransactionFilterProxy> MakeProxy(TransactionTableModel* table, const View& view)
    {
        std::unique_ptr<TransactionFilterProxy> proxy(new TransactionFilterProxy());
        proxy->setSourceModel(table);
        proxy->setDynamicSortFilter(true);
        proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
        proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        proxy->setSortRole(Qt::EditRole);
        view.configure(*proxy);
        proxy->sort(view.sortColumn, Qt::DescendingOrder);
        return proxy;
    }

    // The sort column's key of every row in order, ties left in any order.
    static std::vector<std::string> Keys(const TransactionFilterProxy& proxy, int column)
    {
        std::vector<std::string> keys;
        for (int r = 0; r < proxy.rowCount(); r++)
            keys.push_back(proxy.index(r, column).data(Qt::EditRole).toString().toStdString());
        return keys;
    }

    // Everything a row shows or is filtered, sorted and exported by, over
    // all rows (sorted, as rows of equal keys may come in any order).
    static std::vector<std::string> Rows(const TransactionFilterProxy& proxy)
    {
        std::vector<std::string> rows;
        for (int r = 0; r < proxy.rowCount(); r++) {
            QStringList cells;
            const QModelIndex first = proxy.index(r, 0);
            for (const int role : {(int)TransactionTableModel::TxHashRole, (int)TransactionTableModel::StatusRole,
                                   (int)TransactionTableModel::ConfirmedRole, (int)TransactionTableModel::LabelRole,
                                   (int)TransactionTableModel::TxPlainTextRole})
                cells << first.data(role).toString();
            for (int c = 0; c < proxy.columnCount(); c++) {
                const QModelIndex cell = proxy.index(r, c);
                cells << cell.data(Qt::DisplayRole).toString() << cell.data(Qt::EditRole).toString()
                      << cell.data(Qt::ToolTipRole).toString()
                      << cell.data(Qt::ForegroundRole).value<QColor>().name();
            }
            rows.push_back(cells.join(" | ").toStdString());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Each refreshed proxy against one made afresh over freshTable with the
    // same view: the sort keys in order (within a row limit and beyond it)
    // and every row's contents. The proxies are left without a row limit.
    static void ExpectAsFresh(const std::vector<std::unique_ptr<TransactionFilterProxy>>& proxies,
                              const std::vector<View>& views, TransactionTableModel* freshTable)
    {
        for (size_t i = 0; i < views.size(); i++) {
            SCOPED_TRACE(views[i].name);
            std::unique_ptr<TransactionFilterProxy> reference = MakeProxy(freshTable, views[i]);
            EXPECT_EQ(Keys(*proxies[i], views[i].sortColumn), Keys(*reference, views[i].sortColumn));
            // Beyond a row limit too: rows of equal keys may straddle it.
            proxies[i]->setLimit(-1);
            reference->setLimit(-1);
            EXPECT_EQ(Keys(*proxies[i], views[i].sortColumn), Keys(*reference, views[i].sortColumn));
            const std::vector<std::string> want = Rows(*reference);
            EXPECT_EQ(Rows(*proxies[i]), want);
            EXPECT_GT(want.size(), 0u);
        }
    }

    // The next poll sees a new height (or a forced refresh) and refreshes.
    void Poll(WalletModel& model)
    {
        QCoreApplication::processEvents(); // queued wallet notifications
        model.pollBalanceChanged();
        QCoreApplication::processEvents();
    }
};

TEST_F(HistoryRefreshTest, BurstOfBlocksLeavesTheHistoryAsComputedAfresh)
{
    FollowChain();
    chain->MineEmpty(10); // coinbases 1 to 12 mature
    const CAmount fee = 100000;
    std::map<uint256, int> expected; // transaction id -> status code at the end

    // A watch-only receipt, mined; a foreign receipt to a labelled address.
    CKey watchKey;
    watchKey.MakeNewKey(true);
    const CScript watch = GetScriptForDestination(watchKey.GetPubKey().GetID());
    const CTxDestination labelled = chain->Key().GetPubKey().GetID();
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddWatchOnly(watch));
        wallet->SetAddressBook(labelled, "Rent", "receive");
    }
    CMutableTransaction watchRecv;
    watchRecv.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
    watchRecv.vout.push_back(CTxOut(3 * DORNIELS_PER_COIN, watch));
    chain->Mine({});
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(watchRecv));
        wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
        wtx.nPosInBlock = 1;
        ASSERT_TRUE(wallet->AddToWallet(wtx));
    }
    expected[watchRecv.GetHash()] = TransactionRecordStatus::Confirmed;

    // Confirmed long before the end, and one confirmed during the burst.
    const CMutableTransaction deep = Pay(1);
    chain->Mine({deep});
    expected[deep.GetHash()] = TransactionRecordStatus::Confirmed;
    const CMutableTransaction late = Pay(2);
    Commit(late);
    expected[late.GetHash()] = TransactionRecordStatus::Confirming;

    // Unconfirmed; offline (stale and never asked for); abandoned.
    const CMutableTransaction waiting = Pay(3);
    Commit(waiting);
    expected[waiting.GetHash()] = TransactionRecordStatus::Unconfirmed;
    const CMutableTransaction stale = Pay(4);
    Commit(stale);
    const CMutableTransaction dropped = Pay(5);
    Commit(dropped);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->mapRequestCounts[stale.GetHash()] = 0;
        wallet->mapWallet.at(stale.GetHash()).nReceivedTime = (unsigned int)GetTime() - 1000;
        ASSERT_TRUE(wallet->AbandonTransaction(dropped.GetHash()));
    }
    expected[stale.GetHash()] = TransactionRecordStatus::Offline;
    expected[dropped.GetHash()] = TransactionRecordStatus::Abandoned;

    // Not final: until a far height, until a date, and until a height the
    // burst passes.
    const int start = chainActive.Height();
    struct Lock {
        int coinbase;
        uint32_t nLockTime;
        int code;
    };
    for (const Lock& l : std::vector<Lock>{{6, (uint32_t)start + 1000, TransactionRecordStatus::OpenForBlocks},
                                           {7, 2500000000u, TransactionRecordStatus::OpenUntilDate},
                                           {8, (uint32_t)start + 5, TransactionRecordStatus::Unconfirmed}}) {
        CMutableTransaction mtx = Pay(l.coinbase);
        mtx.nLockTime = l.nLockTime;
        mtx.vin[0].nSequence = 0;
        chain->Sign(mtx, 0, chain->OutputFor(chain->CoinbaseOutpoint(l.coinbase)));
        Commit(mtx);
        expected[mtx.GetHash()] = l.code;
    }

    // A payment that a double spend mined during the burst conflicts.
    const CMutableTransaction lost = Pay(9);
    Commit(lost);
    expected[lost.GetHash()] = TransactionRecordStatus::Conflicted;

    // The views: the history by date and by status with each filter, and
    // the overview.
    const QDateTime now = QDateTime::currentDateTime();
    const std::vector<View> views = {
        {"all by date", TransactionTableModel::Date, [](TransactionFilterProxy&) {}},
        {"all by status", TransactionTableModel::Status, [](TransactionFilterProxy&) {}},
        {"overview", TransactionTableModel::Date,
         [](TransactionFilterProxy& p) {
             p.setLimit(5);
             p.setShowInactive(false);
         }},
        {"no conflicted by status", TransactionTableModel::Status,
         [](TransactionFilterProxy& p) { p.setShowInactive(false); }},
        {"today", TransactionTableModel::Date,
         [now](TransactionFilterProxy& p) { p.setDateRange(now.date().startOfDay(), TransactionFilterProxy::MAX_DATE); }},
        {"mined", TransactionTableModel::Date,
         [](TransactionFilterProxy& p) { p.setTypeFilter(TransactionFilterProxy::TYPE(TransactionRecord::Mined)); }},
        {"sent or to self", TransactionTableModel::Status,
         [](TransactionFilterProxy& p) {
             p.setTypeFilter(TransactionFilterProxy::TYPE(TransactionRecord::SentToAddress) |
                             TransactionFilterProxy::TYPE(TransactionRecord::PaymentToSelf));
         }},
        {"search label", TransactionTableModel::ToAddress,
         [](TransactionFilterProxy& p) { p.setAddressPrefix("hOLIDAY"); }},
        {"search address", TransactionTableModel::Date,
         [&watchKey](TransactionFilterProxy& p) {
             p.setAddressPrefix(QString::fromStdString(CKorvaneAddress(watchKey.GetPubKey().GetID()).ToString()).mid(3, 8));
         }},
        {"watch-only", TransactionTableModel::Date,
         [](TransactionFilterProxy& p) { p.setWatchOnlyFilter(TransactionFilterProxy::WatchOnlyFilter_Yes); }},
        {"min amount", TransactionTableModel::Amount,
         [](TransactionFilterProxy& p) { p.setMinAmount(2 * DORNIELS_PER_COIN); }},
    };

    WalletModel model(nullptr, wallet.get(), nullptr);
    TransactionTableModel* table = model.getTransactionTableModel();
    std::vector<std::unique_ptr<TransactionFilterProxy>> proxies;
    for (const View& v : views) proxies.push_back(MakeProxy(table, v));
    Poll(model);

    // The balances the model reads after each poll are the wallet's totals
    // as the walk over every transaction gives them.
    auto expectBalancesAsWalked = [&](int b) {
        const CAmount read[BALANCE_KINDS] = {model.getBalance(),           model.getUnconfirmedBalance(),
                                             model.getImmatureBalance(),   model.getWatchBalance(),
                                             model.getWatchUnconfirmedBalance(), model.getWatchImmatureBalance()};
        for (int k = 0; k < BALANCE_KINDS; k++)
            EXPECT_EQ(read[k], wallet->SumBalanceOverWallet(BalanceKind(k), "walk")) << "block " << b << ", total " << k;
    };

    // The burst: 40 blocks, one poll each, with the changes in between.
    const CMutableTransaction reorged = Pay(10);
    Commit(reorged);
    expected[reorged.GetHash()] = TransactionRecordStatus::Unconfirmed;
    uint256 neverRelayed;
    for (int b = 0; b < 40; b++) {
        if (b == 3) chain->Mine({Pay(9, 2 * fee)}); // lost is conflicted
        else if (b == 19) chain->Mine({reorged});  // confirmed, then taken off
        else if (b == 36) chain->Mine({late});     // confirmed, 4 deep at the end
        else chain->Mine({});
        if (b == 20) {
            // A branch from below the last two blocks overtakes them.
            const CBlockIndex* parent = chainActive.Tip()->pprev->pprev;
            for (int n = 0; n < 3; n++) {
                BlockOptions opts;
                opts.pprev = parent;
                const CBlock block = chain->MakeBlock({}, opts);
                CValidationState state;
                ASSERT_TRUE(chain->Submit(block, state)) << state.GetRejectReason();
                LOCK(cs_main);
                parent = mapBlockIndex.at(block.GetHash());
                if (n == 0) Poll(model);
            }
            ASSERT_EQ(chainActive.Tip(), parent);
        }
        if (b == 25) {
            LOCK(wallet->cs_wallet);
            wallet->SetAddressBook(labelled, "Holiday rent", "receive");
        }
        if (b == 32) {
            // This block's coinbase: never asked for by a peer.
            LOCK2(cs_main, wallet->cs_wallet);
            for (auto& e : wallet->mapWallet) {
                if (e.second.IsCoinBase() && e.second.hashContainingBlock == chainActive.Tip()->GetBlockHash()) {
                    neverRelayed = e.first;
                    wallet->mapRequestCounts[chainActive.Tip()->GetBlockHash()] = 0;
                    e.second.nReceivedTime = (unsigned int)GetTime() - 1000;
                }
            }
        }
        Poll(model);
        expectBalancesAsWalked(b);
    }
    ASSERT_FALSE(neverRelayed.IsNull());
    expected[neverRelayed] = TransactionRecordStatus::NotRelayed;

    // Every case ended where it should: the fixture reaches each status.
    WalletModel fresh(nullptr, wallet.get(), nullptr);
    TransactionTableModel* freshTable = fresh.getTransactionTableModel();
    std::map<int, int> kinds;
    for (int r = 0; r < freshTable->rowCount(); r++) {
        const QModelIndex idx = freshTable->index(r, 0);
        uint256 hash;
        hash.SetHex(idx.data(TransactionTableModel::TxHashRole).toString().toStdString());
        const int code = idx.data(TransactionTableModel::StatusRole).toInt();
        kinds[code]++;
        if (expected.count(hash)) {
            EXPECT_EQ(code, expected[hash]) << hash.GetHex();
        }
    }
    for (const int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) EXPECT_GT(kinds[code], 0) << "status " << code;
    EXPECT_EQ(table->rowCount(), freshTable->rowCount());

    // The refreshed views against views made afresh.
    ExpectAsFresh(proxies, views, freshTable);

    // The proxy's own comparison of records sorts as the base proxy's
    // comparison of the edit role does, in every column.
    for (int column = 0; column < freshTable->columnCount(); column++) {
        SCOPED_TRACE(column);
        QSortFilterProxyModel plain;
        plain.setSourceModel(freshTable);
        plain.setSortCaseSensitivity(Qt::CaseInsensitive);
        plain.setSortRole(Qt::EditRole);
        plain.sort(column, Qt::DescendingOrder);
        std::vector<std::string> plainKeys;
        for (int r = 0; r < plain.rowCount(); r++)
            plainKeys.push_back(plain.index(r, column).data(Qt::EditRole).toString().toStdString());
        EXPECT_EQ(Keys(*MakeProxy(freshTable, {"", column, [](TransactionFilterProxy&) {}}), column), plainKeys);
    }
}

// Blocks holding a payment each are replaced by a longer branch whose
// blocks hold a double spend of each, 2 deep (the changed rows announced
// run by run) and 45 deep (at once), so that the payments turn conflicted
// and leave the views that hide those; then 45 blocks are invalidated and
// reconsidered before any poll sees them gone. Between the change and the
// poll a proxy filters every row again and the table's rows are read, as
// views paint them, so that statuses are computed before the refresh
// compares them. After each poll every view's rows, order, statuses,
// confirmation counts and amounts equal those of views over a model made
// afresh.
TEST_F(HistoryRefreshTest, DeepReorganisationLeavesEveryRowAsComputedAfresh)
{
    FollowChain();
    chain->MineEmpty(50);
    // Height -> the coinbase its block's payment spends; and two double
    // spends of each coinbase, at higher fees.
    std::map<int, int> paidAt;
    std::map<int, std::vector<CMutableTransaction>> doubleSpends;
    for (int b = 1; b <= 45; b++) {
        doubleSpends[b] = {Pay(b, 200000), Pay(b, 300000)};
        chain->Mine({Pay(b)});
        paidAt[chainActive.Height()] = b;
    }

    const auto all = [](TransactionFilterProxy&) {};
    const std::vector<View> views = {
        {"all by date", TransactionTableModel::Date, all},
        {"all by status", TransactionTableModel::Status, all},
        {"no conflicted by status", TransactionTableModel::Status,
         [](TransactionFilterProxy& p) { p.setShowInactive(false); }},
        {"overview", TransactionTableModel::Date,
         [](TransactionFilterProxy& p) {
             p.setLimit(5);
             p.setShowInactive(false);
         }},
        {"min amount", TransactionTableModel::Amount,
         [](TransactionFilterProxy& p) { p.setMinAmount(DORNIELS_PER_COIN); }},
    };
    WalletModel model(nullptr, wallet.get(), nullptr);
    TransactionTableModel* table = model.getTransactionTableModel();
    std::vector<std::unique_ptr<TransactionFilterProxy>> proxies;
    for (const View& v : views) proxies.push_back(MakeProxy(table, v));
    Poll(model);

    const auto expectAsFresh = [&](const char* when) {
        SCOPED_TRACE(when);
        WalletModel fresh(nullptr, wallet.get(), nullptr);
        TransactionTableModel* freshTable = fresh.getTransactionTableModel();
        ASSERT_EQ(table->rowCount(), freshTable->rowCount());
        ExpectAsFresh(proxies, views, freshTable);
        proxies[3]->setLimit(5); // the overview's
    };

    // A branch from depth blocks below the tip, one longer, whose blocks
    // spend the same coinbases again with a higher fee.
    int round = 0;
    const auto replace = [&](int depth) {
        const int top = chainActive.Height();
        const CBlockIndex* parent = chainActive[top - depth];
        for (int k = 0; k <= depth; k++) {
            const int height = top - depth + 1 + k;
            std::vector<CMutableTransaction> txs;
            if (k < depth && paidAt.count(height)) txs.push_back(doubleSpends[paidAt[height]][round]);
            BlockOptions opts;
            opts.pprev = parent;
            const CBlock block = chain->MakeBlock(txs, opts);
            CValidationState state;
            ASSERT_TRUE(chain->Submit(block, state)) << state.GetRejectReason();
            LOCK(cs_main);
            parent = mapBlockIndex.at(block.GetHash());
        }
        ASSERT_EQ(chainActive.Tip(), parent);
        round++;
    };
    // As views do before the wallet model's next poll.
    const auto readRows = [&] {
        QCoreApplication::processEvents(); // the wallet's notifications
        proxies[0]->setAddressPrefix("");
        for (int r = 0; r < table->rowCount(); r++) table->index(r, 0).data(TransactionTableModel::StatusRole);
    };
    for (const int depth : {2, 45}) {
        SCOPED_TRACE(depth);
        replace(depth);
        readRows();
        Poll(model);
        expectAsFresh("replaced");
    }

    CBlockIndex* fork;
    {
        LOCK(cs_main);
        fork = chainActive[chainActive.Height() - 44];
    }
    CValidationState state;
    ASSERT_TRUE(InvalidateBlock(state, Params(), fork));
    ASSERT_TRUE(ActivateBestChain(state, Params()));
    readRows();
    {
        LOCK(cs_main);
        ASSERT_TRUE(ResetBlockFailureFlags(fork));
    }
    ASSERT_TRUE(ActivateBestChain(state, Params()));
    Poll(model);
    expectAsFresh("invalidated and reconsidered");
}

} // namespace
