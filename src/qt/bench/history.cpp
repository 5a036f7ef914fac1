// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The transaction history over a wallet of 10,000 confirmed receipts (to
// 100 addresses, half of them labelled) and 50 unconfirmed ones: loading
// the table model (every transaction decomposed into its records) beside
// the bare decomposition; sorting the rows by date and by status through
// the filter proxy beside std::sort of the same keys; and re-running the
// filter with a search text over all rows beside reading the row test's
// seven roles of every row; and the refresh after a new block through the
// overview's dynamic proxy.
//
// Over wallets of 20,000 and 100,000 receipts, with the history page's
// table and the overview's list shown: the GUI thread's time for one new
// block (goal: 20 ms at 100,000, growing with the shown rows rather than
// with the wallet), the same without the wallet's balance reads, and those
// reads alone (through the wallet's kept sums, and by the walk over every
// transaction for reference); opening the history (filter, sort and first
// page); and how fast a click is answered while 500 blocks arrive (goal:
// 100 ms).
//
// Over 100,000 receipts with the history shown: a sort by each column and
// each keystroke of a search and its clearing, on the GUI thread until the
// table is repainted (goal: 200 ms each); the main window's first show
// once the wallet is loaded (goal: 3 s); and a reorganisation of 500
// blocks holding 3,000 of them, invalidated and reconsidered, with clicks
// timed on the GUI thread (goal: 200 ms).

#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/transactionfilterproxy.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>
#include <qt/walletview.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <node/chain.h>
#include <node/validation.h>
#include <script/standard.h>
#include <util/time.h>
#include <test/helpers/chainbuilder.h>
#include <wallet/wallet.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const int N_TX = 10000;
const int N_ADDRESSES = 100;
// Receipts still in the pool, whatever the wallet's size: the rows whose
// status a new block may change.
const int N_UNCONFIRMED = 50;

// A wallet without a file holding nTx receipts of one output each, in the
// tip block, dated a minute apart, and N_UNCONFIRMED receipts in no block;
// addresses with an even number carry the label "Customer <n>". One such
// wallet exists at a time (the chain state is process-wide): asking for
// another size takes the previous one down.
struct HistoryWallet {
    const int nTx;
    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<const PlatformStyle> style;
    std::unique_ptr<WalletModel> walletModel;

    explicit HistoryWallet(int n) : nTx(n)
    {
        static ECCVerifyHandle* ecc = nullptr;
        if (!ecc) {
            ECC_Start();
            ecc = new ECCVerifyHandle();
        }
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
        const unsigned int now = (unsigned int)GetTime();
        for (int i = 0; i < nTx + N_UNCONFIRMED; i++) {
            const bool confirmed = i < nTx;
            CMutableTransaction mtx;
            mtx.vin.push_back(CTxIn(COutPoint(uint256(), i)));
            mtx.vout.push_back(CTxOut(100000 + i, scripts[i % N_ADDRESSES]));
            CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
            if (confirmed) {
                wtx.hashContainingBlock = chainActive.Tip()->GetBlockHash();
                wtx.nPosInBlock = 1;
            }
            wallet->AddToWallet(wtx);
            CWalletTx& stored = wallet->mapWallet.at(wtx.GetHash());
            stored.nReceivedTime = stored.nSmartTime =
                confirmed ? 1700000000 + 60 * (unsigned int)((i * 7919) % nTx) : now - (i - nTx);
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

HistoryWallet& History(int nTx = N_TX)
{
    static HistoryWallet* w = nullptr;
    static bool routine = false;
    if (w && w->nTx != nTx) {
        delete w;
        w = nullptr;
    }
    if (!w) w = new HistoryWallet(nTx);
    if (!routine) {
        routine = true;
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
        if (model.rowCount() != N_TX + N_UNCONFIRMED) state.SkipWithError("not every row");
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
        if (proxy.rowCount() != N_TX + N_UNCONFIRMED) state.SkipWithError("not every row");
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

// A new block (mined untimed before each call): the wallet model's poll
// calls updateConfirmations, whose data changes make a dynamically sorting
// and filtering proxy (the overview's) test and place rows again.
void HistoryUpdateConfirmations10000(benchmark::State& state)
{
    HistoryWallet& w = History();
    TransactionTableModel* table = w.Table();
    TransactionFilterProxy proxy;
    proxy.setSourceModel(table);
    proxy.setDynamicSortFilter(true);
    proxy.setSortRole(Qt::EditRole);
    proxy.setShowInactive(false);
    proxy.sort(TransactionTableModel::Date, Qt::DescendingOrder);
    proxy.setLimit(5);
    table->updateConfirmations();
    for (auto _ : state) {
        state.PauseTiming();
        w.chain->MineEmpty(1);
        state.ResumeTiming();
        table->updateConfirmations();
    }
    state.SetItemsProcessed(state.iterations() * N_TX);
}
BENCHMARK(HistoryUpdateConfirmations10000)->Iterations(20)->Unit(benchmark::kMillisecond);

// The history page's table and the overview's list, each behind its own
// proxy configured as those pages configure theirs, shown offscreen: the
// table about 25 rows high, the list five.
struct HistoryViews {
    TransactionFilterProxy historyProxy;
    QTableView table;
    TransactionFilterProxy overviewProxy;
    QListView list;

    explicit HistoryViews(TransactionTableModel* model)
    {
        historyProxy.setSourceModel(model);
        historyProxy.setDynamicSortFilter(true);
        historyProxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        historyProxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        historyProxy.setSortRole(Qt::EditRole);
        table.setModel(&historyProxy);
        table.setSortingEnabled(true);
        table.sortByColumn(TransactionTableModel::Date, Qt::DescendingOrder);
        table.verticalHeader()->hide();
        table.resize(900, 25 * table.verticalHeader()->defaultSectionSize());
        table.show();

        overviewProxy.setSourceModel(model);
        overviewProxy.setLimit(5);
        overviewProxy.setDynamicSortFilter(true);
        overviewProxy.setSortRole(Qt::EditRole);
        overviewProxy.setShowInactive(false);
        overviewProxy.sort(TransactionTableModel::Date, Qt::DescendingOrder);
        list.setModel(&overviewProxy);
        list.setModelColumn(TransactionTableModel::ToAddress);
        list.resize(400, 5 * 54);
        list.show();
        QCoreApplication::processEvents();
    }
};

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One new block on the GUI thread: the wallet model's poll (balances read,
// then the table's refresh, which the proxies pass on) and the events it
// leaves (the repaint of the shown rows). Mining the block is not timed.
// Without the balances: under the poll's locks only the table's refresh
// (updateConfirmations), with the model's own poll timer stopped meanwhile.
void NewBlock(benchmark::State& state, bool withBalances)
{
    HistoryWallet& w = History(state.range(0));
    TransactionTableModel* table = w.Table();
    HistoryViews views(table);
    w.walletModel->pollBalanceChanged();
    QCoreApplication::processEvents();
    QTimer* poll = withBalances ? nullptr : w.walletModel->findChild<QTimer*>();
    if (poll) poll->stop();
    double pollMs = 0;
    for (auto _ : state) {
        w.chain->MineEmpty(1);
        const auto start = std::chrono::steady_clock::now();
        if (withBalances) {
            w.walletModel->pollBalanceChanged();
        } else {
            LOCK2(cs_main, w.wallet->cs_wallet);
            table->updateConfirmations();
        }
        pollMs += MsSince(start);
        QCoreApplication::processEvents();
        state.SetIterationTime(MsSince(start) / 1000.0);
    }
    if (poll) poll->start();
    state.counters["poll_ms"] = pollMs / state.iterations();
    if (views.historyProxy.rowCount() != table->rowCount()) state.SkipWithError("rows lost");
}

void HistoryNewBlock(benchmark::State& state) { NewBlock(state, true); }
BENCHMARK(HistoryNewBlock)->Arg(20000)->Arg(100000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void HistoryNewBlockTableOnly(benchmark::State& state) { NewBlock(state, false); }
BENCHMARK(HistoryNewBlockTableOnly)->Arg(20000)->Arg(100000)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The wallet's own work in that poll: the six balances read under the
// same locks after a new block (mined untimed), through the kept sums; the
// same after every transaction was marked changed (as at the first read
// after loading, or after an import), when the sums are made again from
// every transaction; and, for reference, the six by the walk over every
// transaction.
enum class BalanceRead { Kept, AllChanged, Walk };

void NewBlockBalances(benchmark::State& state, BalanceRead read)
{
    HistoryWallet& w = History(state.range(0));
    QTimer* poll = w.walletModel ? w.walletModel->findChild<QTimer*>() : nullptr;
    if (poll) poll->stop();
    const char* op = "walk";
    // The first read after the wallet was made files every transaction.
    benchmark::DoNotOptimize(w.wallet->GetBalance());
    for (auto _ : state) {
        state.PauseTiming();
        w.chain->MineEmpty(1);
        if (read == BalanceRead::AllChanged) w.wallet->MarkDirty();
        state.ResumeTiming();
        LOCK2(cs_main, w.wallet->cs_wallet);
        CAmount total = 0;
        for (int k = 0; k < BALANCE_KINDS; k++) {
            const BalanceKind kind = BalanceKind(k);
            total += read == BalanceRead::Walk ? w.wallet->SumBalanceOverWallet(kind, op)
                                               : w.wallet->m_balanceCache.Total(*w.wallet, kind, op);
        }
        benchmark::DoNotOptimize(total);
    }
    if (poll) poll->start();
}

void HistoryNewBlockBalances(benchmark::State& state) { NewBlockBalances(state, BalanceRead::Kept); }
BENCHMARK(HistoryNewBlockBalances)->Arg(20000)->Arg(100000)->Iterations(30)->Unit(benchmark::kMillisecond);

void HistoryNewBlockBalancesAllChanged(benchmark::State& state) { NewBlockBalances(state, BalanceRead::AllChanged); }
BENCHMARK(HistoryNewBlockBalancesAllChanged)->Arg(20000)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);

void HistoryNewBlockReferenceBalanceWalk(benchmark::State& state) { NewBlockBalances(state, BalanceRead::Walk); }
BENCHMARK(HistoryNewBlockReferenceBalanceWalk)->Arg(20000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

// Opening the history after a block arrived: a fresh proxy over the loaded
// table filters and sorts every row (each status is stale), then the table
// paints its first page. The block is mined untimed before each run.
void HistoryFirstPage(benchmark::State& state)
{
    HistoryWallet& w = History(state.range(0));
    TransactionTableModel* table = w.Table();
    for (auto _ : state) {
        w.chain->MineEmpty(1);
        const auto start = std::chrono::steady_clock::now();
        {
            TransactionFilterProxy proxy;
            proxy.setSourceModel(table);
            proxy.setDynamicSortFilter(true);
            proxy.setSortRole(Qt::EditRole);
            QTableView view;
            view.setModel(&proxy);
            view.setSortingEnabled(true);
            view.sortByColumn(TransactionTableModel::Date, Qt::DescendingOrder);
            view.resize(900, 600);
            view.show();
            view.repaint();
            state.SetIterationTime(MsSince(start) / 1000.0);
            if (proxy.rowCount() != table->rowCount()) state.SkipWithError("rows lost");
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(HistoryFirstPage)->Arg(20000)->Arg(100000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Clicks posted to target every 5 ms from another thread (as the window
// system's events come in at any moment) while the GUI thread runs its
// event loop until work, run on a third thread, is done and 300 ms more
// (the last poll and repaint); each click's wait until target gets it.
std::vector<double> ClickWaitsDuring(QWidget* target, const std::function<void()>& work)
{
    struct ClickWatch : QObject {
        std::atomic<int64_t> postedNs{0}; // steady clock; 0: none pending
        std::vector<double> latencies;
        bool eventFilter(QObject* obj, QEvent* ev) override
        {
            const int64_t posted = postedNs.load();
            if (ev->type() == QEvent::MouseButtonPress && posted != 0) {
                const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
                latencies.push_back((now - posted) / 1e6);
                postedNs = 0;
            }
            return QObject::eventFilter(obj, ev);
        }
    } watch;
    target->installEventFilter(&watch);
    std::atomic<bool> done(false);
    std::thread worker([&] {
        work();
        done = true;
    });
    std::atomic<bool> stop(false);
    std::thread clicker([&] {
        while (!stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (watch.postedNs.load() != 0) continue;
            const QPoint at(10, 10);
            watch.postedNs = std::chrono::steady_clock::now().time_since_epoch().count();
            QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        }
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    worker.join();
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    stop = true;
    clicker.join();
    QCoreApplication::processEvents();
    target->removeEventFilter(&watch);
    return watch.latencies;
}

// The slowest and the 99th-percentile wait of waits as counters.
void CountClickWaits(benchmark::State& state, std::vector<double> l, const std::string& prefix = "click")
{
    if (l.empty()) {
        state.SkipWithError("no click answered");
        return;
    }
    std::sort(l.begin(), l.end());
    state.counters[prefix + "s"] = l.size();
    state.counters[prefix + "_max_ms"] = l.back();
    state.counters[prefix + "_p99_ms"] = l[std::min(l.size() - 1, (size_t)(l.size() * 0.99))];
}

// A burst of 500 blocks mined on another thread (as blocks arrive from
// peers, one every 10 ms, so that about 20 polls see a new height) while
// the GUI thread runs its event loop with both views shown and the wallet
// model's 250 ms poll, clicks timed as above. Reported: the slowest and
// the 99th-percentile answer over the burst (goal: within 100 ms).
void HistoryClickDuringBurst(benchmark::State& state)
{
    HistoryWallet& w = History(state.range(0));
    TransactionTableModel* table = w.Table();
    HistoryViews views(table);
    std::vector<double> waits;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        waits = ClickWaitsDuring(views.table.viewport(), [&] {
            for (int b = 0; b < 500; b++) {
                w.chain->MineEmpty(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        state.SetIterationTime(MsSince(start) / 1000.0);
    }
    CountClickWaits(state, waits);
}
BENCHMARK(HistoryClickDuringBurst)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The history page's actions over a big wallet, each timed on the GUI
// thread until its events are done (the table repainted): sorting by each
// column, newest or largest first as a click on its header does (goal: 200
// ms at 100,000); and typing "cu" into the search box, one keystroke at a
// time, then clearing it (goal: 200 ms each).
void HistorySortColumn(benchmark::State& state)
{
    HistoryWallet& w = History(state.range(0));
    HistoryViews views(w.Table());
    const int column = state.range(1);
    views.table.sortByColumn(TransactionTableModel::Date, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        views.table.sortByColumn(column, Qt::DescendingOrder);
        QCoreApplication::processEvents();
        views.table.repaint();
        state.SetIterationTime(MsSince(start) / 1000.0);
        state.PauseTiming();
        views.table.sortByColumn(column == TransactionTableModel::Date ? TransactionTableModel::Amount : TransactionTableModel::Date,
                                 Qt::DescendingOrder);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (views.historyProxy.rowCount() != w.Table()->rowCount()) state.SkipWithError("rows lost");
}
BENCHMARK(HistorySortColumn)
    ->ArgNames({"tx", "column"})
    ->ArgsProduct({{100000},
                   {TransactionTableModel::Status, TransactionTableModel::Watchonly, TransactionTableModel::Date,
                    TransactionTableModel::Type, TransactionTableModel::ToAddress, TransactionTableModel::Amount}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void HistoryFilterKeystrokes(benchmark::State& state)
{
    HistoryWallet& w = History(state.range(0));
    HistoryViews views(w.Table());
    double slowest[3] = {0, 0, 0};
    for (auto _ : state) {
        int step = 0;
        for (const char* text : {"c", "cu", ""}) {
            const auto start = std::chrono::steady_clock::now();
            views.historyProxy.setAddressPrefix(text);
            QCoreApplication::processEvents();
            views.table.repaint();
            slowest[step] = std::max(slowest[step], MsSince(start));
            step++;
        }
        if (views.historyProxy.rowCount() != w.Table()->rowCount()) state.SkipWithError("rows lost");
        state.SetIterationTime((slowest[0] + slowest[1] + slowest[2]) / 1000.0);
    }
    state.counters["key1_ms"] = slowest[0];
    state.counters["key2_ms"] = slowest[1];
    state.counters["clear_ms"] = slowest[2];
}
BENCHMARK(HistoryFilterKeystrokes)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The main window's first show once a wallet of 100,000 transactions is
// loaded: the wallet model with its table models, the wallet's pages
// given that model (the history's and the overview's proxies, the
// columns fitted to the rows) and the window shown and painted, all on
// the GUI thread (goal: 3 s). Then, untimed, until the rows are in their
// final order.
void HistoryMainWindowFirstShow(benchmark::State& state)
{
    HistoryWallet& w = History(state.range(0));
    QCoreApplication::setApplicationName("vestralon-qt-bench");
    OptionsModel options(nullptr, true);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        WalletModel model(w.style.get(), w.wallet.get(), &options);
        WalletView view(w.style.get(), nullptr);
        view.setWalletModel(&model);
        view.resize(1000, 700);
        view.show();
        QCoreApplication::processEvents();
        view.repaint();
        state.SetIterationTime(MsSince(start) / 1000.0);
        state.PauseTiming();
        QEventLoop settle;
        QTimer::singleShot(600, &settle, &QEventLoop::quit);
        settle.exec();
        if (model.getTransactionTableModel()->rowCount() != w.nTx + N_UNCONFIRMED) state.SkipWithError("not every row");
        state.ResumeTiming();
    }
}
BENCHMARK(HistoryMainWindowFirstShow)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A reorganisation of 500 blocks over 100,000 receipts, 3,000 of them in
// those blocks (six a block) and the rest 150 blocks below, with both views shown and the wallet
// model's poll running: the blocks invalidated on another thread (as the
// RPC does), which leaves the 3,000 unconfirmed, then reconsidered; clicks
// timed on the GUI thread meanwhile as above (goal: 200 ms), reported for
// each step.
void HistoryReorgClicks(benchmark::State& state)
{
    HistoryWallet& w = History(state.range(0));
    const int depth = 500;
    const int moved = 3000;
    std::vector<uint256> movedTx;
    const uint256 firstHome = chainActive.Tip()->GetBlockHash();
    // The rest lie deeper than a coinbase matures below the fork, as most
    // of a wallet's history does.
    w.chain->MineEmpty(150 + depth);
    {
        LOCK2(cs_main, w.wallet->cs_wallet);
        const int top = chainActive.Height();
        int i = 0;
        for (auto& entry : w.wallet->mapWallet) {
            if (i >= moved) break;
            if (entry.second.hashContainingBlock != firstHome) continue;
            entry.second.hashContainingBlock = chainActive[top - depth + 1 + (i % depth)]->GetBlockHash();
            movedTx.push_back(entry.first);
            i++;
        }
        w.wallet->MarkDirty();
    }
    TransactionTableModel* table = w.Table();
    HistoryViews views(table);
    w.walletModel->pollBalanceChanged();
    QCoreApplication::processEvents();
    CBlockIndex* fork;
    {
        LOCK(cs_main);
        fork = chainActive[chainActive.Height() - depth + 1];
    }
    std::vector<double> invalidateWaits, reconsiderWaits;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        invalidateWaits = ClickWaitsDuring(views.table.viewport(), [&] {
            CValidationState st;
            InvalidateBlock(st, Params(), fork);
            if (st.IsValid()) ActivateBestChain(st, Params());
        });
        reconsiderWaits = ClickWaitsDuring(views.table.viewport(), [&] {
            {
                LOCK(cs_main);
                ResetBlockFailureFlags(fork);
            }
            CValidationState st;
            ActivateBestChain(st, Params());
        });
        state.SetIterationTime(MsSince(start) / 1000.0);
    }
    CountClickWaits(state, invalidateWaits, "invalidate_click");
    CountClickWaits(state, reconsiderWaits, "reconsider_click");
    if (views.historyProxy.rowCount() != table->rowCount()) state.SkipWithError("rows lost");
    // The other benchmarks' wallet as it was.
    LOCK2(cs_main, w.wallet->cs_wallet);
    for (const uint256& hash : movedTx) w.wallet->mapWallet.at(hash).hashContainingBlock = firstHome;
    w.wallet->MarkDirty();
}
BENCHMARK(HistoryReorgClicks)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
