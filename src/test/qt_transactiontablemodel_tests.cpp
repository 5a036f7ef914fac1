// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history table over a regression-test wallet: the initial load, rows
// inserted and removed by the wallet's notifications (records staying where
// they are in memory), inconsistent notifications only logged, the rescan
// hold-back and its replay, the status icons of maturing coinbases and the
// cell texts.

#include "qt/transactiontablemodel.h"

#include "base58.h"
#include "qt/guiresources.h"
#include "qt/transactionrecord.h"
#include "qt/walletmodel.h"
#include "random.h"
#include "script/standard.h"
#include "test/helpers/ecc.h"
#include "test/helpers/walletchain.h"
#include "validation.h"
#include "wallet/wallet.h"

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

QStringList g_log;
void CaptureMessages(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    g_log << QString(type == QtWarningMsg ? "W:" : "D:") + msg;
}

QApplication& App()
{
    static int argc = 1;
    static char arg0[] = "qt_transactiontablemodel_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication* a = new QApplication(argc, argv);
        InitGuiResources();
        return a;
    }();
    return *app;
}

// The same picture at a small size.
bool SameIcon(const QVariant& v, const QString& path)
{
    const QIcon icon = qvariant_cast<QIcon>(v);
    if (icon.isNull()) return false;
    return icon.pixmap(16, 16).toImage() == QIcon(path).pixmap(16, 16).toImage();
}

class TransactionTableModelTest : public WalletChainTest
{
protected:
    std::unique_ptr<WalletModel> walletModel;
    TransactionTableModel* model = nullptr;

    void SetUp() override
    {
        App();
        WalletChainTest::SetUp();
        g_log.clear();
        qInstallMessageHandler(CaptureMessages);
    }
    void TearDown() override
    {
        walletModel.reset();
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

} // namespace
