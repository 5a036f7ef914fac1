// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history page over a regression-test wallet: the CSV export (header and
// rows) for each date item, type item and minimum amount against an export
// rebuilt by Python from the wallet's own report (gettransaction); the
// watch-only column appearing with the first watch-only address; dates,
// types and amounts shown whole in every unit; the context menu's copy,
// label, abandon and external-link actions.

#include <qt/transactionview.h>

#include <common/base58.h>
#include <key/key.h>
#include <node/validation.h>
#include <qt/addresstablemodel.h>
#include <qt/editaddressdialog.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/test/util/guitest.h>
#include <qt/test/util/qtapp.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>
#include <rpc/register.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>
#include <util/config.h>
#include <util/random.h>
#include <wallet/wallet.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Qt's own file dialogs, which the test can answer.
QApplication& App()
{
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    return QtTestApp();
}

// Receives the URLs handed to the desktop: QDesktopServices calls the
// browser's virtual setSource slot, caught here before anything loads.
class UrlCatcher : public QTextBrowser
{
public:
    QList<QUrl> urls;
    void setSource(const QUrl& url) override { urls << url; }
};

// The export with the rows of one date (the records of one transaction) in
// text order: the table leaves the order of equal sort keys open.
QByteArray Canonical(const QByteArray& csv)
{
    QList<QByteArray> lines = csv.split('\n');
    auto dateOf = [](const QByteArray& line) {
        for (const QByteArray& field : line.split(','))
            if (field.size() == 25 && field[11] == 'T') return field;
        return QByteArray();
    };
    for (int i = 1; i < lines.size();) {
        int j = i + 1;
        while (j < lines.size() && !dateOf(lines[i]).isEmpty() && dateOf(lines[j]) == dateOf(lines[i])) j++;
        std::sort(lines.begin() + i, lines.begin() + j);
        i = j;
    }
    return lines.join('\n');
}

int64_t Midnight(const QDate& d) { return d.startOfDay().toSecsSinceEpoch(); }

struct Expected {
    int type;
    const char* text;
    int vout;
    std::string address; // empty: the RPC's address of the output
};

struct Tx {
    uint256 hash;
    std::vector<Expected> records;
};

class TransactionViewTest : public WalletChainTest
{
protected:
    std::unique_ptr<const PlatformStyle> platformStyle;
    std::unique_ptr<OptionsModel> options;
    std::unique_ptr<WalletModel> walletModel;
    std::unique_ptr<TransactionView> view;
    std::vector<Tx> txs;
    QDate today;
    CTxDestination bob;

    void SetUp() override
    {
        App();
        WalletChainTest::SetUp();
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterWalletRPCCommands});
        pwalletMain = wallet.get();
        FollowChain();
        QSettings().clear();
        platformStyle.reset(PlatformStyle::instantiate("other"));
    }
    void TearDown() override
    {
        view.reset();
        walletModel.reset();
        options.reset();
        QSettings().clear();
        pwalletMain = nullptr;
        WalletChainTest::TearDown();
    }

    void Add(const CMutableTransaction& mtx, int64_t nTime, std::vector<Expected> records, const mapValue_t& notes = {})
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
        wtx.mapValue = notes;
        ASSERT_TRUE(wallet->AddToWallet(wtx));
        SetTime(mtx.GetHash(), nTime);
        txs.push_back({mtx.GetHash(), std::move(records)});
    }

    void SetTime(const uint256& hash, int64_t nTime)
    {
        LOCK(wallet->cs_wallet);
        CWalletTx& wtx = wallet->mapWallet.at(hash);
        wtx.nSmartTime = (unsigned int)nTime;
        wtx.nReceivedTime = (unsigned int)nTime;
    }

    // Every kind of record, dated at the edges of the date items.
    void MakeHistory()
    {
        today = QDate::currentDate();
        const QDate firstOfMonth(today.year(), today.month(), 1);
        const QDate monday = today.addDays(-(today.dayOfWeek() - 1));
        const CAmount fee = 100000, coin = DORNIELS_PER_COIN;
        auto value = [&](int h) { return chain->OutputFor(chain->CoinbaseOutpoint(h)).nValue; };
        const CAmount in = value(1);
        bob = ForeignDest();
        const CTxDestination mine = chain->Key().GetPubKey().GetID();
        {
            LOCK(wallet->cs_wallet);
            wallet->SetAddressBook(bob, "Bob, \"the\" builder", "send");
            wallet->SetAddressBook(mine, "Mine", "receive");
        }
        // The coinbases, two years back, an hour apart.
        const int64_t longAgo = Midnight(QDate(today.year() - 2, 1, 1));
        for (int h = 1; h <= 12; h++) {
            const uint256 hash = chain->CoinbaseOutpoint(h).hash;
            SetTime(hash, longAgo + h * 3600);
            txs.push_back({hash, {{TransactionRecord::Mined, "Mined", 0, ""}}});
        }

        Add(chain->Spend({chain->CoinbaseOutpoint(1)},
                         {CTxOut(2 * coin, GetScriptForDestination(bob)), CTxOut(in - 2 * coin - fee, chain->Script())}),
            Midnight(today), {{TransactionRecord::SentToAddress, "Sent to", 0, ""}});

        CMutableTransaction recv;
        recv.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        recv.vout.push_back(CTxOut(3 * coin, chain->Script()));
        Add(recv, Midnight(today.addDays(-1)) + 12 * 3600, {{TransactionRecord::ReceivedWithAddress, "Received with", 0, ""}});

        CMutableTransaction mixed;
        mixed.vin = {CTxIn(chain->CoinbaseOutpoint(4)), CTxIn(COutPoint(GetRandHash(), 0))};
        mixed.vout.push_back(CTxOut(value(4), GetScriptForDestination(ForeignDest())));
        Add(mixed, Midnight(monday) - 1, {{TransactionRecord::Other, "", 0, ""}});

        Add(chain->Spend({chain->CoinbaseOutpoint(3)}, {CTxOut(value(3) - fee, chain->Script())}), Midnight(firstOfMonth),
            {{TransactionRecord::PaymentToSelf, "Payment to yourself", 0, ""}});

        CMutableTransaction multi;
        multi.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        multi.vout.push_back(CTxOut(coin / 1000 * 15 / 10, GetScriptForMultisig(1, {chain->Key().GetPubKey()})));
        Add(multi, Midnight(firstOfMonth) - 1, {{TransactionRecord::ReceivedFromOther, "Received from", 0, "Alice"}},
            {{"from", "Alice"}});

        Add(chain->Spend({chain->CoinbaseOutpoint(2)}, {CTxOut(coin / 1000, GetScriptForDestination(ForeignDest())),
                                                        CTxOut(value(2) - coin / 1000 - fee, GetScriptForDestination(bob))}),
            Midnight(firstOfMonth.addMonths(-1)),
            {{TransactionRecord::SentToAddress, "Sent to", 0, ""}, {TransactionRecord::SentToAddress, "Sent to", 1, ""}});

        CMutableTransaction newYear;
        newYear.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        newYear.vout.push_back(CTxOut(5 * coin, chain->Script()));
        Add(newYear, Midnight(QDate(today.year(), 1, 1)),
            {{TransactionRecord::ReceivedWithAddress, "Received with", 0, ""}});
    }

    void MakeView(int unit = 0, const QString& urls = QString())
    {
        options.reset(new OptionsModel());
        options->setDisplayUnit(unit);
        options->setData(options->index(OptionsModel::ThirdPartyTxUrls), urls);
        walletModel.reset(new WalletModel(platformStyle.get(), wallet.get(), options.get()));
        view.reset(new TransactionView(platformStyle.get()));
        view->setModel(walletModel.get());
        view->resize(900, 500);
    }

    QTableView* Table() { return view->findChild<QTableView*>(); }
    QComboBox* Combo(int n) { return view->findChildren<QComboBox*>().at(n); } // 0 watch, 1 date, 2 type
    QLineEdit* Edit(int n) { return view->findChildren<QLineEdit*>().at(n); }  // 0 search, 1 minimum

    // The export as the page writes it (the file dialog answered with path).
    QByteArray Export(QString path, QString* title = nullptr, unsigned int* style = nullptr)
    {
        // A fresh name each time: the dialog never meets an existing file.
        static int n = 0;
        if (path.endsWith(".csv") && !path.startsWith("/proc")) path.insert(path.size() - 4, QString::number(++n));
        const QMetaObject::Connection c = QObject::connect(view.get(), &TransactionView::message, view.get(),
                         [=](const QString& t, const QString&, unsigned int s) {
                             if (title) *title = t;
                             if (style) *style = s;
                         });
        GuiTest::OnNextModal([path](QWidget* w) {
            QFileDialog* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Export Transaction History");
            EXPECT_EQ(dlg->nameFilters(), QStringList{"Comma separated file (*.csv)"});
            // Exports replace their file without the overwrite question.
            dlg->setOption(QFileDialog::DontConfirmOverwrite);
            // The name goes straight into the name field and is accepted at
            // once: the dialog's folder listing loads on a thread of its own
            // and may otherwise put its own selection there first.
            QLineEdit* name = dlg->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            name->setText(path);
            static_cast<QDialog*>(dlg)->accept();
        });
        view->exportClicked();
        QObject::disconnect(c);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return QByteArray();
        return Canonical(f.readAll());
    }

    // The export Python rebuilds from gettransaction for the same filters.
    QByteArray Reference(int unit, bool watch, int dateItem, quint32 types, const std::string& minText,
                         const QDate& from = QDate(), const QDate& to = QDate())
    {
        UniValue query(UniValue::VOBJ);
        query.pushKV("unit", unit);
        query.pushKV("watch", watch);
        query.pushKV("today", today.toString(Qt::ISODate).toStdString());
        query.pushKV("date", dateItem);
        query.pushKV("from", from.toString(Qt::ISODate).toStdString());
        query.pushKV("to", to.toString(Qt::ISODate).toStdString());
        query.pushKV("types", (int64_t)types);
        query.pushKV("min", minText);
        UniValue list(UniValue::VARR);
        for (const Tx& tx : txs) {
            UniValue item(UniValue::VOBJ);
            item.pushKV("rpc", CallRpc("gettransaction", ParamsFromJson("[\"" + tx.hash.GetHex() + "\", true]")));
            UniValue recs(UniValue::VARR);
            for (const Expected& e : tx.records) {
                UniValue r(UniValue::VOBJ);
                r.pushKV("type", e.type);
                r.pushKV("text", e.text);
                r.pushKV("vout", e.vout);
                if (!e.address.empty()) r.pushKV("address", e.address);
                recs.push_back(r);
            }
            item.pushKV("records", recs);
            list.push_back(item);
        }
        query.pushKV("txs", list);
        return Canonical(QByteArray::fromStdString(RunPython("history_csv_ref.py", query.write())));
    }

    int RowOf(const uint256& hash)
    {
        for (int i = 0; i < Table()->model()->rowCount(); i++)
            if (Table()->model()->index(i, 0).data(TransactionTableModel::TxHashRole).toString() ==
                QString::fromStdString(hash.GetHex()))
                return i;
        return -1;
    }
};

TEST_F(TransactionViewTest, FilterBarAndMenu)
{
    TransactionView bare(platformStyle.get());
    // Nothing to filter before the model: no effect, no crash.
    bare.chooseDate(6);
    bare.chooseType(1);
    bare.changedAmount("1");
    bare.exportClicked();
    bare.focusTransaction(QModelIndex());

    QComboBox* date = bare.findChildren<QComboBox*>().at(1);
    QComboBox* type = bare.findChildren<QComboBox*>().at(2);
    QStringList dates;
    for (int i = 0; i < date->count(); i++) {
        dates << date->itemText(i);
        EXPECT_EQ(date->itemData(i).toInt(), i);
    }
    EXPECT_EQ(dates, (QStringList{"All", "Today", "This week", "This month", "Last month", "This year", "Range..."}));
    const std::vector<std::pair<QString, quint32>> types = {
        {"All", 0xFFFFFFFF}, {"Received with", 48}, {"Sent to", 12}, {"To yourself", 64}, {"Mined", 2}, {"Other", 1}};
    ASSERT_EQ(type->count(), (int)types.size());
    for (int i = 0; i < type->count(); i++) {
        EXPECT_EQ(type->itemText(i), types[i].first);
        EXPECT_EQ(type->itemData(i).toUInt(), types[i].second);
    }
    EXPECT_EQ(bare.findChildren<QComboBox*>().at(0)->width(), 24);
    EXPECT_EQ(bare.findChildren<QLineEdit*>().at(0)->placeholderText(), "Enter address or label to search");
    EXPECT_EQ(bare.findChildren<QLineEdit*>().at(1)->placeholderText(), "Min amount");

    QStringList menu;
    for (QAction* a : bare.findChild<QMenu*>()->actions()) menu << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(menu, (QStringList{"Copy address", "Copy label", "Copy amount", "Copy transaction ID",
                                 "Copy raw transaction", "Copy full transaction details", "Show transaction details",
                                 "-", "Abandon transaction", "Edit label"}));
}

TEST_F(TransactionViewTest, ExportMatchesWalletReport)
{
    MakeHistory();
    MakeView();
    const QString dir = QString::fromStdString(GetDataDir().string());

    // A picture of the page for a person to look at.
    view->show();
    QCoreApplication::processEvents();
    view->grab().save(dir + "/history.png");
    view->hide();

    // Column "Watchonly" and its selector are hidden without watch-only.
    EXPECT_TRUE(Table()->isColumnHidden(TransactionTableModel::Watchonly));
    EXPECT_FALSE(Combo(0)->isVisibleTo(view.get()));

    QString title;
    unsigned int style = 99;
    QByteArray got = Export(dir + "/all.csv", &title, &style);
    EXPECT_EQ(title, "Exporting Successful");
    EXPECT_EQ(style, 0u);
    EXPECT_TRUE(got.startsWith("\"Confirmed\",\"Date\",\"Type\",\"Label\",\"Address\",\"Amount (VT)\",\"ID\"\n"))
        << got.toStdString();
    const QByteArray ref = Reference(0, false, 0, 0xFFFFFFFF, "");
    EXPECT_EQ(got.toStdString(), ref.toStdString());

    // Each date item (the date-range bar only for "Range...").
    QWidget* rangeBar = view->findChild<QDateTimeEdit*>()->parentWidget();
    for (int item = 1; item <= 5; item++) {
        SCOPED_TRACE(item);
        view->chooseDate(item);
        EXPECT_FALSE(rangeBar->isVisibleTo(view.get()));
        EXPECT_EQ(Export(dir + "/date.csv"), Reference(0, false, item, 0xFFFFFFFF, ""));
    }
    // A range of one day shows that whole day.
    QList<QDateTimeEdit*> editors = view->findChildren<QDateTimeEdit*>();
    editors[0]->setDate(today.addDays(-1));
    editors[1]->setDate(today.addDays(-1));
    view->chooseDate(6);
    EXPECT_TRUE(rangeBar->isVisibleTo(view.get()));
    EXPECT_EQ(Export(dir + "/range.csv"), Reference(0, false, 6, 0xFFFFFFFF, "", today.addDays(-1), today.addDays(-1)));
    view->chooseDate(0);
    EXPECT_FALSE(rangeBar->isVisibleTo(view.get()));

    // Each type item.
    for (int item = 1; item < Combo(2)->count(); item++) {
        SCOPED_TRACE(item);
        view->chooseType(item);
        EXPECT_EQ(Export(dir + "/type.csv"), Reference(0, false, 0, Combo(2)->itemData(item).toUInt(), ""));
    }
    view->chooseType(0);

    // The minimum in the display unit; unreadable text means no minimum.
    for (const char* min : {"2", "3.00000001", "abc", "1.2.3"}) {
        SCOPED_TRACE(min);
        Edit(1)->setText(min);
        EXPECT_EQ(Export(dir + "/min.csv"), Reference(0, false, 0, 0xFFFFFFFF, min));
    }
    Edit(1)->clear();

    // The search text, in any letter case, anywhere in label or address.
    Edit(0)->setText("THE\" b");
    EXPECT_EQ(Table()->model()->rowCount(), 2);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(Table()->model()->index(i, 0).data(TransactionTableModel::LabelRole).toString(),
                  "Bob, \"the\" builder");
    Edit(0)->clear();

    // An overview click focuses the row of a table index.
    TransactionTableModel* source = walletModel->getTransactionTableModel();
    for (int i = 0; i < source->rowCount(); i++) {
        if (source->index(i, 0).data(TransactionTableModel::TxHashRole).toString() !=
            QString::fromStdString(txs[14].hash.GetHex()))
            continue;
        view->focusTransaction(source->index(i, 0));
        EXPECT_EQ(Table()->currentIndex().data(TransactionTableModel::TxHashRole).toString(),
                  QString::fromStdString(txs[14].hash.GetHex()));
    }

    // A file whose writes fail.
    Export("/proc/history.csv", &title, &style);
    EXPECT_EQ(title, "Exporting Failed");
    EXPECT_EQ(style, 0x10000402u);
}

TEST_F(TransactionViewTest, MilliUnitsAndWatchOnly)
{
    MakeHistory();
    MakeView(1);
    const QString dir = QString::fromStdString(GetDataDir().string());
    // 1.5 mVT: rows below 150,000 dorniels in absolute amount go.
    Edit(1)->setText("1.5");
    QByteArray got = Export(dir + "/m.csv");
    EXPECT_TRUE(got.startsWith("\"Confirmed\",\"Date\",\"Type\",\"Label\",\"Address\",\"Amount (mVT)\",\"ID\"\n"));
    EXPECT_EQ(got.toStdString(), Reference(1, false, 0, 0xFFFFFFFF, "1.5").toStdString());
    Edit(1)->clear();

    // The first watch-only address brings the selector, the column and the
    // export's "Watch-only" column.
    CKey watched;
    watched.MakeNewKey(true);
    const CScript script = GetScriptForDestination(watched.GetPubKey().GetID());
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddWatchOnly(script, 0));
    }
    CMutableTransaction recv;
    recv.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
    recv.vout.push_back(CTxOut(7 * DORNIELS_PER_COIN, script));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(recv));
        ASSERT_TRUE(wallet->AddToWallet(wtx));
        SetTime(recv.GetHash(), Midnight(today) + 60);
    }
    txs.push_back({recv.GetHash(), {{TransactionRecord::ReceivedWithAddress, "Received with", 0, ""}}});
    for (int i = 0; i < 20; i++) QCoreApplication::processEvents();
    EXPECT_FALSE(Table()->isColumnHidden(TransactionTableModel::Watchonly));
    EXPECT_TRUE(Combo(0)->isVisibleTo(view.get()));

    const QString expectedHeader =
        "\"Confirmed\",\"Watch-only\",\"Date\",\"Type\",\"Label\",\"Address\",\"Amount (mVT)\",\"ID\"\n";
    got = Export(dir + "/w.csv");
    EXPECT_TRUE(got.startsWith(expectedHeader.toUtf8())) << got.toStdString();
    // Only the watch-only row has a 1 in that column.
    QByteArray reference = Reference(1, true, 0, 0xFFFFFFFF, "");
    const QByteArray watchedTx = QByteArray::fromStdString(recv.GetHash().GetHex());
    QList<QByteArray> refLines = reference.split('\n');
    for (QByteArray& line : refLines)
        if (line.contains(watchedTx)) line.replace("\"true\",\"0\"", "\"true\",\"1\"").replace("\"false\",\"0\"", "\"false\",\"1\"");
    EXPECT_EQ(got.toStdString(), refLines.join(QByteArray("\n")).toStdString());

    // The selector's "yes" item keeps just that row.
    view->chooseWatchonly(1);
    ASSERT_EQ(Table()->model()->rowCount(), 1);
    EXPECT_EQ(Table()->model()->index(0, 0).data(TransactionTableModel::TxHashRole).toString(), QString(watchedTx));
    view->chooseWatchonly(2);
    EXPECT_EQ(RowOf(recv.GetHash()), -1);
}

// The text a cell of the table shows: its text, elided as the view's style
// elides it to the cell (the grid line and the style's margin on each side
// taken off).
QString Shown(const QTableView* table, const QModelIndex& idx)
{
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const int width = table->visualRect(idx).width() - (table->showGrid() ? 1 : 0) - 2 * margin;
    return table->fontMetrics().elidedText(idx.data().toString(), table->textElideMode(), width);
}

TEST_F(TransactionViewTest, DatesTypesAndAmountsShowWhole)
{
    // A dornel and the premine's 2,250,000 VT among the rows; at the width
    // the page has in the default window, in every unit, also after rows
    // come and the unit changes: every date, type and amount is shown
    // whole, the amount as the full figure of the record.
    MakeHistory();
    auto receive = [&](CAmount value, int64_t t) {
        CMutableTransaction recv;
        recv.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        recv.vout.push_back(CTxOut(value, chain->Script()));
        Add(recv, t, {{TransactionRecord::ReceivedWithAddress, "Received with", 0, ""}});
    };
    receive(1, Midnight(today) + 3600);
    MakeView(0);
    view->resize(830, 420);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QTableView* table = Table();
    const auto check = [&](int unit, const std::string& when) {
        for (int i = 0; i < 20; i++) QCoreApplication::processEvents();
        const QAbstractItemModel* m = table->model();
        ASSERT_GT(m->rowCount(), 20);
        CAmount widest = 0;
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex amount = m->index(row, TransactionTableModel::Amount);
            const CAmount value = amount.data(TransactionTableModel::AmountRole).toLongLong();
            widest = std::max(widest, std::abs(value));
            QString full = KorvaneUnits::format(unit, value, false, KorvaneUnits::GroupAlways);
            if (!amount.data(TransactionTableModel::ConfirmedRole).toBool()) full = "[" + full + "]";
            EXPECT_EQ(amount.data().toString(), full) << when;
            for (const int column : {(int)TransactionTableModel::Date, (int)TransactionTableModel::Type,
                                     (int)TransactionTableModel::Amount}) {
                const QModelIndex idx = m->index(row, column);
                EXPECT_EQ(Shown(table, idx).toStdString(), idx.data().toString().toStdString())
                    << when << ", row " << row << ", column " << column;
            }
        }
        EXPECT_GE(widest, 2250000 * DORNIELS_PER_COIN) << when;
        // The label column gave way but is still there.
        EXPECT_GE(table->columnWidth(TransactionTableModel::ToAddress), 120) << when;
    };
    for (const int unit : {0, 2, 1}) {
        options->setDisplayUnit(unit);
        check(unit, "unit " + std::to_string(unit));
    }
    // A larger amount arriving later widens the column again.
    receive(21000000 * DORNIELS_PER_COIN, Midnight(today) + 7200);
    check(1, "after a new row");
    options->setDisplayUnit(2);
    check(2, "after a new row, in micro units");
}

TEST_F(TransactionViewTest, ContextMenuActions)
{
    MakeHistory();
    MakeView(0, " not a url | https://look.example/tx/%s?again=%s ");
    QTableView* table = Table();
    QMenu* menu = view->findChild<QMenu*>();

    // One URL action, after "Edit label" with no separator (the first part
    // had no host).
    QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 11);
    EXPECT_EQ(actions[9]->text(), "Edit label");
    EXPECT_EQ(actions[10]->text(), "look.example");

    const uint256 sent = txs[12].hash; // to Bob, unconfirmed
    const int row = RowOf(sent);
    ASSERT_GE(row, 0);
    table->selectRow(row);
    const QString hex = QString::fromStdString(sent.GetHex());

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "setSource");
    actions[10]->trigger();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString(), "https://look.example/tx/" + hex + "?again=" + hex);

    struct CopyCase {
        int action;
        QString text;
    };
    const QString bobText = QString::fromStdString(CKorvaneAddress(bob).ToString());
    const QModelIndex idx = table->model()->index(row, 0);
    for (const CopyCase& c : std::vector<CopyCase>{
             {0, bobText},
             {1, "Bob, \"the\" builder"},
             {2, "-2.00100000"},
             {3, hex},
             {4, idx.data(TransactionTableModel::TxHexRole).toString()},
             {5, idx.data(TransactionTableModel::TxPlainTextRole).toString()}}) {
        SCOPED_TRACE(c.action);
        QApplication::clipboard()->clear();
        actions[c.action]->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text);
    }
    EXPECT_FALSE(idx.data(TransactionTableModel::TxHexRole).toString().isEmpty());
    // Ctrl+C copies the full details too.
    QApplication::clipboard()->clear();
    QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(table, &ctrlC);
    EXPECT_EQ(QApplication::clipboard()->text(), idx.data(TransactionTableModel::TxPlainTextRole).toString());

    // Edit label: a book entry opens in its own book; an address outside
    // the book opens as a new sending address with the address filled in.
    QString seen;
    GuiTest::OnNextModal([&](QWidget* w) {
        seen = w->windowTitle();
        QLineEdit* label = w->findChild<QLineEdit*>("labelEdit");
        if (label) seen += "|" + label->text();
        static_cast<QDialog*>(w)->reject();
    });
    actions[9]->trigger();
    EXPECT_EQ(seen, "Edit sending address|Bob, \"the\" builder");

    const int twoPayees = RowOf(txs[17].hash); // first row: an unlabelled foreign output
    table->clearSelection();
    for (int i = 0; i < table->model()->rowCount(); i++)
        if (table->model()->index(i, 0).data(TransactionTableModel::TxHashRole).toString() ==
                QString::fromStdString(txs[17].hash.GetHex()) &&
            table->model()->index(i, 0).data(TransactionTableModel::LabelRole).toString().isEmpty())
            table->selectRow(i);
    ASSERT_GE(twoPayees, 0);
    const QString unlabelled = table->selectionModel()->selectedRows(0).at(0).data(TransactionTableModel::AddressRole).toString();
    seen.clear();
    GuiTest::OnNextModal([&](QWidget* w) {
        seen = w->windowTitle();
        QLineEdit* address = w->findChild<QLineEdit*>("addressEdit");
        if (address) seen += "|" + address->text();
        static_cast<QDialog*>(w)->reject();
    });
    actions[9]->trigger();
    EXPECT_EQ(seen, "New sending address|" + unlabelled);

    // A row without an address (payment to oneself): nothing opens.
    table->clearSelection();
    table->selectRow(RowOf(txs[15].hash));
    bool opened = false;
    QTimer* poll = GuiTest::OnNextModal([&](QWidget* w) {
        opened = true;
        static_cast<QDialog*>(w)->reject();
    });
    actions[9]->trigger();
    for (int i = 0; i < 5; i++) QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    delete poll; // never fired

    // Abandon: disabled for a confirmed coinbase, enabled for the
    // unconfirmed spend, which then shows as abandoned.
    auto menuFor = [&](int r) {
        table->clearSelection();
        table->selectRow(r);
        QMetaObject::invokeMethod(view.get(), "contextualMenu", Q_ARG(QPoint, table->visualRect(table->model()->index(r, 2)).center()));
        menu->hide();
        return actions[8]->isEnabled();
    };
    view->show();
    EXPECT_FALSE(menuFor(RowOf(txs[0].hash)));
    EXPECT_TRUE(menuFor(RowOf(sent)));
    actions[8]->trigger();
    EXPECT_EQ(RowOf(sent), -1); // gone at once
    for (int i = 0; i < 20 && RowOf(sent) == -1; i++) QCoreApplication::processEvents();
    ASSERT_GE(RowOf(sent), 0); // back through the wallet's notification
    EXPECT_EQ(table->model()->index(RowOf(sent), 0).data(TransactionTableModel::StatusRole).toInt(),
              TransactionRecordStatus::Abandoned);
    EXPECT_FALSE(menuFor(RowOf(sent)));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(wallet->mapWallet.at(sent).IsAbandoned());
    }
    view->hide();
}

} // namespace
