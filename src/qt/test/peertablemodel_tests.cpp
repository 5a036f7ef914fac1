// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The peer table on synthetic snapshots: each column's order in both
// directions (stable on equal keys), an unknown column, the id lookup after
// a peer leaves, the cells and flags, and the sync statistics read only when
// cs_main is free.

#include <qt/clientmodel.h>
#include <qt/guiutil.h>
#include <qt/peertablemodel.h>
#include <qt/test/util/guitest.h>

#include <node/validation.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Feeds hand-made peer snapshots to a peer table model and checks the rows it presents. Peer
// builds the entries of g_peers, which init refills before each test; every test installs a stats
// source that copies g_peers, then calls refresh to bring that copy into the model. A change to
// g_peers therefore shows only after another refresh.
CNodeStats Peer(NodeId id, const char* addr, const char* agent, double minPing)
{
    CNodeStats s{};
    s.nodeid = id;
    s.addrName = addr;
    s.cleanSubVer = agent;
    s.dMinPing = minPing;
    return s;
}

// About 9.2e12 seconds, larger than the other pings used here, so such a peer sorts last in
// ascending ping order.
const double NEVER = static_cast<double>(std::numeric_limits<int64_t>::max()) / 1e6; // never pinged

// Global, so the captureless lambdas given to setStatsSource can read it.
std::vector<CNodeStats> g_peers;

// Reads ids through the model's cells, so the result is the row order a view would see.
QList<qint64> Ids(PeerTableModel& m)
{
    QList<qint64> ids;
    for (int r = 0; r < m.rowCount(); ++r) ids << m.data(m.index(r, PeerTableModel::NetNodeId)).toLongLong();
    return ids;
}

} // namespace

class PeerTableModelTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function; sortOrders erases an entry, so the list must
    // be rebuilt. Ids 3 and 7 share an address, and 1 and 2 share an agent, to give the sorts
    // ties.
    void init()
    {
        g_peers = {
            Peer(3, "10.0.0.1:1", "/b/", 0.2),
            Peer(1, "9.0.0.1:1", "/a/", NEVER),
            Peer(7, "10.0.0.1:1", "/c/", 0.05),
            Peer(2, "127.0.0.1:5", "/a/", 0.1),
        };
    }

    void sortOrders()
    {
        ClientModel client(nullptr);
        PeerTableModel& m = *client.getPeerTableModel();
        m.setStatsSource([](std::vector<CNodeStats>& out) { out = g_peers; });
        m.refresh();
        QCOMPARE(Ids(m), (QList<qint64>{3, 1, 7, 2})); // unsorted: snapshot order
        const struct {
            int column;
            Qt::SortOrder order;
            QList<qint64> want;
        } rows[] = {
            {0, Qt::AscendingOrder, {1, 2, 3, 7}},
            {0, Qt::DescendingOrder, {7, 3, 2, 1}},
            // Byte-wise text; equal addresses keep snapshot order both ways.
            {1, Qt::AscendingOrder, {3, 7, 2, 1}},
            {1, Qt::DescendingOrder, {1, 2, 3, 7}},
            {2, Qt::AscendingOrder, {1, 2, 3, 7}},
            {3, Qt::AscendingOrder, {7, 2, 3, 1}},
            {3, Qt::DescendingOrder, {1, 3, 2, 7}},
            {4, Qt::AscendingOrder, {3, 1, 7, 2}},
            {-1, Qt::AscendingOrder, {3, 1, 7, 2}},
        };
        // The cases run in turn on one model, so ties must go back to snapshot order, not the
        // previous case's: after ids descending (7, 3, 2, 1), addresses ascending still put 3
        // before 7.
        for (const auto& row : rows) {
            m.sort(row.column, row.order);
            QCOMPARE(Ids(m), row.want);
            for (int r = 0; r < m.rowCount(); ++r) QCOMPARE(m.getRowByNodeId(row.want[r]), r);
        }

        // A peer leaves: its row and its id go at the next refresh.
        g_peers.erase(g_peers.begin());
        m.refresh();
        QCOMPARE(m.getRowByNodeId(3), -1);
        QCOMPARE(m.rowCount(), 3);
        // The argument is a row, not a node id: with three rows left, 3 is one past the end, and
        // -1 is what a failed id lookup returns.
        QVERIFY(!m.getNodeStats(3) && !m.getNodeStats(-1));
        QCOMPARE(m.getNodeStats(0)->peerStats.nodeid, NodeId(1));
    }

    void cellsAndFlags()
    {
        ClientModel client(nullptr);
        PeerTableModel& m = *client.getPeerTableModel();
        m.setStatsSource([](std::vector<CNodeStats>& out) { out = g_peers; });
        m.refresh();
        QCOMPARE(m.columnCount(), 4);
        QCOMPARE(m.data(m.index(0, 1)).toString(), QString("10.0.0.1:1"));
        QCOMPARE(m.data(m.index(0, 2)).toString(), QString("/b/"));
        QCOMPARE(m.data(m.index(0, 3)).toString(), GUIUtil::formatPingTime(0.2));
        // 130 is 128 + 2, Qt::AlignVCenter with Qt::AlignRight.
        QCOMPARE(m.data(m.index(0, 3), Qt::TextAlignmentRole).toInt(), 130);
        for (int col = 0; col < 3; ++col) QCOMPARE(m.data(m.index(0, col), Qt::TextAlignmentRole), QVariant());
        QCOMPARE(m.data(m.index(0, 4)), QVariant());
        QVERIFY(!m.index(4, 0).isValid());
        QCOMPARE(m.flags(m.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(m.flags(QModelIndex()), Qt::NoItemFlags);
        QStringList headers;
        // Section 4 is one past the last column; its empty header accounts for the final "" in the
        // expected list.
        for (int s = 0; s < 5; ++s) headers << m.headerData(s, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"NodeId", "Node/Service", "User Agent", "Ping", ""}));
        QCOMPARE(m.headerData(0, Qt::Vertical), QVariant());
    }

    void syncStatsOnlyWhenMainIsFree()
    {
        {
            LOCK(cs_main);
            // Only peer 2 gets a node state, so peer 1 shows that a free cs_main alone does not
            // make the statistics available.
            mapNodeState.emplace(2, CNodeState(CService(), "127.0.0.1:5"));
        }
        ClientModel client(nullptr);
        PeerTableModel& m = *client.getPeerTableModel();
        m.setStatsSource([](std::vector<CNodeStats>& out) { out = g_peers; });
        m.refresh();
        const int row = m.getRowByNodeId(2);
        QVERIFY(m.getNodeStats(row)->syncStatsAvailable);
        QVERIFY(!m.getNodeStats(m.getRowByNodeId(1))->syncStatsAvailable); // no state

        // Another thread holds cs_main: the refresh does not wait.
        std::mutex mu;
        std::condition_variable cv;
        bool held = false, release = false;
        std::thread holder([&] {
            LOCK(cs_main);
            std::unique_lock<std::mutex> lock(mu);
            held = true;
            cv.notify_all();
            // Waiting gives up mu but keeps cs_main, so the test thread can go on while the lock
            // stays taken.
            cv.wait(lock, [&] { return release; });
        });
        {
            std::unique_lock<std::mutex> lock(mu);
            cv.wait(lock, [&] { return held; });
        }
        // A refresh that waited for cs_main would hang here, since release is set only afterwards.
        m.refresh();
        {
            std::lock_guard<std::mutex> lock(mu);
            release = true;
        }
        cv.notify_all();
        holder.join();
        // Checked after the join, because a failing QVERIFY returns at once and destroying a
        // joinable std::thread ends the program. Peer 2 had statistics before and must have lost
        // them.
        for (int r = 0; r < m.rowCount(); ++r) {
            QVERIFY(!m.getNodeStats(r)->syncStatsAvailable);
            QCOMPARE(m.getNodeStats(r)->syncStats.nSyncHeight, -1);
            QCOMPARE(m.getNodeStats(r)->syncStats.nCommonHeight, -1);
        }
        LOCK(cs_main);
        mapNodeState.erase(2);
    }
};

VESTRALON_QTEST_MAIN(PeerTableModelTests)
#include "peertablemodel_tests.moc"
