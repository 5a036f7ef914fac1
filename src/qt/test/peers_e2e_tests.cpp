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
// debug window tabs' tests; here the rows are only clicked.
//
// Reset is driven through the options dialog up to the program's own quit.
// The chooser at the next start is not looked for: it reads the settings
// store before the network is known, so on the regression-test network it
// reads the main network's store, not the one whose reset flag was raised.

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <functional>

namespace {

using ProgramRun::FreePort;
using ProgramRun::Result;

// The node options of ProgramRun::NodeArgs with its own peer options
// replacing the peerless ones, in the node-only layout.
QStringList PeerArgs(const Run& run, int rpcPort, const QStringList& peer)
{
    QStringList args{"-disablewallet"};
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
        QVERIFY2(WaitUntil(peerListed, 30000), ProgramRun::Rpc(rpcA, "getpeerinfo").constData());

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
                if (WaitUntil(done, 5000)) return true;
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
        QVERIFY(WaitUntil([&] { return Result(rpcA, "getpeerinfo").toArray().isEmpty(); }, 30000));

        QVERIFY2(menuPick(344, {"Down", "Return"}, noBan), ProgramRun::Rpc(rpcA, "listbanned").constData());
        // And the peer, which kept dialling, is let in again.
        QVERIFY(WaitUntil(peerListed, 30000));

        QVERIFY(ProgramRun::Rpc(rpcB, "stop").contains("stopping"));
        QVERIFY(ProgramRun::Rpc(rpcA, "stop").contains("stopping"));
        QCOMPARE(b.finish(), 0);
        QCOMPARE(a.finish(), 0);
    }

    // Settings > Options, Reset, Yes: the program quits by itself, keeps
    // its data directory, and leaves the settings store of the network it
    // ran on cleared but for the reset flag (and what the shutdown saves).
    void resetFromTheOptionsDialogQuits()
    {
        if (!g_x) QSKIP("Xvfb or xdotool missing: the options dialog cannot be driven");
        const int rpc = FreePort();
        QVERIFY(rpc);
        Run run;
        QDir().mkpath(run.data());
        run.start(ProgramRun::NodeArgs(run.data(), rpc) << "-disablewallet", true);
        QVERIFY(run.waitLog("init message: Done loading"));
        const QString storePath = run.home() + "/.config/Vestralon/Vestralon-Qt-testnet.conf";
        // The start wrote every option's default into the store.
        QVERIFY(WaitUntil([&] { return QSettings(storePath, QSettings::IniFormat).contains("nDatabaseCache"); }, 10000));
        const QString main = WaitWindow("Vestralon Core - Node [regtest]");
        QVERIFY(!main.isEmpty());
        PressKey(main, "alt+s");
        QTest::qWait(500);
        X({"xdotool", "key", "o"});
        const QString options = WaitWindow("Options");
        QVERIFY2(!options.isEmpty(), qPrintable(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"})));
        PressKey(options, "alt+r");
        const QString confirm = WaitWindow("Confirm options reset");
        QVERIFY(!confirm.isEmpty());
        PressKey(confirm, "alt+y");
        QCOMPARE(run.finish(), 0);

        QVERIFY(QDir(run.data() + "/regtest/blocks").exists());
        QSettings store(storePath, QSettings::IniFormat);
        QCOMPARE(store.value("fReset").toBool(), true);
        QVERIFY(!store.contains("nDatabaseCache"));
    }
};

#include "peers_e2e_tests.moc"

VESTRALON_QTEST_MAIN(PeersE2ETests)
