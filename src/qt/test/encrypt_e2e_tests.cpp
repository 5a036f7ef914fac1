// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The vestralon-qt program on the regression-test network, on a private
// Xvfb server, its wallet encrypted as a user would: Settings, Encrypt
// Wallet..., the new passphrase typed twice, Yes to the question, OK to the
// notice. The program then closes by itself with exit code 0; Berkeley DB's
// own dumper finds the master key and encrypted keys in wallet.dat and no
// key in the clear, and neither the file nor debug.log holds the
// passphrase. Screenshots of the main window and the passphrase dialog are
// left in the build folder (encrypt_e2e_main.png, encrypt_e2e.png) for a
// person to look at.

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

class EncryptE2ETests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        StartXServer();
    }
    void cleanupTestCase() { delete g_x; }

    void encryptFromTheMenuEndsTheProgram()
    {
        if (!g_x) QSKIP("Xvfb or xdotool missing: the window cannot be driven");
        const QString pass = "quiet meadow lantern";
        const int rpc = ProgramRun::FreePort();
        QVERIFY(rpc);
        Run run;
        QDir().mkpath(run.data());
        run.start(ProgramRun::NodeArgs(run.data(), rpc), true);
        QVERIFY(run.waitLog("init message: Done loading", 60000));

        const QString main = WaitWindow("Vestralon Core - Wallet [regtest]");
        QVERIFY(!main.isEmpty());
        X({"import", "-window", main, QCoreApplication::applicationDirPath() + "/encrypt_e2e_main.png"}, 20000);
        PressKey(main, "alt+s");
        QTest::qWait(500);
        X({"xdotool", "key", "e"});

        const QString dialog = WaitWindow("Encrypt wallet");
        QVERIFY2(!dialog.isEmpty(), qPrintable(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"})));
        X({"xdotool", "windowfocus", "--sync", dialog});
        X({"xdotool", "type", "--delay", "10", pass}, 20000);
        X({"xdotool", "key", "Tab"});
        X({"xdotool", "type", "--delay", "10", pass}, 20000);
        X({"import", "-window", dialog, QCoreApplication::applicationDirPath() + "/encrypt_e2e.png"}, 20000);
        X({"xdotool", "key", "Return"});

        const QString question = WaitWindow("Confirm wallet encryption");
        QVERIFY(!question.isEmpty());
        PressKey(question, "alt+y");
        const QString notice = WaitWindow("Wallet encrypted", 60000);
        QVERIFY(!notice.isEmpty());
        PressKey(notice, "Return");
        QCOMPARE(run.finish(60000), 0);

        QProcess dump;
        dump.start("db5.3_dump", {"-p", run.data() + "/regtest/wallet.dat"});
        QVERIFY(dump.waitForFinished(20000));
        QCOMPARE(dump.exitCode(), 0);
        const QByteArray records = dump.readAllStandardOutput();
        QCOMPARE(records.count("\\04mkey\\01\\00\\00\\00"), 1);
        QVERIFY(records.contains("\\04ckey"));
        QVERIFY(!QRegularExpression("^ \\\\03key", QRegularExpression::MultilineOption).match(records).hasMatch());
        QVERIFY(!records.contains(pass.toUtf8()));

        QFile log(run.log());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.contains("Encrypting Wallet with an nDeriveIterations of"));
        QVERIFY(!text.contains(pass.toUtf8()));
    }
};

VESTRALON_QTEST_MAIN(EncryptE2ETests)
#include "encrypt_e2e_tests.moc"
