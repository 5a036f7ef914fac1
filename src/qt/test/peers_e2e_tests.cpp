// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Two vestralon-qt programs on the regression-test network, joined over
// loopback only: the listening one runs on a private Xvfb server and is
// driven as a user would (the debug window's shortcut, the peers tab's
// mnemonic, right clicks into its tables and the context menus' keys);
// what the clicks did is read back through RPC (getpeerinfo, listbanned):
// the inbound peer appears, "Ban for 1 day" bans its address for 86400 s
// and cuts it off, Unban empties the list and the peer comes back.
//
// That the selection survives a table refresh is checked in process by the
// peer table model's tests; here the rows are only clicked.

#include "qt/test/util/guitest.h"
#include "qt/test/util/programrun.h"
#include "qt/test/util/xsession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <functional>

namespace {

// A loopback port nobody listens on right now.
int FreePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
    return s.serverPort();
}

// The "result" of an RPC call, or null on an error or no answer.
QJsonValue Result(int port, const QByteArray& method, const QByteArray& params = "[]")
{
    return QJsonDocument::fromJson(ProgramRun::Rpc(port, method, params)).object().value("result");
}

// Polls until `done` holds, up to timeoutMs.
template <typename F>
bool Eventually(F done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (done()) return true;
        QTest::qWait(200);
    }
    return done();
}

// The node options of ProgramRun::NodeArgs with its own peer options
// replacing the peerless ones.
QStringList PeerArgs(const Run& run, int rpcPort, const QStringList& peer)
{
    QStringList args;
    for (const QString& a : ProgramRun::NodeArgs(run.data(), rpcPort)) {
        if (!a.startsWith("-connect=") && !a.startsWith("-listen=")) args << a;
    }
    return args + peer;
}

// A right click at (x, y) inside `window`.
void RightClick(const QString& window, int x, int y)
{
    X({"xdotool", "mousemove", "--window", window, QString::number(x), QString::number(y), "click", "3"});
}

} // namespace

class PeersE2ETests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        if (!HaveX()) return;
        g_x = new XServer;
        if (!g_x->start()) {
            delete g_x;
            g_x = nullptr;
        }
    }
    void cleanupTestCase() { delete g_x; }

    void banForOneDayAndUnbanFromThePeersTab()
    {
        if (!g_x) QSKIP("Xvfb or xdotool missing: the debug window cannot be driven");
        const int p2p = FreePort(), rpcA = FreePort(), rpcB = FreePort();
        QVERIFY(p2p && rpcA && rpcB && p2p != rpcA && p2p != rpcB && rpcA != rpcB);

        Run a, b;
        QDir().mkpath(a.data());
        QDir().mkpath(b.data());
        a.start(PeerArgs(a, rpcA, {"-listen=1", "-bind=127.0.0.1", QString("-port=%1").arg(p2p)}), true);
        QVERIFY(a.waitLog("init message: Done loading"));
        b.start(PeerArgs(b, rpcB, {QString("-connect=127.0.0.1:%1").arg(p2p), "-listen=0"}), false);
        QVERIFY(b.waitLog("init message: Done loading"));

        // The inbound peer, from loopback.
        const auto peerListed = [&] {
            const QJsonArray peers = Result(rpcA, "getpeerinfo").toArray();
            return peers.size() == 1 && peers[0].toObject().value("addr").toString().startsWith("127.0.0.1:") &&
                   peers[0].toObject().value("inbound").toBool();
        };
        QVERIFY2(Eventually(peerListed), ProgramRun::Rpc(rpcA, "getpeerinfo").constData());

        // Without a wallet the debug window is the main window's centre, so
        // its shortcut shows what is already there; Alt+P opens its peers tab.
        const QString main = WaitWindow("Vestralon Core - Node [regtest]");
        QVERIFY2(!main.isEmpty(), qPrintable(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"})));
        PressKey(main, "ctrl+shift+d");
        PressKey(main, "alt+p");

        // A fresh home gives the window its default size: the peers table's
        // first row, then (once a ban exists) the banned list's first row
        // below it. The peers menu: Disconnect, then the bans, one day
        // second; the banned list's menu holds Unban alone. A click that
        // lands before the table's refresh opens no menu, so it is retried.
        QJsonObject ban;
        const auto oneBan = [&] {
            const QJsonArray bans = Result(rpcA, "listbanned").toArray();
            if (bans.size() == 1) ban = bans[0].toObject();
            return bans.size() == 1;
        };
        const auto noBan = [&] { return Result(rpcA, "listbanned").toArray().isEmpty(); };
        const auto menuPick = [&](int y, const QStringList& keys, const std::function<bool()>& done) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                QTest::qWait(1000);
                RightClick(main, 60, y);
                QTest::qWait(500);
                X(QStringList{"xdotool", "key"} + keys);
                if (Eventually(done, 5000)) return true;
            }
            return false;
        };
        QVERIFY2(menuPick(106, {"Down", "Down", "Down", "Return"}, oneBan),
                 ProgramRun::Rpc(rpcA, "listbanned").constData());
        QCOMPARE(ban.value("address").toString(), QString("127.0.0.1/32"));
        const qint64 length = qint64(ban.value("banned_until").toDouble() - ban.value("ban_created").toDouble());
        QVERIFY2(qAbs(length - 86400) <= 2, qPrintable(QString::number(length)));
        QCOMPARE(ban.value("ban_reason").toString(), QString("manually added"));
        // The ban cut the peer off.
        QVERIFY(Eventually([&] { return Result(rpcA, "getpeerinfo").toArray().isEmpty(); }));

        QVERIFY2(menuPick(344, {"Down", "Return"}, noBan), ProgramRun::Rpc(rpcA, "listbanned").constData());
        // And the peer, which kept dialling, is let in again.
        QVERIFY(Eventually(peerListed));

        QVERIFY(ProgramRun::Rpc(rpcB, "stop").contains("stopping"));
        QVERIFY(ProgramRun::Rpc(rpcA, "stop").contains("stopping"));
        QCOMPARE(b.finish(), 0);
        QCOMPARE(a.finish(), 0);
    }
};

#include "peers_e2e_tests.moc"

VESTRALON_QTEST_MAIN(PeersE2ETests)
