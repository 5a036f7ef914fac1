// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The transaction history over a wallet of 10,000 confirmed receipts (to
// 100 addresses, half of them labelled): loading the table model (every
// transaction decomposed into its records) beside the bare decomposition;
// sorting the rows by date and by status through the filter proxy beside
// std::sort of the same keys; and re-running the filter with a search text
// over all rows beside reading the row test's seven roles of every row; and
// the refresh after a new block through the overview's dynamic proxy.

#include <qt/platformstyle.h>
#include <qt/transactionfilterproxy.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>

#include <key/key.h>
#include <node/chain.h>
#include <node/validation.h>
#include <script/standard.h>
#include <test/helpers/chainbuilder.h>
#include <wallet/wallet.h>

#include <QCoreApplication>
#include <QDateTime>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const int N_TX = 10000;
const int N_ADDRESSES = 100;

// A wallet without a file holding N_TX receipts of one output each, in the
// tip block, dated a minute apart; addresses with an even number carry the
// label "Customer <n>". Made once for the program.
struct HistoryWallet {
    std::unique_ptr<ECCVerifyHandle> ecc;
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<const PlatformStyle> style;
    std::unique_ptr<WalletModel> walletModel;

    HistoryWallet()
    {
        ECC_Start();
        ecc.reset(new ECCVerifyHandle());
        chain.reset(new ChainBuilder());
        chain->MineEmpty(1);
        wallet.reset(new CWallet());
        style.reset(PlatformStyle::instantiate("other"));
        LOCK2(cs_main, wallet->cs_wallet);
        std::vector<CScript> scripts;
        for (int a = 0; a < N_ADDRESSES; a++) {
            CKey key;
            key.MakeNewKey(true);
            wallet->AddKey(key);
            const CTxDestination dest = key.GetPubKey().GetID();
            scripts.push_back(GetScriptForDestination(dest));
            if (a % 2 == 0) wallet->SetAddressBook(dest, "Customer " + std::to_string(a), "receive");
        }
        for (int i = 0; i < N_TX; i++) {
            CMutableTransaction mtx;
            mtx.vin.push_back(CTxIn(COutPoint(uint256(), i)));
            mtx.vout.push_back(CTxOut(100000 + i, scripts[i % N_ADDRESSES]));
            CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
            wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
            wtx.nPosInBlock = 1;
            wallet->AddToWallet(wtx);
            CWalletTx& stored = wallet->mapWallet.at(wtx.GetHash());
            stored.nReceivedTime = stored.nSmartTime = 1700000000 + 60 * (unsigned int)((i * 7919) % N_TX);
        }
    }

    // The wallet model with its table models (labels come from its
    // address table); made on first use.
    TransactionTableModel* Table()
    {
        if (!walletModel) walletModel.reset(new WalletModel(style.get(), wallet.get(), nullptr));
        return walletModel->getTransactionTableModel();
    }
};

HistoryWallet& History()
{
    static HistoryWallet* w = nullptr;
    if (!w) {
        w = new HistoryWallet();
        // Taken down while the application still exists (its models are
        // Qt objects), before the chain state's globals go.
        qAddPostRoutine([] {
            delete w;
            w = nullptr;
        });
    }
    return *w;
}

void HistoryLoad10000(benchmark::State& state)
{
    HistoryWallet& w = History();
    for (auto _ : state) {
        TransactionTableModel model(w.style.get(), w.wallet.get(), nullptr);
        if (model.rowCount() != N_TX) state.SkipWithError("not every row");
    }
    state.SetItemsProcessed(state.iterations() * N_TX);
}
BENCHMARK(HistoryLoad10000)->Unit(benchmark::kMillisecond);

// Reference: the decomposition alone, under the same locks.
void HistoryLoad10000ReferenceDecompose(benchmark::State& state)
{
    HistoryWallet& w = History();
    for (auto _ : state) {
        QList<TransactionRecord> records;
        LOCK2(cs_main, w.wallet->cs_wallet);
        for (const auto& entry : w.wallet->mapWallet) {
            if (TransactionRecord::showTransaction(entry.second))
                records.append(TransactionRecord::decomposeTransaction(w.wallet.get(), entry.second));
        }
        benchmark::DoNotOptimize(records.size());
    }
    state.SetItemsProcessed(state.iterations() * N_TX);
}
BENCHMARK(HistoryLoad10000ReferenceDecompose)->Unit(benchmark::kMillisecond);

// Sorting all rows through the proxy by one column's edit role, newest
// first (the history view's and the overview's order).
void SortBy(benchmark::State& state, int column)
{
    TransactionFilterProxy proxy;
    proxy.setSourceModel(History().Table());
    proxy.setSortRole(Qt::EditRole);
    proxy.sort(column, Qt::DescendingOrder); // statuses computed once here
    for (auto _ : state) {
        proxy.sort(-1);
        proxy.sort(column, Qt::DescendingOrder);
        if (proxy.rowCount() != N_TX) state.SkipWithError("not every row");
    }
    state.SetItemsProcessed(state.iterations() * N_TX);
}

void HistorySortByDate10000(benchmark::State& state) { SortBy(state, TransactionTableModel::Date); }
BENCHMARK(HistorySortByDate10000)->Unit(benchmark::kMillisecond);

void HistorySortByStatus10000(benchmark::State& state) { SortBy(state, TransactionTableModel::Status); }
BENCHMARK(HistorySortByStatus10000)->Unit(benchmark::kMillisecond);

// Reference: std::sort of the rows' dates and of their sort keys.
void HistorySort10000ReferenceStdSort(benchmark::State& state)
{
    TransactionTableModel* table = History().Table();
    std::vector<std::pair<qint64, int>> dates;
    std::vector<std::pair<std::string, int>> keys;
    for (int i = 0; i < table->rowCount(); i++) {
        const QModelIndex idx = table->index(i, 0);
        const TransactionRecord* rec = static_cast<const TransactionRecord*>(idx.internalPointer());
        dates.emplace_back(rec->time, i);
        keys.emplace_back(rec->status.sortKey, i);
    }
    for (auto _ : state) {
        auto d = dates;
        auto k = keys;
        std::sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::sort(k.begin(), k.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(d.data());
        benchmark::DoNotOptimize(k.data());
    }
    state.SetItemsProcessed(state.iterations() * N_TX);
}
BENCHMARK(HistorySort10000ReferenceStdSort)->Unit(benchmark::kMillisecond);

// One re-filter of all rows with a search text found in labels (the
// history view's search box), then back to the empty text.
void HistoryFilterSearch10000(benchmark::State& state)
{
    TransactionFilterProxy proxy;
    proxy.setSourceModel(History().Table());
    proxy.setMinAmount(100500);
    for (auto _ : state) {
        proxy.setAddressPrefix("customer 4");
        if (proxy.rowCount() == 0) state.SkipWithError("nothing found");
        proxy.setAddressPrefix("");
    }
    state.SetItemsProcessed(state.iterations() * 2 * N_TX);
}
BENCHMARK(HistoryFilterSearch10000)->Unit(benchmark::kMillisecond);

// Reference: the seven role reads of the row test for every row, twice,
// without the proxy's bookkeeping.
void HistoryFilter10000ReferenceRoleReads(benchmark::State& state)
{
    TransactionTableModel* table = History().Table();
    const QString text("customer 4");
    for (auto _ : state) {
        int found = 0;
        for (int pass = 0; pass < 2; pass++) {
            for (int i = 0; i < table->rowCount(); i++) {
                const QModelIndex idx = table->index(i, 0);
                const int type = idx.data(TransactionTableModel::TypeRole).toInt();
                const QDateTime date = idx.data(TransactionTableModel::DateRole).toDateTime();
                const bool watch = idx.data(TransactionTableModel::WatchonlyRole).toBool();
                const QString address = idx.data(TransactionTableModel::AddressRole).toString();
                const QString label = idx.data(TransactionTableModel::LabelRole).toString();
                const qint64 amount = idx.data(TransactionTableModel::AmountRole).toLongLong();
                const int status = idx.data(TransactionTableModel::StatusRole).toInt();
                if (type >= 0 && !watch && status >= 0 && date.isValid() && amount >= 100500 &&
                    (address.contains(text, Qt::CaseInsensitive) || label.contains(text, Qt::CaseInsensitive)))
                    found++;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * 2 * N_TX);
}
BENCHMARK(HistoryFilter10000ReferenceRoleReads)->Unit(benchmark::kMillisecond);

// A new block: the wallet model's poll calls updateConfirmations, whose
// data change of two columns over all rows makes a dynamically sorting and
// filtering proxy (the overview's) test and place every row again.
void HistoryUpdateConfirmations10000(benchmark::State& state)
{
    TransactionTableModel* table = History().Table();
    TransactionFilterProxy proxy;
    proxy.setSourceModel(table);
    proxy.setDynamicSortFilter(true);
    proxy.setSortRole(Qt::EditRole);
    proxy.setShowInactive(false);
    proxy.sort(TransactionTableModel::Date, Qt::DescendingOrder);
    proxy.setLimit(5);
    for (auto _ : state) table->updateConfirmations();
    state.SetItemsProcessed(state.iterations() * N_TX);
}
BENCHMARK(HistoryUpdateConfirmations10000)->Unit(benchmark::kMillisecond);

} // namespace
