// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet frame and view: the frame without a wallet (its label, slots
// that do nothing), addWallet's refusals, adding, making current and
// removing views, the routing of navigation, the out-of-sync click, the
// progress dialog's life, the backup flow (a dated name proposed in a
// folder that exists; cancelled: no message; saved: a copy db5.3_verify
// accepts) and the model's unlock request answered by the passphrase
// dialog.

#include <qt/test/util/guitest.h>

#include <common/chainparams.h>
#include <key/key.h>
#include <node/chain.h>
#include <node/validation.h>
#include <qt/askpassphrasedialog.h>
#include <qt/clientmodel.h>
#include <qt/korvanegui.h>
#include <qt/networkstyle.h>
#include <qt/platformstyle.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletframe.h>
#include <qt/walletmodel.h>
#include <qt/walletview.h>
#include <script/standard.h>
#include <util/args.h>
#include <util/random.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/db.h>
#include <wallet/wallet.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardPaths>

#include <memory>

namespace {

// A wallet on a file of the data directory, with an HD seed and pool keys.
std::unique_ptr<CWallet> NewWallet(const std::string& file)
{
    std::unique_ptr<CWallet> wallet(new CWallet(file));
    bool fFirstRun = false;
    if (wallet->LoadWallet(fFirstRun) != WALLETDB_LOAD_OK) return nullptr;
    LOCK(wallet->cs_wallet);
    if (!wallet->SetHDMasterKey(wallet->GenerateNewHDMasterKey()) || !wallet->TopUpKeyPool(2)) return nullptr;
    return wallet;
}

QStackedWidget* Stack(WalletFrame& frame) { return frame.findChild<QStackedWidget*>(); }

// A transaction from outside paying 1 and 2 VT to two new keys of the
// wallet: two history rows inserted in one batch.
void PayTwoKeys(CWallet& wallet)
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(GetRandHash(), 0));
    {
        LOCK(wallet.cs_wallet);
        for (CAmount v : {1 * DORNIELS_PER_COIN, 2 * DORNIELS_PER_COIN})
            mtx.vout.emplace_back(v, GetScriptForDestination(wallet.GenerateNewKey().GetID()));
    }
    CWalletTx wtx(&wallet, MakeSharedTransaction(std::move(mtx)));
    wallet.AddToWallet(wtx);
}

} // namespace

class WalletFrameTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<ECCVerifyHandle> eccHandle;
    std::unique_ptr<const PlatformStyle> platformStyle;
    std::unique_ptr<const NetworkStyle> networkStyle;
    std::unique_ptr<KorvaneGUI> gui;
    std::unique_ptr<ClientModel> clientModel;
    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<WalletModel> walletModel;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CAmount>("CAmount");
        // Pools of two keys: every key the wallet derives writes its chain
        // state through a handle of its own, whose close syncs the log, so
        // encryption's new pool of the default hundred keys took a minute
        // beside busy disk writers.
        ForceSetArg("-keypool", "2");
        ECC_Start();
        eccHandle.reset(new ECCVerifyHandle());
        platformStyle.reset(PlatformStyle::instantiate("other"));
        networkStyle.reset(NetworkStyle::instantiate("regtest"));
        gui.reset(new KorvaneGUI(platformStyle.get(), networkStyle.get()));
        clientModel.reset(new ClientModel(nullptr));
        wallet = NewWallet("frame.dat");
        QVERIFY(wallet);
        walletModel.reset(new WalletModel(platformStyle.get(), wallet.get(), nullptr));
    }
    void cleanupTestCase()
    {
        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
        }
        gui.reset();
        walletModel.reset();
        wallet.reset();
        clientModel.reset();
        bitdb.Flush(true);
        eccHandle.reset();
        ECC_Stop();
    }

    // Runs first: the node leaves initial download (for good) half-way.
    void incomingTransactionNotices()
    {
        TransactionTableModel* ttm = walletModel->getTransactionTableModel();
        QVERIFY(ttm);
        WalletView view(platformStyle.get(), nullptr);
        view.setClientModel(clientModel.get());
        view.setWalletModel(walletModel.get());
        QSignalSpy notices(&view, &WalletView::incomingTransaction);
        QSignalSpy batches(ttm, &QAbstractItemModel::rowsInserted);

        // A tip older than the tip age: still initial download, nothing
        // announced. (A wallet is never paid before the chain has a tip.)
        static uint256 hash = Params().GenesisBlock().GetHash();
        static CBlockIndex tip;
        tip.pBlockHash = &hash;
        tip.nHeight = 0;
        tip.nTime = GetTime() - nMaxTipAge - 3600;
        {
            LOCK(cs_main);
            chainActive.SetTip(&tip);
        }
        QVERIFY(clientModel->inInitialBlockDownload());
        PayTwoKeys(*wallet);
        QTRY_COMPARE(batches.count(), 1);
        QCOMPARE(notices.count(), 0);

        // A fresh tip ends the initial download.
        {
            LOCK(cs_main);
            tip.nTime = GetTime();
        }
        QVERIFY(!clientModel->inInitialBlockDownload());

        // While held-back notifications are replayed: nothing.
        ttm->setProcessingQueuedTransactions(true);
        PayTwoKeys(*wallet);
        QTRY_COMPARE(batches.count(), 2);
        QCOMPARE(notices.count(), 0);
        ttm->setProcessingQueuedTransactions(false);

        // Two rows in one batch: one notice, for the batch's first row.
        PayTwoKeys(*wallet);
        QTRY_COMPARE(batches.count(), 3);
        const int start = batches.at(2).at(1).toInt();
        QCOMPARE(batches.at(2).at(2).toInt(), start + 1);
        QCOMPARE(notices.count(), 1);
        const QList<QVariant>& n = notices.at(0);
        const QModelIndex first = ttm->index(start, 0);
        QCOMPARE(n.at(0).toString(), ttm->index(start, TransactionTableModel::Date).data().toString());
        QCOMPARE(n.at(1).toInt(), int(KorvaneUnits::VT)); // no options model: the default unit
        QCOMPARE(n.at(2).value<CAmount>(), ttm->data(first, TransactionTableModel::AmountRole).value<qint64>());
        QVERIFY(n.at(2).value<CAmount>() == 1 * DORNIELS_PER_COIN || n.at(2).value<CAmount>() == 2 * DORNIELS_PER_COIN);
        QCOMPARE(n.at(3).toString(), ttm->index(start, TransactionTableModel::Type).data().toString());
        QCOMPARE(n.at(4).toString(), ttm->data(first, TransactionTableModel::AddressRole).toString());
        QVERIFY(!n.at(4).toString().isEmpty());
        QCOMPARE(n.at(5).toString(), ttm->data(first, TransactionTableModel::LabelRole).toString());
    }

    void withoutWallet()
    {
        WalletFrame frame(platformStyle.get(), gui.get());
        frame.setClientModel(clientModel.get());
        QLabel* label = qobject_cast<QLabel*>(Stack(frame)->currentWidget());
        QVERIFY(label);
        QCOMPARE(label->text(), QString("No wallet has been loaded."));
        QCOMPARE(label->alignment(), Qt::AlignCenter);
        QVERIFY(!frame.currentWalletView());

        // No slot opens anything or changes the page.
        // A watcher for the duration of this case (a modal would block).
        bool modalSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                modalSeen = true;
                w->close();
            }
        });
        watch.start(10);
        frame.gotoOverviewPage();
        frame.gotoHistoryPage();
        frame.gotoReceiveCoinsPage();
        frame.gotoSendCoinsPage("x");
        frame.gotoSignMessageTab();
        frame.gotoVerifyMessageTab();
        frame.encryptWallet(true);
        frame.backupWallet();
        frame.changePassphrase();
        frame.unlockWallet();
        frame.usedSendingAddresses();
        frame.usedReceivingAddresses();
        QVERIFY(!frame.handlePaymentRequest(SendCoinsRecipient()));
        QTest::qWait(50);
        QVERIFY(!modalSeen);
        QCOMPARE(Stack(frame)->currentWidget(), label);
        QVERIFY(!frame.setCurrentWallet(KorvaneGUI::DEFAULT_WALLET));
        QVERIFY(!frame.removeWallet(KorvaneGUI::DEFAULT_WALLET));
    }

    void addWalletRefusals()
    {
        {
            WalletFrame noGui(platformStyle.get(), nullptr);
            noGui.setClientModel(clientModel.get());
            QVERIFY(!noGui.addWallet("w", walletModel.get()));
            QCOMPARE(Stack(noGui)->count(), 1);
        }
        WalletFrame frame(platformStyle.get(), gui.get());
        QVERIFY(!frame.addWallet("w", walletModel.get())); // no client model yet
        frame.setClientModel(clientModel.get());
        QVERIFY(!frame.addWallet("w", nullptr));
        QCOMPARE(Stack(frame)->count(), 1);
        QVERIFY(frame.addWallet("w", walletModel.get()));
        QVERIFY(!frame.addWallet("w", walletModel.get()));
        QCOMPARE(Stack(frame)->count(), 2);
    }

    void addCurrentRemove()
    {
        WalletFrame frame(platformStyle.get(), gui.get());
        frame.setClientModel(clientModel.get());
        QVERIFY(frame.addWallet("b", walletModel.get()));
        QVERIFY(frame.addWallet("a", walletModel.get()));
        // Added, not current.
        QVERIFY(!frame.currentWalletView());
        QVERIFY(frame.setCurrentWallet("b"));
        WalletView* b = frame.currentWalletView();
        QVERIFY(b);
        QCOMPARE(b->currentPage(), b->overviewWidget());

        QSignalSpy status(b, &WalletView::encryptionStatusChanged);
        QVERIFY(frame.setCurrentWallet("b"));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toInt(), int(WalletModel::Unencrypted));

        // Navigation reaches every view.
        QVERIFY(frame.setCurrentWallet("a"));
        WalletView* a = frame.currentWalletView();
        frame.gotoHistoryPage();
        QCOMPARE(a->currentPage(), a->historyWidget());
        QCOMPARE(b->currentPage(), b->historyWidget());
        frame.gotoReceiveCoinsPage();
        QCOMPARE(b->currentPage(), b->receiveWidget());
        frame.gotoSendCoinsPage();
        QCOMPARE(a->currentPage(), a->sendWidget());
        frame.gotoOverviewPage();
        QCOMPARE(b->currentPage(), b->overviewWidget());

        // The overview's sync-warning click reaches the frame's signal.
        QSignalSpy warn(&frame, &WalletFrame::requestedSyncWarningInfo);
        a->requestedSyncWarningInfo();
        QCOMPARE(warn.count(), 1);

        // The address books are windows of their own.
        frame.usedSendingAddresses();
        QVERIFY(a->sendingBookWidget()->isWindow());
        QVERIFY(a->sendingBookWidget()->isVisible());
        QVERIFY(!b->sendingBookWidget()->isVisible());
        a->sendingBookWidget()->close();

        QVERIFY(frame.removeWallet("a"));
        QVERIFY(!frame.removeWallet("a"));
        QVERIFY(!frame.setCurrentWallet("a"));
        QPointer<WalletView> kept(a);
        QVERIFY(kept && frame.isAncestorOf(a)); // taken off the stack, not destroyed
        frame.removeAllWallets();
        QCOMPARE(Stack(frame)->count(), 1);
        QVERIFY(!frame.currentWalletView());
    }

    // The flag given before a wallet is added reaches the new view's
    // overview, and later changes reach every view.
    void outOfSyncFlag()
    {
        WalletFrame frame(platformStyle.get(), gui.get());
        frame.setClientModel(clientModel.get());
        frame.showOutOfSyncWarning(false);
        QVERIFY(frame.addWallet("w", walletModel.get()));
        QVERIFY(frame.setCurrentWallet("w"));
        QWidget* overview = frame.currentWalletView()->overviewWidget();
        QWidget* walletStatus = overview->findChild<QWidget*>("labelWalletStatus");
        QWidget* txStatus = overview->findChild<QWidget*>("labelTransactionsStatus");
        QVERIFY(walletStatus && txStatus);
        QVERIFY(walletStatus->isHidden() && txStatus->isHidden());
        frame.showOutOfSyncWarning(true);
        QVERIFY(!walletStatus->isHidden() && !txStatus->isHidden());
    }

    void progressDialog()
    {
        WalletView view(platformStyle.get(), nullptr);
        view.showProgress("Rescanning...", 50);
        QVERIFY(!view.progressDialogWindow());
        view.showProgress("Rescanning...", 0);
        QProgressDialog* dlg = view.progressDialogWindow();
        QVERIFY(dlg);
        QCOMPARE(dlg->labelText(), QString("Rescanning..."));
        QCOMPARE(dlg->value(), 0);
        QCOMPARE(dlg->maximum(), 100);
        QCOMPARE(dlg->windowModality(), Qt::ApplicationModal);
        QTRY_VERIFY(dlg->isVisible());
        QVERIFY(!dlg->findChild<QPushButton*>());
        view.showProgress("Rescanning...", 50);
        QCOMPARE(dlg->value(), 50);
        QPointer<QProgressDialog> gone(dlg);
        view.showProgress("Rescanning...", 100);
        QVERIFY(!view.progressDialogWindow());
        QTRY_VERIFY(!gone);
        view.showProgress("Rescanning...", 100);
        QVERIFY(!view.progressDialogWindow());
    }

    void backup()
    {
        WalletView view(platformStyle.get(), nullptr);
        view.setWalletModel(walletModel.get());
        QSignalSpy messages(&view, &WalletView::message);

        // The dialog proposes a dated name in a folder that exists: the
        // documents folder, or the home folder while there is none.
        const QString name = "wallet-backup-" + QDate::currentDate().toString("yyyy-MM-dd") + ".dat";
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(QDir::homePath()));
        QDir(documents).removeRecursively();
        for (const bool haveDocuments : {false, true}) {
            if (haveDocuments) QVERIFY(QDir().mkpath(documents));
            const QString folder = haveDocuments ? documents : QDir::homePath();
            GuiTest::OnNextModal([&](QWidget* w) {
                QFileDialog* fd = qobject_cast<QFileDialog*>(w);
                QVERIFY(fd);
                QCOMPARE(fd->windowTitle(), QString("Backup Wallet"));
                QCOMPARE(QDir(fd->directory()).canonicalPath(), QDir(folder).canonicalPath());
                QCOMPARE(fd->findChild<QLineEdit*>("fileNameEdit")->text(), name);
                fd->reject();
            });
            view.backupWallet();
            QCOMPARE(messages.count(), 0);
        }
        // Taken as proposed, the copy lands there.
        GuiTest::OnNextModal([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        view.backupWallet();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.takeFirst().at(1).toString(),
                 QString("The wallet data was successfully saved to %1.").arg(documents + "/" + name));
        QVERIFY(QFile::exists(documents + "/" + name));
        QDir(documents).removeRecursively();

        // The suffix of the filter is added to a name without one.
        const QString target = GuiTest::DataDir() + "/backup-copy";
        GuiTest::OnNextModal([&](QWidget* w) {
            QFileDialog* fd = qobject_cast<QFileDialog*>(w);
            QVERIFY(fd);
            fd->findChild<QLineEdit*>("fileNameEdit")->setText(target);
            static_cast<QDialog*>(fd)->accept();
        });
        view.backupWallet();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QString("Backup Successful"));
        QCOMPARE(messages.at(0).at(1).toString(),
                 QString("The wallet data was successfully saved to %1.").arg(target + ".dat"));
        QCOMPARE(messages.at(0).at(2).toUInt(), unsigned(STYLE_MSG_INFORMATION));

        // Berkeley DB's own checker accepts the copy.
        QProcess verify;
        verify.start("db5.3_verify", {target + ".dat"});
        QVERIFY(verify.waitForFinished(20000));
        QCOMPARE(verify.exitCode(), 0);

        // A wallet without a file cannot be copied: the failure message.
        CWallet scratch;
        WalletModel scratchModel(platformStyle.get(), &scratch, nullptr);
        WalletView failing(platformStyle.get(), nullptr);
        failing.setWalletModel(&scratchModel);
        QSignalSpy failed(&failing, &WalletView::message);
        const QString other = GuiTest::DataDir() + "/other.dat";
        GuiTest::OnNextModal([&](QWidget* w) {
            QFileDialog* fd = qobject_cast<QFileDialog*>(w);
            QVERIFY(fd);
            fd->findChild<QLineEdit*>("fileNameEdit")->setText(other);
            static_cast<QDialog*>(fd)->accept();
        });
        failing.backupWallet();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), QString("Backup Failed"));
        QCOMPARE(failed.at(0).at(1).toString(),
                 QString("There was an error trying to save the wallet data to %1.").arg(other));
        QCOMPARE(failed.at(0).at(2).toUInt(), unsigned(STYLE_MSG_ERROR));
    }

    // The model's unlock request runs the unlock dialog before it returns.
    void unlockRequestAnswered()
    {
        std::unique_ptr<CWallet> locked = NewWallet("locked.dat");
        QVERIFY(locked);
        WalletModel model(platformStyle.get(), locked.get(), nullptr);
        const SecureString pass("open sesame 12");
        QVERIFY(model.setWalletEncrypted(true, pass));
        WalletView view(platformStyle.get(), nullptr);
        view.setWalletModel(&model);

        GuiTest::OnNextModal([](QWidget* w) {
            AskPassphraseDialog* dlg = qobject_cast<AskPassphraseDialog*>(w);
            QVERIFY(dlg);
            QCOMPARE(dlg->windowTitle(), QString("Unlock wallet"));
            dlg->findChild<QLineEdit*>("passEdit1")->setText("open sesame 12");
            dlg->accept();
        });
        {
            WalletModel::UnlockContext ctx = model.requestUnlock();
            QVERIFY(ctx.isValid());
            QCOMPARE(model.getEncryptionStatus(), WalletModel::Unlocked);
        }
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);

        // Cancelled: an invalid context, still locked.
        GuiTest::OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
        QVERIFY(!model.requestUnlock().isValid());
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);
    }
};

VESTRALON_QTEST_MAIN(WalletFrameTests)
#include "walletframe_tests.moc"
