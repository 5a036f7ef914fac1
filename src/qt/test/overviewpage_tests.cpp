// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The overview page over a regression-test wallet: its state before any
// model, the six balances and their rows' visibility, the display unit,
// the warnings banner, the five newest transactions drawn by the row
// delegate (conflicted ones left out) with their dates and amounts whole
// at the page's smallest, clicks, and a screenshot.

#include <qt/overviewpage.h>

#include <node/validation.h>
#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/test/util/qtapp.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/walletchain.h>
#include <util/random.h>
#include <wallet/wallet.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString THIN = QString(QChar(0x2009));

QString Vt(const QString& text) { return QString(text).replace(" ", THIN) + " VT"; }

class OverviewPageTest : public WalletChainTest
{
protected:
    std::unique_ptr<const PlatformStyle> style;
    std::unique_ptr<OptionsModel> options;
    std::unique_ptr<WalletModel> walletModel;
    std::unique_ptr<OverviewPage> page;

    void SetUp() override
    {
        QtTestApp();
        qRegisterMetaType<CAmount>("CAmount");
        WalletChainTest::SetUp();
        style.reset(PlatformStyle::instantiate("other"));
        options.reset(new OptionsModel(nullptr, true));
        options->setDisplayUnit(KorvaneUnits::VT);
        page.reset(new OverviewPage(style.get()));
    }
    void TearDown() override
    {
        page.reset();
        walletModel.reset();
        options.reset();
        WalletChainTest::TearDown();
    }


    template <typename T>
    T* W(const char* name) const
    {
        T* w = page->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(const char* name) const { return W<QLabel>(name)->text(); }
    bool Shown(const char* name) const { return W<QWidget>(name)->isVisibleTo(page.get()); }

    void SetWallet()
    {
        walletModel.reset(new WalletModel(style.get(), wallet.get(), options.get()));
        page->setWalletModel(walletModel.get());
    }

    // The wallet records its own times; the test dates its transactions.
    void SetTime(const uint256& hash, int64_t t)
    {
        LOCK(wallet->cs_wallet);
        CWalletTx& wtx = wallet->mapWallet.at(hash);
        wtx.nReceivedTime = (unsigned int)t;
        wtx.nSmartTime = (unsigned int)t;
    }

    // A receipt of value from outside (a made-up input) to the wallet's key,
    // received at time t.
    uint256 Receipt(CAmount value, int64_t t)
    {
        CMutableTransaction mtx;
        mtx.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        mtx.vout.push_back(CTxOut(value, chain->Script()));
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(wallet->AddToWallet(wtx));
        SetTime(wtx.GetHash(), t);
        return wtx.GetHash();
    }
};

const char* const AMOUNT_LABELS[] = {"labelBalance", "labelUnconfirmed", "labelImmature", "labelTotal",
                                     "labelWatchAvailable", "labelWatchPending", "labelWatchImmature",
                                     "labelWatchTotal"};

TEST_F(OverviewPageTest, BeforeAnyModel)
{
    for (const char* name : AMOUNT_LABELS) EXPECT_EQ(Text(name), Vt("0.000 000 00")) << name;
    EXPECT_FALSE(Shown("labelAlerts"));
    EXPECT_TRUE(Shown("labelWalletStatus"));
    EXPECT_TRUE(Shown("labelTransactionsStatus"));
    EXPECT_EQ(W<QPushButton>("labelWalletStatus")->toolTip(),
              "The displayed information may be out of date. Your wallet automatically synchronizes with the "
              "Vestralon network after a connection is established, but this process has not completed yet.");
    QListView* list = W<QListView>("listTransactions");
    EXPECT_EQ(list->minimumHeight(), 280);
    EXPECT_EQ(list->iconSize(), QSize(54, 54));
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    // No wallet model: the unit change and a null model set nothing up.
    page->setWalletModel(nullptr);
    EXPECT_EQ(list->model(), nullptr);
    EXPECT_EQ(Text("labelBalance"), Vt("0.000 000 00"));
    // A model without options model sets nothing up either.
    WalletModel bare(style.get(), wallet.get(), nullptr);
    page->setWalletModel(&bare);
    EXPECT_EQ(list->model(), nullptr);
    EXPECT_EQ(Text("labelBalance"), Vt("0.000 000 00"));

    QSignalSpy outOfSync(page.get(), SIGNAL(outOfSyncWarningClicked()));
    QTest::mouseClick(W<QPushButton>("labelWalletStatus"), Qt::LeftButton);
    QTest::mouseClick(W<QPushButton>("labelTransactionsStatus"), Qt::LeftButton);
    EXPECT_EQ(outOfSync.count(), 2);
    page->showOutOfSyncWarning(false);
    EXPECT_FALSE(Shown("labelWalletStatus"));
    EXPECT_FALSE(Shown("labelTransactionsStatus"));
}

TEST_F(OverviewPageTest, BalancesRowsAndUnit)
{
    FollowChain();
    SetWallet();
    // Twelve coinbases: two mature, ten immature.
    EXPECT_EQ(Text("labelBalance"), KorvaneUnits::formatWithUnit(0, walletModel->getBalance(), false,
                                                                 KorvaneUnits::GroupAlways));
    EXPECT_EQ(Text("labelImmature"), KorvaneUnits::formatWithUnit(0, walletModel->getImmatureBalance(), false,
                                                                  KorvaneUnits::GroupAlways));
    EXPECT_GT(walletModel->getBalance(), 0);
    EXPECT_TRUE(Shown("labelImmature"));
    // No watch-only scripts: the watch-only column is hidden.
    EXPECT_FALSE(Shown("labelWatchAvailable"));
    EXPECT_FALSE(Shown("labelWatchonly"));

    struct Case {
        const char* name;
        CAmount b, u, i, wb, wu, wi;
        bool watchOnly;
        bool immatureRow, watchImmature;
        QString total, watchTotal;
    };
    const CAmount C = DORNIELS_PER_COIN;
    const std::vector<Case> cases = {
        {"own immature only", 1 * C, 2 * C, 3 * C, 0, 0, 0, true, true, false, Vt("6.00000000"), Vt("0.00000000")},
        // The immature row shows for the watch-only column alone.
        {"watch-only immature only", 1 * C, 0, 0, 0, 0, 5 * C, true, true, true, Vt("1.00000000"),
         Vt("5.00000000")},
        {"no immature", 1 * C, 0, 0, 4 * C, 0, 0, true, false, false, Vt("1.00000000"), Vt("4.00000000")},
        // A negative pending amount lowers the total.
        {"negative pending", 10 * C, -3 * C, 0, 0, -1 * C, 0, true, false, false, Vt("7.00000000"),
         Vt("-1.00000000")},
        // Without watch-only the watch-only immature cell stays hidden.
        {"watch-only off", 1 * C, 0, 0, 0, 0, 5 * C, false, true, false, Vt("1.00000000"), Vt("5.00000000")},
        {"grouping", 1234 * C, 0, 0, 0, 0, 0, true, false, false, Vt("1 234.00000000"), Vt("0.00000000")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page->setBalance(c.b, c.u, c.i, c.wb, c.wu, c.wi);
        QMetaObject::invokeMethod(page.get(), "updateWatchOnlyLabels", Q_ARG(bool, c.watchOnly));
        EXPECT_EQ(Text("labelTotal"), c.total);
        EXPECT_EQ(Text("labelWatchTotal"), c.watchTotal);
        EXPECT_EQ(Shown("labelImmature"), c.immatureRow);
        EXPECT_EQ(Shown("labelImmatureText"), c.immatureRow);
        EXPECT_EQ(Shown("labelWatchImmature"), c.watchImmature);
        for (const char* name : {"labelSpendable", "labelWatchonly", "lineWatchBalance", "labelWatchAvailable",
                                 "labelWatchPending", "labelWatchTotal"})
            EXPECT_EQ(Shown(name), c.watchOnly) << name;
    }
    // updateWatchOnlyLabels(true) does not bring back a zero watch-only
    // immature amount.
    page->setBalance(C, 0, 0, 0, 0, 0);
    QMetaObject::invokeMethod(page.get(), "updateWatchOnlyLabels", Q_ARG(bool, true));
    EXPECT_FALSE(Shown("labelWatchImmature"));

    // A unit change re-formats the cached amounts.
    page->setBalance(1234 * C, 0, 0, 0, 0, 0);
    options->setDisplayUnit(KorvaneUnits::mVT);
    EXPECT_EQ(Text("labelBalance"), QString("1") + THIN + "234" + THIN + "000.00000 mVT");
    // The wallet model's balance signal reaches the page.
    Q_EMIT walletModel->balanceChanged(5 * C, 0, 0, 0, 0, 0);
    EXPECT_EQ(Text("labelBalance"), QString("5") + THIN + "000.00000 mVT");
}

TEST_F(OverviewPageTest, AlertsBanner)
{
    ClientModel client(options.get());
    page->setClientModel(&client);
    EXPECT_EQ(Shown("labelAlerts"), !client.getStatusBarWarnings().isEmpty());
    QMetaObject::invokeMethod(&client, "alertsChanged", Q_ARG(QString, "Warning: this is a test"));
    EXPECT_TRUE(Shown("labelAlerts"));
    EXPECT_EQ(Text("labelAlerts"), "Warning: this is a test");
    QMetaObject::invokeMethod(&client, "alertsChanged", Q_ARG(QString, ""));
    EXPECT_FALSE(Shown("labelAlerts"));
}

// The list: five newest rows, newest first, conflicted ones left out; a
// click hands out the table model's index; rows are drawn with a red
// amount when negative; a screenshot of the page.
TEST_F(OverviewPageTest, RecentRowsShowDateAndAmountWhole)
{
    // Receipts from a dornel to 21,000,000 VT (unconfirmed, so bracketed)
    // and a payment away; the page at its smallest, in every unit: each
    // row's date and full amount fit side by side in the row, the list
    // being as wide as they need.
    FollowChain();
    const int64_t now = 4000000000;
    Receipt(1, now);
    Receipt(21000000 * DORNIELS_PER_COIN, now + 10);
    Receipt(123456789, now + 20);
    SetWallet();
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QListView* list = W<QListView>("listTransactions");
    for (const int unit : {0, 1, 2}) {
        options->setDisplayUnit(unit);
        page->resize(page->minimumSizeHint());
        for (int i = 0; i < 20; i++) QCoreApplication::processEvents();
        const QAbstractItemModel* proxy = list->model();
        ASSERT_EQ(proxy->rowCount(), 5);
        const QFontMetrics fm(list->font());
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex idx = proxy->index(row, TransactionTableModel::ToAddress);
            QString amount = KorvaneUnits::formatWithUnit(unit, idx.data(TransactionTableModel::AmountRole).toLongLong(),
                                                          true, KorvaneUnits::GroupAlways);
            if (!idx.data(TransactionTableModel::ConfirmedRole).toBool()) amount = "[" + amount + "]";
            const QString date = GUIUtil::dateTimeStr(idx.data(TransactionTableModel::DateRole).toDateTime());
            // The text beside the 54-pixel icon and its 8-pixel gap.
            const int room = list->visualRect(idx).width() - 54 - 8;
            EXPECT_GT(room, fm.horizontalAdvance(date) + fm.horizontalAdvance(amount))
                << "unit " << unit << ", row " << row << ": " << amount.toStdString();
        }
    }
}

// Transactions of the same second go newest first by the wallet's order;
// a label wider than its row ends in an ellipsis.
TEST_F(OverviewPageTest, RecentRowsOfOneSecondAndLongLabels)
{
    FollowChain();
    const int64_t now = 4000000000;
    std::vector<uint256> receipts;
    for (int n = 0; n < 5; n++) receipts.push_back(Receipt((n + 1) * DORNIELS_PER_COIN, now));
    const std::string label = std::string(60, 'W') + " the end";
    CTxDestination dest;
    ASSERT_TRUE(ExtractDestination(chain->Script(), dest));
    wallet->SetAddressBook(dest, label, "receive");
    SetWallet();
    QCoreApplication::processEvents();
    QListView* list = W<QListView>("listTransactions");
    const QAbstractItemModel* proxy = list->model();
    ASSERT_EQ(proxy->rowCount(), 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(proxy->index(i, 0).data(TransactionTableModel::TxHashRole).toString().toStdString(),
                  receipts[4 - i].GetHex())
            << "row " << i;

    // The row drawn with the long label looks as the row drawn with the
    // label already cut to the room beside the icon and ending in "…".
    const QModelIndex row = proxy->index(0, TransactionTableModel::ToAddress);
    ASSERT_EQ(row.data(Qt::DisplayRole).toString(), QString::fromStdString(label));
    QString elided;
    auto painted = [&] {
        QImage img(400, 54, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        elided = p.fontMetrics().elidedText(QString::fromStdString(label), Qt::ElideRight, 400 - 54 - 8);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 400, 54);
        opt.palette = list->palette();
        list->itemDelegate()->paint(&p, opt, row);
        return img;
    };
    const QImage cut = painted();
    ASSERT_TRUE(elided.endsWith(QChar(0x2026)));
    ASSERT_NE(elided, QString::fromStdString(label));
    wallet->SetAddressBook(dest, elided.toStdString(), "receive");
    ASSERT_EQ(row.data(Qt::DisplayRole).toString(), elided);
    EXPECT_EQ(painted(), cut);
}

TEST_F(OverviewPageTest, RecentTransactionsAndScreenshot)
{
    FollowChain();
    // Later than every block and wallet time of the fixture.
    const int64_t now = 4000000000;
    std::vector<uint256> receipts;
    for (int n = 0; n < 6; n++) receipts.push_back(Receipt((n + 1) * DORNIELS_PER_COIN, now + 100 * n));
    // A payment away, newer than all, then made conflicted by a mined
    // double spend (its own row, the double spend, is older).
    const COutPoint cb2 = chain->CoinbaseOutpoint(2);
    CKey other;
    other.MakeNewKey(true);
    const CScript foreign = GetScriptForDestination(other.GetPubKey().GetID());
    const CMutableTransaction lost = chain->Spend({cb2}, {CTxOut(chain->OutputFor(cb2).nValue - 100000, foreign)});
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(lost));
        wtx.fSentByMe = true;
        ASSERT_TRUE(wallet->AddToWallet(wtx));
    }
    SetTime(lost.GetHash(), now + 10000);
    chain->Mine({chain->Spend({cb2}, {CTxOut(chain->OutputFor(cb2).nValue - 200000, foreign)})});

    SetWallet();
    QCoreApplication::processEvents();
    QListView* list = W<QListView>("listTransactions");
    QAbstractItemModel* proxy = list->model();
    ASSERT_NE(proxy, nullptr);
    ASSERT_EQ(proxy->rowCount(), 5);
    EXPECT_EQ(list->modelColumn(), (int)TransactionTableModel::ToAddress);
    TransactionTableModel* table = walletModel->getTransactionTableModel();
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        const QModelIndex idx = proxy->index(i, TransactionTableModel::ToAddress);
        EXPECT_EQ(idx.data(TransactionTableModel::TxHashRole).toString().toStdString(), receipts[5 - i].GetHex());
        EXPECT_NE(idx.data(TransactionTableModel::StatusRole).toInt(), (int)TransactionRecordStatus::Conflicted);
    }
    // Thirteen coinbases, the six receipts, the payment and its double spend.
    EXPECT_EQ(table->rowCount(), 13 + 6 + 2);

    page->resize(900, 420);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    QCoreApplication::processEvents();

    // Every row has the delegate's size.
    for (int i = 0; i < 5; i++) EXPECT_EQ(list->sizeHintForIndex(proxy->index(i, 4)), QSize(54, 54));

    QSignalSpy clicked(page.get(), SIGNAL(transactionClicked(QModelIndex)));
    const QRect r = list->visualRect(proxy->index(1, TransactionTableModel::ToAddress));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    ASSERT_EQ(clicked.count(), 1);
    const QModelIndex source = clicked.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(source.model(), table);
    EXPECT_EQ(source.data(TransactionTableModel::TxHashRole).toString().toStdString(), receipts[4].GetHex());

    // By the keys: Down moves to the next row, which then looks different
    // (it is marked while the list has the focus), and Return opens it as
    // the click did.
    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QRect next = list->visualRect(proxy->index(2, TransactionTableModel::ToAddress));
    const QImage before = list->viewport()->grab(next).toImage();
    QTest::keyClick(list, Qt::Key_Down);
    QCoreApplication::processEvents();
    ASSERT_EQ(list->currentIndex().row(), 2);
    EXPECT_NE(list->viewport()->grab(next).toImage(), before);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).at(0).value<QModelIndex>().data(TransactionTableModel::TxHashRole).toString().toStdString(),
              receipts[3].GetHex());

    // The delegate draws a negative amount in pure red and a positive
    // unconfirmed one in grey: paint each row alone and look for the colour.
    auto painted = [&](const QModelIndex& idx) {
        QImage img(400, 54, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.rect = QRect(0, 0, 400, 54);
        opt.palette = list->palette();
        list->itemDelegate()->paint(&p, opt, idx);
        p.end();
        return img;
    };
    auto has = [](const QImage& img, QColor c) {
        for (int y = 0; y < img.height(); y++)
            for (int x = 0; x < img.width(); x++)
                if (img.pixelColor(x, y) == c) return true;
        return false;
    };
    const QModelIndex receipt = proxy->index(0, TransactionTableModel::ToAddress);
    EXPECT_FALSE(receipt.data(TransactionTableModel::ConfirmedRole).toBool());
    EXPECT_TRUE(has(painted(receipt), QColor(128, 128, 128)));
    EXPECT_FALSE(has(painted(receipt), QColor(255, 0, 0)));
    // The conflicted payment (hidden from the list) still draws red.
    int lostRow = -1;
    for (int i = 0; i < table->rowCount(); i++)
        if (table->index(i, 0).data(TransactionTableModel::TxHashRole).toString().toStdString() == lost.GetHash().GetHex())
            lostRow = i;
    ASSERT_GE(lostRow, 0);
    EXPECT_EQ(table->index(lostRow, 0).data(TransactionTableModel::StatusRole).toInt(),
              (int)TransactionRecordStatus::Conflicted);
    EXPECT_TRUE(has(painted(table->index(lostRow, TransactionTableModel::ToAddress)), QColor(255, 0, 0)));

    TempDir dir;
    const QString path = QString::fromStdString(dir.Path()) + "/overview.png";
    ASSERT_TRUE(page->grab().save(path));
    const QImage shot(path);
    EXPECT_EQ(shot.size(), page->size() * page->devicePixelRatioF());
    if (const char* keep = getenv("VESTRALON_SCREENSHOT_DIR"))
        page->grab().save(QString(keep) + "/overview.png");
}

} // namespace
