// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The single-instance hand-over between program starts, under Xvfb: a
// running instance A on the regression-test network; a second start B with a
// "vestralon:?r=" URI exits with 0 within 3 s and A fetches the request from
// the Python merchant (py/payserver_merchant.py, HTTPS under a test CA given
// with -rootcertificates); a raw client writing the length-prefixed UTF-16
// item reaches A; a start without URIs (which ends on the data-directory
// lock) leaves A's socket in place, so a later hand-over still works; a
// malformed link handed over brings A's warning as a box (no tray there).

#include <qt/test/util/guitest.h>
#include <qt/test/util/merchant.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

class PayServerE2ETests : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QProcess merchant;
    int httpsPort = 0;

    // How many GETs of `pathAndQuery` the merchant has seen.
    int Gets(const QString& pathAndQuery)
    {
        QFile f(tmp.path() + "/merchant/requests.jsonl");
        if (!f.open(QIODevice::ReadOnly)) return 0;
        int n = 0;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("method").toString() == "GET" && o.value("path").toString() == pathAndQuery) n++;
        }
        return n;
    }
    bool WaitGet(const QString& pathAndQuery, int ms = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (Gets(pathAndQuery) > 0) return true;
            QTest::qWait(100);
        }
        return false;
    }
    QString RUri(const QString& pathAndQuery) const
    {
        const QString url = QString("https://127.0.0.1:%1%2").arg(httpsPort).arg(pathAndQuery);
        return "vestralon:?r=" + QString(QUrl::toPercentEncoding(url));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        StartXServer();
        httpsPort = StartMerchant(merchant, tmp.path() + "/merchant", QString(40, '1')).https;
        QVERIFY(httpsPort);
    }
    void cleanupTestCase()
    {
        StopMerchant(merchant);
        delete g_x;
        g_x = nullptr;
    }

    void handOver()
    {
        if (!g_x) QSKIP("no Xvfb/xdotool");
        const int rpcPort = ProgramRun::FreePort();
        Run a;
        QDir().mkpath(a.data());
        a.start(ProgramRun::NodeArgs(a.data(), rpcPort) +
                    QStringList{"-nosplash", "-debug=qt", "-rootcertificates=" + tmp.path() + "/merchant/ca.pem"},
                true);
        QVERIFY(a.waitLog("init message: Done loading"));
        // uiReady has run once the network manager exists.
        if (!a.waitLog("PaymentServer::initNetManager: ", 10000)) {
            ProgramRun::Rpc(rpcPort, "stop");
            a.finish();
            QSKIP("the program is built without the payment server");
        }
        const QStringList secondArgs{"-regtest", "-datadir=" + a.data(), "-nosplash"};
        const QProcessEnvironment env = ProgramRun::Environment(a.home(), "xcb", g_x->display);

        // B with a URI: handed over, B ends at once, A fetches.
        {
            QProcess b;
            b.setProcessEnvironment(env);
            QElapsedTimer t;
            t.start();
            b.start(ProgramRun::Binary(), secondArgs + QStringList{RUri("/good?from=b")});
            // At once after the hand-over; the margin is for a loaded
            // machine (without a hand-over B would run on).
            QVERIFY2(b.waitForFinished(15000), qPrintable(QString::number(t.elapsed())));
            QCOMPARE(b.exitStatus(), QProcess::NormalExit);
            QCOMPARE(b.exitCode(), 0);
        }
        QVERIFY(WaitGet("/good?from=b"));

        // A raw client writing the item as Python packs it.
        const QStringList sockets = QDir(a.home() + "/runtime").entryList({"VestralonQt*"}, QDir::System);
        QCOMPARE(sockets.size(), 1);
        bool ok = false;
        const QByteArray item = QByteArray::fromHex(
            GuiTest::RunPython("payserver_local.py", {"item", RUri("/good?from=raw")}, {}, &ok).trimmed());
        QVERIFY(ok);
        {
            QLocalSocket raw;
            raw.connectToServer(a.home() + "/runtime/" + sockets[0]);
            QVERIFY(raw.waitForConnected(1000));
            raw.write(item);
            QVERIFY(raw.waitForBytesWritten(1000));
            QVERIFY(WaitGet("/good?from=raw"));
        }

        // B without URIs: only the lock box (the socket is A's, so no
        // click-to-pay box); it ends with 1 and A's socket stays.
        {
            QProcess b;
            b.setProcessEnvironment(env);
            b.start(ProgramRun::Binary(), secondArgs);
            const QString lockBox = WaitWindow("Vestralon - Error");
            QVERIFY2(!lockBox.isEmpty(), "no lock box");
            PressKey(lockBox, "Return");
            QVERIFY(b.waitForFinished(30000));
            QCOMPARE(b.exitCode(), 1);
        }
        QVERIFY(QFile::exists(a.home() + "/runtime/" + sockets[0]));
        {
            QProcess b;
            b.setProcessEnvironment(env);
            b.start(ProgramRun::Binary(), secondArgs + QStringList{RUri("/good?from=later")});
            QVERIFY(b.waitForFinished(3000));
            QCOMPARE(b.exitCode(), 0);
        }
        QVERIFY(WaitGet("/good?from=later"));

        // A malformed link handed over: A has no tray to show the warning in
        // (Xvfb runs none), so it comes as a box.
        {
            QProcess b;
            b.setProcessEnvironment(env);
            b.start(ProgramRun::Binary(), secondArgs + QStringList{"vestralon:mzBc4XEFSdzCDcTxAgf6EZXgsZWpztRhef?amount=1.2.3"});
            QVERIFY(b.waitForFinished(15000));
            QCOMPARE(b.exitCode(), 0);
            const QString box = WaitWindow("Vestralon - URI handling");
            QVERIFY2(!box.isEmpty(), "the warning of the malformed link never showed");
            PressKey(box, "Return");
        }

        QVERIFY(ProgramRun::Rpc(rpcPort, "stop").contains("stopping"));
        QCOMPARE(a.finish(), 0);
        // A removed its socket on the way out.
        QVERIFY(QDir(a.home() + "/runtime").entryList({"VestralonQt*"}, QDir::System).isEmpty());
    }
};

VESTRALON_QTEST_MAIN(PayServerE2ETests)
#include "payserver_e2e_tests.moc"
