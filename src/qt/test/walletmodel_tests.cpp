// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet model over a real wallet: the balance poll only reads when it
// gets cs_main and cs_wallet, unlock contexts relock exactly once, coin
// queries check output indexes, saved requests are stored, listed and a
// damaged one is skipped.

#include <qt/test/util/guitest.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>
#include <script/standard.h>
#include <test/helpers/lockholder.h>
#include <util/random.h>
#include <util/streams.h>
#include <wallet/wallet.h>

#include <QSignalSpy>


namespace {
QStringList g_log;
void CaptureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_log << msg; }

// A transaction from outside paying `value` to `dest` (its input is a
// random outpoint), in the memory pool and the wallet: the wallet's
// unconfirmed balance.
SharedTransaction PayIntoPool(CWallet& wallet, const CTxDestination& dest, CAmount value)
{
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(GetRandHash(), 0));
    mtx.vout.emplace_back(value, GetScriptForDestination(dest));
    SharedTransaction tx = MakeSharedTransaction(std::move(mtx));
    {
        LOCK2(cs_main, mempool.cs);
        mempool.addUnchecked(tx->GetHash(), CTxMemPoolEntry(tx, 1000, 0, 0.0, 1, 0, false, 0, LockPoints()));
    }
    CWalletTx wtx(&wallet, tx);
    wallet.AddToWallet(wtx);
    return tx;
}

// A wallet without a file and one key of it.
struct ScratchWallet {
    CWallet wallet;
    CPubKey key;
    ScratchWallet()
    {
        LOCK(wallet.cs_wallet);
        key = wallet.GenerateNewKey();
    }
};

} // namespace

class WalletModelTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<ECCVerifyHandle> eccHandle;
    // A one-block active chain: the wallet's trust checks need a tip.
    uint256 genesisHash;
    CBlockIndex genesis;

private Q_SLOTS:
    void initTestCase()
    {
        qRegisterMetaType<CAmount>("CAmount");
        ECC_Start();
        eccHandle.reset(new ECCVerifyHandle());
        qInstallMessageHandler(CaptureMessages);
        genesisHash = Params().GenesisBlock().GetHash();
        genesis.pBlockHash = &genesisHash;
        genesis.nHeight = 0;
        LOCK(cs_main);
        chainActive.SetTip(&genesis);
    }
    void cleanupTestCase()
    {
        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
        }
        qInstallMessageHandler(nullptr);
        {
            LOCK(mempool.cs);
            mempool.clear();
        }
        eccHandle.reset();
        ECC_Stop();
    }

    void pollWaitsForLocks()
    {
        ScratchWallet w;
        CWallet& wallet = w.wallet;
        const CPubKey& key = w.key;
        WalletModel model(nullptr, &wallet, nullptr);
        QSignalSpy spy(&model, SIGNAL(balanceChanged(CAmount, CAmount, CAmount, CAmount, CAmount, CAmount)));

        PayIntoPool(wallet, key.GetID(), 5 * DORNIELS_PER_COIN);
        // The history table inserts its new row first: that waits for cs_main.
        QCoreApplication::sendPostedEvents(model.getTransactionTableModel(), QEvent::MetaCall);
        {
            LockHeldElsewhere holder(cs_main);
            // The queued notification arrives; no poll can read meanwhile.
            for (int i = 0; i < 4; i++) {
                QCoreApplication::processEvents();
                model.pollBalanceChanged();
            }
            QTest::qWait(300); // the timer's own polls too
            QCOMPARE(spy.count(), 0);
        }
        model.pollBalanceChanged();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(1).value<CAmount>(), 5 * DORNIELS_PER_COIN);
        QCOMPARE(model.getUnconfirmedBalance(), 5 * DORNIELS_PER_COIN);
        // Nothing changed since: no further re-read emits.
        model.updateTransaction();
        model.pollBalanceChanged();
        QCOMPARE(spy.count(), 1);

        // cs_wallet busy on another thread: no read either.
        PayIntoPool(wallet, key.GetID(), DORNIELS_PER_COIN);
        QCoreApplication::processEvents();
        {
            LockHeldElsewhere holder(wallet.cs_wallet);
            model.pollBalanceChanged();
            QCOMPARE(spy.count(), 1);
        }
        model.pollBalanceChanged();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(1).value<CAmount>(), 6 * DORNIELS_PER_COIN);
    }

    // A reindex before the genesis block is read back: the chain has no
    // tip while the wallet holds transactions. The balance getters and the
    // history table's status answer without aborting; the poll waits and
    // re-reads once a tip is there.
    void noTipYet()
    {
        ScratchWallet w;
        CWallet& wallet = w.wallet;
        WalletModel model(nullptr, &wallet, nullptr);
        QSignalSpy spy(&model, SIGNAL(balanceChanged(CAmount, CAmount, CAmount, CAmount, CAmount, CAmount)));
        TransactionTableModel* ttm = model.getTransactionTableModel();
        auto statuses = [&] {
            QStringList out;
            for (int row = 0; row < ttm->rowCount({}); row++) {
                out << ttm->index(row, TransactionTableModel::Status).data(Qt::ToolTipRole).toString();
            }
            return out.join(" | ");
        };

        // Locked until height 5, seen while the chain is the genesis block.
        CMutableTransaction locked;
        locked.nLockTime = 5;
        locked.vin.emplace_back(COutPoint(GetRandHash(), 0), CScript(), 0);
        locked.vout.emplace_back(2 * DORNIELS_PER_COIN, GetScriptForDestination(w.key.GetID()));
        CWalletTx wtx(&wallet, MakeSharedTransaction(std::move(locked)));
        wallet.AddToWallet(wtx);
        QTRY_COMPARE(ttm->rowCount({}), 1);
        QVERIFY2(statuses().contains("Open for 5 more block"), qPrintable(statuses()));

        {
            LOCK(cs_main);
            chainActive.SetTip(nullptr);
        }
        const int emitted = spy.count();
        PayIntoPool(wallet, w.key.GetID(), 3 * DORNIELS_PER_COIN);
        QTRY_COMPARE(ttm->rowCount({}), 2);
        QCOMPARE(model.getBalance(), CAmount(0));
        QCOMPARE(model.getUnconfirmedBalance(), 3 * DORNIELS_PER_COIN);
        QCOMPARE(model.getImmatureBalance(), CAmount(0));
        // Judged as if the genesis block were the tip, one block further off.
        QVERIFY2(statuses().contains("Open for 6 more block"), qPrintable(statuses()));
        for (int i = 0; i < 3; i++) model.pollBalanceChanged();
        QTest::qWait(300); // the timer's own polls too
        QCOMPARE(spy.count(), emitted);

        {
            LOCK(cs_main);
            chainActive.SetTip(&genesis);
        }
        model.pollBalanceChanged();
        QCOMPARE(spy.count(), emitted + 1);
        QCOMPARE(spy.last().at(1).value<CAmount>(), 3 * DORNIELS_PER_COIN);
    }

    void unlockContexts()
    {
        CWallet wallet("wallet.dat");
        bool fFirstRun = false;
        QCOMPARE(int(wallet.LoadWallet(fFirstRun)), int(WALLETDB_LOAD_OK));
        {
            LOCK(wallet.cs_wallet);
            QVERIFY(wallet.SetHDMasterKey(wallet.GenerateNewHDMasterKey()));
            QVERIFY(wallet.TopUpKeyPool(2));
        }
        WalletModel model(nullptr, &wallet, nullptr);
        QSignalSpy status(&model, SIGNAL(encryptionStatusChanged(int)));
        QSignalSpy unlockAsked(&model, SIGNAL(requireUnlock()));

        // Unencrypted: valid, asks nothing, relocks nothing.
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Unencrypted);
        QVERIFY(model.requestUnlock().isValid());
        QCOMPARE(unlockAsked.count(), 0);
        QVERIFY(!model.setWalletEncrypted(false, SecureString("pw")));

        const SecureString pass("correct horse");
        QVERIFY(model.setWalletEncrypted(true, pass));
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);

        // The answer to requireUnlock: unlock, or (cancelled) do nothing.
        bool answer = true;
        connect(&model, &WalletModel::requireUnlock, &model, [&] {
            if (answer) QVERIFY(model.setWalletLocked(false, pass));
        });

        answer = false;
        {
            WalletModel::UnlockContext ctx = model.requestUnlock();
            QVERIFY(!ctx.isValid());
        }
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);

        answer = true;
        {
            WalletModel::UnlockContext source = model.requestUnlock();
            QVERIFY(source.isValid());
            {
                WalletModel::UnlockContext copy(source);
                QCOMPARE(model.getEncryptionStatus(), WalletModel::Unlocked);
            }
            // The copy carried the duty and relocked.
            QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);
            QVERIFY(model.setWalletLocked(false, pass));
        }
        // The source did not lock again.
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Unlocked);
        // Unlocked already: a context that never relocks.
        {
            WalletModel::UnlockContext ctx = model.requestUnlock();
            QVERIFY(ctx.isValid());
        }
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Unlocked);

        // Assigning over a context that still carries a duty keeps it.
        QVERIFY(model.setWalletLocked(true));
        {
            WalletModel::UnlockContext a = model.requestUnlock();
            WalletModel::UnlockContext b = model.requestUnlock(); // wallet unlocked: no duty
            a = b;
            QCOMPARE(model.getEncryptionStatus(), WalletModel::Unlocked);
        }
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);

        // Every key-store change reaches the GUI thread as a status.
        QTRY_VERIFY(status.count() > 0);
        QVERIFY(!model.changePassphrase(SecureString("wrong"), SecureString("new")));
        QVERIFY(model.changePassphrase(pass, SecureString("new")));
        bitdb.Flush(true);
    }

    void coinsAndIndexes()
    {
        ScratchWallet w;
        CWallet& wallet = w.wallet;
        const CPubKey& key = w.key;
        WalletModel model(nullptr, &wallet, nullptr);
        SharedTransaction tx = PayIntoPool(wallet, key.GetID(), 2 * DORNIELS_PER_COIN);
        const uint256 hash = tx->GetHash();

        std::vector<COutput> outs;
        model.getOutputs({COutPoint(hash, 0), COutPoint(hash, 1), COutPoint(hash, 99), COutPoint(GetRandHash(), 0)}, outs);
        QCOMPARE(outs.size(), size_t(1));
        QCOMPARE(outs[0].nOutIndex, 0);
        QCOMPARE(outs[0].nConfDepth, 0);

        // A locked coin beyond the outputs, or of an unknown transaction, is
        // not listed; the real one is, under its address.
        COutPoint good(hash, 0), past(hash, 7), unknown(GetRandHash(), 0);
        model.lockCoin(good);
        model.lockCoin(past);
        model.lockCoin(unknown);
        QVERIFY(model.isLockedCoin(hash, 0));
        std::vector<COutPoint> locked;
        model.listLockedCoins(locked);
        QCOMPARE(locked.size(), size_t(3));
        std::map<QString, std::vector<COutput>> coins;
        model.listCoins(coins);
        const QString addr = QString::fromStdString(CKorvaneAddress(key.GetID()).ToString());
        QCOMPARE(coins.size(), size_t(1));
        QCOMPARE(coins[addr].size(), size_t(1));
        QCOMPARE(coins[addr][0].nOutIndex, 0);
        model.unlockCoin(good);
        QVERIFY(!model.isLockedCoin(hash, 0));
        QVERIFY(!model.isSpent(good));

        // In the pool or unknown: cannot be abandoned.
        QVERIFY(!model.transactionCanBeAbandoned(hash));
        QVERIFY(!model.transactionCanBeAbandoned(GetRandHash()));
        QVERIFY(!model.abandonTransaction(GetRandHash()));
        {
            LOCK(mempool.cs);
            mempool.removeRecursive(*tx);
        }
        QVERIFY(model.transactionCanBeAbandoned(hash));
        QVERIFY(model.abandonTransaction(hash));
        QVERIFY(!model.transactionCanBeAbandoned(hash));
    }

    void savedRequests()
    {
        ScratchWallet w;
        CWallet& wallet = w.wallet;
        const CPubKey& key = w.key;
        WalletModel model(nullptr, &wallet, nullptr);
        const CTxDestination dest = key.GetID();
        const std::string addr = CKorvaneAddress(dest).ToString();

        auto record = [](int64_t id, const QString& label) {
            CDataStream ss(SERTYPE_DISK, 3000000);
            ss << int32_t(1) << id << uint32_t(1700000000) << SendCoinsRecipient("a", label, 1, "");
            return ss.str();
        };
        QVERIFY(model.saveReceiveRequest(addr, 1, record(1, "one")));
        QVERIFY(model.saveReceiveRequest(addr, 2, record(2, "two")));
        QVERIFY(model.saveReceiveRequest(addr, 2, record(2, "two again"))); // replaces
        QVERIFY(model.saveReceiveRequest(addr, -5, record(-5, "neg")));
        {
            LOCK(wallet.cs_wallet);
            QVERIFY(wallet.AddDestData(dest, "rr", record(0, "bare key")));
            QVERIFY(wallet.AddDestData(dest, "rx3", record(3, "other letters")));
            QVERIFY(wallet.AddDestData(dest, "rr7", record(7, "cut").substr(0, 15)));
            std::string v;
            QVERIFY(wallet.GetDestData(dest, "rr-5", &v));
        }

        g_log.clear();
        std::vector<std::string> loaded;
        model.loadReceiveRequests(loaded);
        // Key order: "rr-5", "rr1", "rr2" ("rr7" is damaged and skipped).
        QCOMPARE(loaded.size(), size_t(3));
        QCOMPARE(loaded[0], record(-5, "neg"));
        QCOMPARE(loaded[1], record(1, "one"));
        QCOMPARE(loaded[2], record(2, "two again"));
        bool logged = false;
        for (const QString& l : g_log) logged |= l.contains("WalletModel::loadReceiveRequests: skipping unreadable saved request") && l.contains("rr7");
        QVERIFY2(logged, qPrintable(g_log.join(" | ")));

        // An empty request erases.
        QVERIFY(model.saveReceiveRequest(addr, 1, ""));
        loaded.clear();
        model.loadReceiveRequests(loaded);
        QCOMPARE(loaded.size(), size_t(2));
        // Erasing what is not there reports false.
        QVERIFY(!model.saveReceiveRequest(addr, 99, ""));
        QVERIFY(model.validateAddress(QString::fromStdString(addr)));
        QVERIFY(!model.validateAddress("not an address"));
    }
};

VESTRALON_QTEST_MAIN(WalletModelTests)
#include "walletmodel_tests.moc"
