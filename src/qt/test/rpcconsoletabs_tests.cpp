// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The debug window's information, traffic and peers tabs: the Berkeley DB
// text against the library's own tool (db5.3_stat -V), the byte and memory
// size formats, the graph range, the connections line; on synthetic peers
// with a real connection manager: banning two peers for a day, banning a
// peer that left meanwhile, unbanning, and the selection kept across a
// re-sort.

#include <qt/bantablemodel.h>
#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/peertablemodel.h>
#include <qt/platformstyle.h>
#include <qt/rpcconsole.h>
#include <qt/test/util/guitest.h>

#include <net/net.h>
#include <net/netbase.h>

#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QTableView>

#include <memory>

namespace {

std::vector<CNodeStats> g_peers;

CNodeStats Peer(NodeId id, const char* ip, double minPing)
{
    CNodeStats s{};
    s.nodeid = id;
    s.addrName = std::string(ip) + ":18444";
    s.addr = CAddress(LookupNumeric(ip, 18444), NODE_NONE);
    s.dMinPing = minPing;
    s.cleanSubVer = "/peer/";
    return s;
}

QString Text(QWidget& w, const char* name) { return w.findChild<QLabel*>(name)->text(); }

} // namespace

class RPCConsoleTabsTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<const PlatformStyle> style{PlatformStyle::instantiate("other")};

private Q_SLOTS:
    void informationTab()
    {
        RPCConsole console(style.get());
        QProcess tool;
        tool.start("db5.3_stat", {"-V"});
        QVERIFY(tool.waitForFinished());
        QCOMPARE(Text(console, "berkeleyDBVersion"), QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed());

        ClientModel model(nullptr);
        console.setClientModel(&model);
        QCOMPARE(Text(console, "networkName"), QString("regtest"));
        QCOMPARE(Text(console, "dataDir"), model.dataDir());
        QCOMPARE(Text(console, "mempoolSize"), QString("N/A"));
        QVERIFY(Text(console, "numberOfConnections").startsWith("0 (In: 0 / Out: 0)"));

        const struct {
            size_t bytes;
            const char* text;
        } mem[] = {{0, "0.00 KB"}, {999999, "1000.00 KB"}, {1000000, "1.00 MB"}, {123456789, "123.46 MB"}};
        for (const auto& m : mem) {
            console.setMempoolSize(5, m.bytes);
            QCOMPARE(Text(console, "mempoolSize"), QString(m.text));
        }
        QCOMPARE(Text(console, "mempoolNumberTxs"), QString("5"));

        console.setNumBlocks(7, QDateTime::fromSecsSinceEpoch(0), 1.0, false);
        console.setNumBlocks(9, QDateTime::fromSecsSinceEpoch(100), 1.0, true); // headers: ignored
        QCOMPARE(Text(console, "numberOfBlocks"), QString("7"));

        auto* slider = console.findChild<QSlider*>("sldGraphRange");
        slider->setValue(slider->minimum());
        QCOMPARE(Text(console, "lblGraphRange"), GUIUtil::formatDurationStr(5 * 60));
        slider->setValue(slider->maximum());
        QCOMPARE(Text(console, "lblGraphRange"), GUIUtil::formatDurationStr(24 * 60 * 60));
        console.setClientModel(nullptr);
    }

    void byteFormats()
    {
        const struct {
            quint64 bytes;
            const char* text;
        } rows[] = {
            {0, "0 B"}, {1023, "1023 B"}, {1024, "1 KB"}, {1048575, "1023 KB"}, {1048576, "1 MB"},
            {1073741823, "1023 MB"}, {1073741824, "1 GB"}, {5ULL << 40, "5120 GB"},
        };
        for (const auto& r : rows) QCOMPARE(RPCConsole::FormatBytes(r.bytes), QString(r.text));
    }

    void peersBanUnbanAndSelection()
    {
        g_connman.reset(new CConnman(1, 2));
        g_peers = {Peer(1, "10.1.0.1", 0.3), Peer(2, "10.1.0.2", 0.2), Peer(3, "10.1.0.3", 0.1)};
        {
            ClientModel model(nullptr);
            PeerTableModel& peers = *model.getPeerTableModel();
            peers.setStatsSource([](std::vector<CNodeStats>& out) { out = g_peers; });
            RPCConsole console(style.get());
            console.setClientModel(&model);
            console.setTabFocus(RPCConsole::TAB_PEERS);
            peers.refresh();
            auto* view = console.findChild<QTableView*>("peerWidget");
            auto* bans = console.findChild<QTableView*>("banlistWidget");
            QVERIFY(bans->isHidden());

            // The selection follows its peer through a re-sort.
            view->selectRow(peers.getRowByNodeId(2));
            QVERIFY(console.findChild<QWidget*>("detailWidget")->isVisibleTo(&console));
            QVERIFY(Text(console, "peerHeading").contains("(node id: 2)"));
            QCOMPARE(Text(console, "peerLastSend"), QString("never"));
            view->sortByColumn(PeerTableModel::Ping, Qt::AscendingOrder);
            std::swap(g_peers[0], g_peers[2]);
            peers.refresh();
            const QModelIndexList sel = view->selectionModel()->selectedRows(PeerTableModel::NetNodeId);
            QCOMPARE(sel.size(), 1);
            QCOMPARE(sel.first().data().toLongLong(), qint64(2));

            // Two peers banned for a day; both listed, the list shown.
            view->selectRow(peers.getRowByNodeId(1));
            view->selectionModel()->select(view->model()->index(peers.getRowByNodeId(3), 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            const int64_t before = GetTime();
            console.banSelectedNode(86400);
            banmap_t banned;
            g_connman->GetBanned(banned);
            QCOMPARE(int(banned.size()), 2);
            for (const auto& entry : banned) {
                QVERIFY(entry.second.nBanUntil >= before + 86400 && entry.second.nBanUntil <= GetTime() + 86400);
                QCOMPARE(int(entry.second.banReason), int(BanReasonManuallyAdded));
            }
            QCOMPARE(model.getBanTableModel()->rowCount(), 2);
            QVERIFY(!bans->isHidden());
            QVERIFY(view->selectionModel()->selectedRows().isEmpty());

            // A selected peer that disconnects: the next refresh clears the
            // selection and hides the details, and a ban then bans nothing.
            view->selectRow(peers.getRowByNodeId(2));
            g_peers.erase(std::remove_if(g_peers.begin(), g_peers.end(), [](const CNodeStats& p) { return p.nodeid == 2; }),
                          g_peers.end());
            peers.refresh();
            QVERIFY(view->selectionModel()->selectedRows().isEmpty());
            QVERIFY(!console.findChild<QWidget*>("detailWidget")->isVisibleTo(&console));
            console.banSelectedNode(3600);
            g_connman->GetBanned(banned);
            QCOMPARE(int(banned.size()), 2);

            // Unban through the ban table.
            bans->selectRow(0);
            console.unbanSelectedNode();
            g_connman->GetBanned(banned);
            QCOMPARE(model.getBanTableModel()->rowCount(), int(banned.size()));
            while (model.getBanTableModel()->rowCount() > 0) {
                bans->selectRow(0);
                console.unbanSelectedNode();
            }
            g_connman->GetBanned(banned);
            QVERIFY(banned.empty());
            QVERIFY(bans->isHidden());
            console.setClientModel(nullptr);
        }
        g_connman.reset();
    }

    // The first window shows every peer column beside the details, the
    // tables take the tab's spare width, and "Banned Until" is as wide as
    // its longest text, also where the view is too narrow for it (the rest
    // is scrolled to, not cut).
    void peersTabLayout()
    {
        g_connman.reset(new CConnman(1, 2));
        g_peers = {Peer(1, "10.1.0.1", 0.3)};
        {
            ClientModel model(nullptr);
            model.getPeerTableModel()->setStatsSource([](std::vector<CNodeStats>& out) { out = g_peers; });
            // Long words in the date: Wednesday, 29 September 2100, 23:59:59.
            for (const char* net : {"10.9.0.0/16", "2001:db8:aaaa:bbbb::/64"}) {
                CSubNet subnet;
                QVERIFY(LookupSubNet(net, subnet));
                g_connman->Ban(subnet, BanReasonManuallyAdded, 4125945599, true);
            }
            QSettings().remove("nRPCConsoleWindowSize");
            RPCConsole console(style.get());
            console.setClientModel(&model);
            console.setTabFocus(RPCConsole::TAB_PEERS);
            model.getBanTableModel()->refresh();
            auto* view = console.findChild<QTableView*>("peerWidget");
            console.show();
            QVERIFY(QTest::qWaitForWindowExposed(&console));
            QCoreApplication::processEvents();
            const int last = PeerTableModel::Ping;
            QVERIFY2(view->columnViewportPosition(last) + 80 <= view->viewport()->width(),
                     qPrintable(QString("%1 + 80 > %2").arg(view->columnViewportPosition(last)).arg(view->viewport()->width())));
            auto* bans = console.findChild<QTableView*>("banlistWidget");
            auto* heading = console.findChild<QLabel*>("peerHeading");
            model.getPeerTableModel()->refresh();
            view->selectRow(0); // the details shown beside the tables
            QVERIFY(console.findChild<QWidget*>("detailWidget")->isVisibleTo(&console));
            // The form's own size too, where the date cannot be in sight.
            for (const QSize size : {QSize(740, 430), QSize(1200, 500)}) {
                console.resize(size);
                QTRY_COMPARE(console.size(), size);
                QCoreApplication::processEvents();
                int widest = 0;
                for (int r = 0; r < bans->model()->rowCount(); ++r)
                    widest = std::max(widest, GUIUtil::itemTextWidth(bans, bans->model()->index(r, 1).data().toString()));
                QVERIFY2(bans->columnWidth(1) >= widest,
                         qPrintable(QString("%1 < %2 at width %3").arg(bans->columnWidth(1)).arg(widest).arg(size.width())));
            }
            // Wide enough: every column in sight, and the details keep
            // only their own width.
            QVERIFY(bans->columnViewportPosition(1) + bans->columnWidth(1) <= bans->viewport()->width());
            QVERIFY2(view->width() > 2 * heading->width(),
                     qPrintable(QString("%1 beside %2").arg(view->width()).arg(heading->width())));
            console.setClientModel(nullptr);
        }
        g_connman.reset();
    }
};

VESTRALON_QTEST_MAIN(RPCConsoleTabsTests)
#include "rpcconsoletabs_tests.moc"
