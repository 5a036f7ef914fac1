// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The client model: the tip-notification throttle on an injected
// millisecond clock, the header cache, the answers without a connection
// manager and with an empty chain, the block source, and the ban table it
// owns following a real connection manager's ban list (bans made through
// CConnman, as the setban and clearbanned commands will).

#include <qt/bantablemodel.h>
#include <qt/clientmodel.h>
#include <qt/peertablemodel.h>
#include <qt/test/util/guitest.h>

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>
#include <node/chain.h>
#include <node/validation.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <thread>
#include <vector>

namespace {

int64_t g_fake_now = 0;
int64_t FakeClock() { return g_fake_now; }

CBlockIndex MakeIndex(int height, uint32_t time)
{
    CBlockIndex index;
    index.nHeight = height;
    index.nTime = time;
    return index;
}

void Deliver() { QCoreApplication::sendPostedEvents(); }

} // namespace

class ClientModelTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ClientModel::SetThrottleClock(FakeClock); }
    void cleanupTestCase() { ClientModel::SetThrottleClock(nullptr); }

    void tipThrottleDuringInitialDownload()
    {
        ClientModel model(nullptr);
        QSignalSpy spy(&model, &ClientModel::numBlocksChanged);
        CBlockIndex a = MakeIndex(5, 1500000000), b = MakeIndex(6, 1500000600);
        // A dropped tip is not lost: it follows when the interval ends.
        const struct {
            int64_t gap;
            int forwarded;
        } rows[] = {{100, 1}, {251, 2}, {250, 1}, {0, 1}};
        for (const auto& row : rows) {
            spy.clear();
            g_fake_now += 1000000; // far from every earlier stamp
            uiInterface.BlockTipUpdated(true, &a);
            g_fake_now += row.gap;
            uiInterface.BlockTipUpdated(true, &b);
            Deliver();
            QCOMPARE(spy.count(), row.forwarded);
            QCOMPARE(spy[0][0].toInt(), 5);
            QCOMPARE(spy[0][1].toDateTime(), QDateTime::fromSecsSinceEpoch(1500000000));
            QCOMPARE(spy[0][3].toBool(), false);
            QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
            QCOMPARE(spy[1][0].toInt(), 6);
            QCOMPARE(spy[1][1].toDateTime(), QDateTime::fromSecsSinceEpoch(1500000600));
            QCOMPARE(spy[1][3].toBool(), false);
        }

        // Of several dropped tips only the newest follows.
        spy.clear();
        g_fake_now += 1000000;
        CBlockIndex c = MakeIndex(7, 1500001200);
        for (CBlockIndex* index : {&a, &b, &c, &b, &c}) {
            uiInterface.BlockTipUpdated(true, index);
            g_fake_now += 10;
        }
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
        QCOMPARE(spy[0][0].toInt(), 5);
        QCOMPARE(spy[1][0].toInt(), 7);

        // Headers and blocks keep separate stamps.
        spy.clear();
        g_fake_now += 1000000;
        uiInterface.HeaderTipUpdated(true, &a);
        g_fake_now += 10;
        uiInterface.BlockTipUpdated(true, &a);
        Deliver();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[0][3].toBool(), true);
        QCOMPARE(spy[1][3].toBool(), false);

        // A dropped header updates the cache at once and follows later.
        spy.clear();
        g_fake_now += 10;
        uiInterface.HeaderTipUpdated(true, &b);
        Deliver();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(model.getHeaderTipHeight(), 6);
        QCOMPARE(model.getHeaderTipTime(), int64_t(1500000600));
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(spy[0][0].toInt(), 6);
        QCOMPARE(spy[0][3].toBool(), true);

        // A tip that gets through replaces the one held back: the views
        // never step back to the older one.
        spy.clear();
        g_fake_now += 1000000;
        uiInterface.BlockTipUpdated(true, &a);
        g_fake_now += 10;
        uiInterface.BlockTipUpdated(true, &b); // dropped, held
        uiInterface.BlockTipUpdated(false, &c); // out of initial download
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
        QTest::qWait(400); // past the interval: the held tip stays dropped
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[1][0].toInt(), 7);

        // Outside initial download everything is forwarded, flag as raised.
        spy.clear();
        for (int i = 0; i < 3; ++i) {
            uiInterface.HeaderTipUpdated(false, &a);
            uiInterface.BlockTipUpdated(false, &b);
        }
        Deliver();
        QCOMPARE(spy.count(), 6);
        for (int i = 0; i < 6; ++i) QCOMPARE(spy[i][3].toBool(), i % 2 == 0);
    }

    // A burst as a peer's 6,000 blocks bring it, raised on a node thread on
    // the real clock, then nothing more: both kinds end on the last tip.
    void finalTipFollowsABurst()
    {
        ClientModel::SetThrottleClock(nullptr);
        ClientModel model(nullptr);
        QSignalSpy spy(&model, &ClientModel::numBlocksChanged);
        const int64_t start = GetTime() - 6000 * 60;
        std::vector<CBlockIndex> chain;
        for (int h = 0; h <= 6001; ++h) chain.push_back(MakeIndex(h, uint32_t(start + h * 60)));
        QElapsedTimer elapsed;
        elapsed.start();
        std::thread node([&] {
            for (const CBlockIndex& index : chain) {
                uiInterface.HeaderTipUpdated(true, &index);
                uiInterface.BlockTipUpdated(true, &index);
            }
        });
        node.join();
        const auto last = [&](bool header) {
            for (int i = spy.count() - 1; i >= 0; --i)
                if (spy[i][3].toBool() == header) return spy[i][0].toInt();
            return -1;
        };
        // The interval plus a generous margin for a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(last(false) == 6001 && last(true) == 6001, 10000);
        // Throttled all the same: per kind one emission per interval, an
        // early timer at most doubling that, plus the first and the last.
        const int bound = 2 * (2 * int(elapsed.elapsed() / 250) + 2);
        QVERIFY2(spy.count() <= bound, qPrintable(QString("%1 > %2").arg(spy.count()).arg(bound)));
        ClientModel::SetThrottleClock(FakeClock);
    }

    void heightProgressWithoutTransactionStatistics()
    {
        const int64_t now = 1800000000, spacing = 60, twoYears = 2 * 365 * 86400;
        const struct {
            int tip;
            int64_t tipAge;
            int header;
            int64_t headerAge;
            int64_t spacing;
            double expected;
        } rows[] = {
            {5000, 60000, 6000, 0, spacing, 5000.0 / 6000},
            {5999, 60, 6000, 0, spacing, 5999.0 / 6000},
            {6000, 0, 6000, 0, spacing, 1.0},
            {6000, 23 * 60, 6000, 23 * 60, spacing, 1.0},             // a current header chain
            {6000, 24 * 60, 6000, 24 * 60, spacing, 6000.0 / 6024},  // 24 blocks to come
            {6000, twoYears, 6000, twoYears, spacing, 6000.0 / (6000 + twoYears / 60)},
            {100, twoYears, -1, -1, spacing, 100.0 / (100 + twoYears / 60)}, // no header: the tip's own age
            {6002, 0, 6000, 120, spacing, 1.0},                       // header cache behind the tip
            {0, 0, 0, 0, spacing, 1.0},                               // a fresh genesis block
            {0, twoYears, 0, twoYears, spacing, 0.0},
            {-1, 0, -1, -1, spacing, 0.0},
            {10, twoYears, 20, twoYears, 0, 0.5},                     // no spacing to count by
        };
        for (const auto& row : rows) {
            const double got = ClientModel::HeightProgress(row.tip, now - row.tipAge, row.header,
                                                           row.header < 0 ? -1 : now - row.headerAge, now, row.spacing);
            QVERIFY2(qFuzzyCompare(1.0 + got, 1.0 + row.expected),
                     qPrintable(QString("tip %1 header %2: %3").arg(row.tip).arg(row.header).arg(got)));
        }

        // Through the model on regtest, whose parameters carry no
        // statistics: 1,000 blocks behind is not done, the header tip is.
        QCOMPARE(Params().TxData().nTxCount, int64_t(0));
        ClientModel model(nullptr);
        const int64_t t = GetTime();
        model.cachedHeaderTipHeight = 6000;
        model.cachedHeaderTipTime = t;
        QSignalSpy spy(&model, &ClientModel::numBlocksChanged);
        double previous = -1;
        for (int h : {5000, 5500, 5999, 6000}) {
            CBlockIndex tip = MakeIndex(h, uint32_t(t - (6000 - h) * 60));
            const double p = model.getVerificationProgress(&tip);
            QVERIFY2(h == 6000 ? p == 1.0 : p < 1.0, qPrintable(QString("%1: %2").arg(h).arg(p)));
            QVERIFY(p > previous);
            previous = p;
            uiInterface.BlockTipUpdated(false, &tip);
            Deliver();
            QCOMPARE(spy.last()[2].toDouble(), p);
        }
    }

    void otherNotificationsArriveQueued()
    {
        ClientModel model(nullptr);
        QSignalSpy conns(&model, &ClientModel::numConnectionsChanged);
        QSignalSpy active(&model, &ClientModel::networkActiveChanged);
        QSignalSpy progress(&model, &ClientModel::showProgress);
        QSignalSpy alerts(&model, &ClientModel::alertsChanged);
        uiInterface.NotifyNumConnectionsChanged(7);
        uiInterface.NotifyNetworkActiveChanged(false);
        uiInterface.ShowProgress("Rescanning...", 42);
        uiInterface.NotifyAlertChanged();
        QCOMPARE(conns.count(), 0); // queued, not direct
        Deliver();
        QCOMPARE(conns.value(0).value(0).toInt(), 7);
        QCOMPARE(active.value(0).value(0).toBool(), false);
        QCOMPARE(progress.value(0).value(0).toString(), QString("Rescanning..."));
        QCOMPARE(progress.value(0).value(1).toInt(), 42);
        QCOMPARE(alerts.count(), 1);
        QSignalSpy bytes(&model, &ClientModel::bytesChanged);
        QVERIFY(bytes.wait(2000)); // the 250 ms poll
    }

    void destroyedModelIsUnsubscribed()
    {
        auto* model = new ClientModel(nullptr);
        delete model;
        CBlockIndex a = MakeIndex(1, 1);
        uiInterface.BlockTipUpdated(false, &a); // would post to a dead object
        uiInterface.NotifyNumConnectionsChanged(1);
        Deliver();
    }

    void withoutConnectionManagerOrChain()
    {
        QVERIFY(!g_connman);
        ClientModel model(nullptr);
        for (unsigned int flags : {0u, 1u, 2u, 3u, 7u}) QCOMPARE(model.getNumConnections(flags), 0);
        QCOMPARE(model.getTotalBytesRecv(), quint64(0));
        QVERIFY(!model.getNetworkActive());
        model.setNetworkActive(true); // nothing to switch
        QCOMPARE(model.getNumBlocks(), -1);
        QCOMPARE(model.getLastBlockDate(), QDateTime::fromSecsSinceEpoch(Params().GenesisBlock().GetBlockTime()));
        QCOMPARE(model.getVerificationProgress(nullptr), 0.0);
        QCOMPARE(model.getBlockSource(), BLOCK_SOURCE_NONE);
        fReindex = true;
        fImporting = true;
        QCOMPARE(model.getBlockSource(), BLOCK_SOURCE_REINDEX);
        fReindex = false;
        QCOMPARE(model.getBlockSource(), BLOCK_SOURCE_DISK);
        fImporting = false;
        QCOMPARE(model.getPeerTableModel()->rowCount(), 0);
        QVERIFY(!model.getBanTableModel()->shouldShow());
        const QString started = model.formatClientStartupTime();
        QCOMPARE(ClientModel(nullptr).formatClientStartupTime(), started);
        QVERIFY(model.isReleaseVersion());
        QVERIFY(!model.formatFullVersion().isEmpty());
    }

    void connectionCountsWithManager()
    {
        g_connman.reset(new CConnman(1, 2));
        ClientModel model(nullptr);
        for (unsigned int flags : {0u, 3u, 7u}) QCOMPARE(model.getNumConnections(flags), 0);
        QVERIFY(model.getNetworkActive());
        QSignalSpy active(&model, &ClientModel::networkActiveChanged);
        model.setNetworkActive(false);
        Deliver();
        QVERIFY(!model.getNetworkActive());
        QCOMPARE(active.value(0).value(0).toBool(), false);
        g_connman.reset();
    }

    void banTableFollowsTheBanList()
    {
        g_connman.reset(new CConnman(1, 2));
        ClientModel model(nullptr);
        BanTableModel* bans = model.getBanTableModel();
        QVERIFY(!bans->shouldShow());
        // The manager started without a UI hub here, so the change
        // notification the running node raises is raised by hand.
        const char* nets[] = {"9.0.0.0/8", "10.0.0.0/8", "192.168.1.1", "2001:db8::/32"};
        int64_t until = 4102444800; // 2100-01-01 00:00:00 UTC
        for (const char* net : nets) {
            CSubNet subnet;
            QVERIFY(LookupSubNet(net, subnet));
            g_connman->Ban(subnet, BanReasonManuallyAdded, until--, true);
        }
        uiInterface.BannedListChanged();
        Deliver();
        QVERIFY(bans->shouldShow());
        QCOMPARE(bans->rowCount(), 4);
        const auto column = [&](int col) {
            QStringList out;
            for (int r = 0; r < bans->rowCount(); ++r) out << bans->data(bans->index(r, col)).toString();
            return out;
        };
        // The list's own order is by address value; the text sort is byte-wise.
        QCOMPARE(column(0), (QStringList{"9.0.0.0/8", "10.0.0.0/8", "192.168.1.1/32", "2001:db8::/32"}));
        bans->sort(0, Qt::AscendingOrder);
        QCOMPARE(column(0), (QStringList{"10.0.0.0/8", "192.168.1.1/32", "2001:db8::/32", "9.0.0.0/8"}));
        bans->sort(1, Qt::DescendingOrder);
        QCOMPARE(column(0).first(), QString("9.0.0.0/8"));
        QCOMPARE(column(1).first(),
                 QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(0).addSecs(4102444800), QLocale::LongFormat));
        QVERIFY(column(1).first().contains("2100"));
        QCOMPARE(bans->data(bans->index(0, 0), Qt::EditRole), QVariant());
        QVERIFY(!bans->index(4, 0).isValid());
        QCOMPARE(bans->headerData(1, Qt::Horizontal).toString(), QString("Banned Until"));

        g_connman->ClearBanned();
        uiInterface.BannedListChanged();
        Deliver();
        QVERIFY(!bans->shouldShow());
        g_connman.reset();
    }
};

VESTRALON_QTEST_MAIN(ClientModelTests)
#include "clientmodel_tests.moc"
