// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history's "This week" filter on a Sunday: the week began on the
// Monday six days earlier, so the Sunday before it is out and everything
// from that Monday's midnight on is in. The case needs the clock on a
// Sunday: extra_tests.cmake runs it under libfaketime on Sunday
// 2027-01-03 (VESTRALON_EXPECT_SUNDAY=1); in the normal run it is skipped.

#include <node/validation.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/test/util/qtapp.h>
#include <qt/transactiontablemodel.h>
#include <qt/transactionview.h>
#include <qt/walletmodel.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <util/random.h>
#include <wallet/wallet.h>

#include <QComboBox>
#include <QDate>
#include <QTableView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

namespace {

class HistoryWeekTest : public WalletChainTest
{
protected:
    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
    }

    // A receipt from outside dated t (local time).
    uint256 ReceiptAt(const QDateTime& t)
    {
        CMutableTransaction mtx;
        mtx.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        mtx.vout.push_back(CTxOut(DORNIELS_PER_COIN, chain->Script()));
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(wallet->AddToWallet(wtx));
        CWalletTx& stored = wallet->mapWallet.at(wtx.GetHash());
        stored.nReceivedTime = stored.nSmartTime = (unsigned int)t.toSecsSinceEpoch();
        return wtx.GetHash();
    }
};

TEST_F(HistoryWeekTest, ThisWeekOnASundayStartsOnMonday)
{
    const char* expect = std::getenv("VESTRALON_EXPECT_SUNDAY");
    if (!expect || std::string(expect) != "1") GTEST_SKIP() << "needs the clock on a Sunday (extra_tests.cmake)";
    const QDate today = QDate::currentDate();
    ASSERT_EQ(today.dayOfWeek(), 7) << today.toString(Qt::ISODate).toStdString();
    const QDate monday = today.addDays(-6);

    const uint256 lastSunday = ReceiptAt(QDateTime(monday.addDays(-1), QTime(23, 59, 59)));
    const uint256 mondayMidnight = ReceiptAt(QDateTime(monday, QTime(0, 0, 0)));
    const uint256 thursday = ReceiptAt(QDateTime(monday.addDays(3), QTime(12, 0, 0)));
    const uint256 sundayMorning = ReceiptAt(QDateTime(today, QTime(0, 0, 1)));

    std::unique_ptr<const PlatformStyle> style(PlatformStyle::instantiate("other"));
    OptionsModel options(nullptr, true);
    WalletModel walletModel(style.get(), wallet.get(), &options);
    TransactionView view(style.get());
    view.setModel(&walletModel);

    QComboBox* dates = nullptr;
    int thisWeek = -1;
    for (QComboBox* box : view.findChildren<QComboBox*>()) {
        const int i = box->findData(TransactionView::ThisWeek);
        if (i >= 0 && box->itemText(i) == "This week") {
            dates = box;
            thisWeek = i;
        }
    }
    ASSERT_NE(dates, nullptr);
    view.chooseDate(thisWeek);

    QTableView* table = view.findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    std::set<std::string> shown;
    for (int i = 0; i < table->model()->rowCount(); i++)
        shown.insert(table->model()->index(i, 0).data(TransactionTableModel::TxHashRole).toString().toStdString());
    EXPECT_FALSE(shown.count(lastSunday.GetHex())) << "the Sunday before the week";
    EXPECT_TRUE(shown.count(mondayMidnight.GetHex())) << "Monday at midnight";
    EXPECT_TRUE(shown.count(thursday.GetHex()));
    EXPECT_TRUE(shown.count(sundayMorning.GetHex())) << "today";
}

} // namespace
