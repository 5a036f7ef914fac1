// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The vestralon-qt program itself, started as a user would, on the
// regression-test network without peers: exit codes and what is (not)
// created for help and version, each start-up error box (missing or
// file-named data directory, unparsable, folder-named or garbage
// configuration, both test networks, a locked data directory), the chooser
// on a fresh home, a normal start stopped by RPC "stop" and by SIGTERM, the
// splash screen (title, size, and closing it during a slow start), and a
// stop on a full disk.
//
// Success paths run on the offscreen platform. Boxes and windows are driven
// on a private Xvfb server: xdotool finds windows by title and presses keys;
// src/qt/test/py/x11_close.py sends the window manager's close request. The
// cases that need X are skipped when Xvfb or xdotool is missing.

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

using ProgramRun::Result;
using ProgramRun::Rpc;

// RPC on a port the system found free for each run, so that parallel test
// programs never meet on one.
QStringList NodeArgs(const Run& run, int port, const QStringList& extra = {})
{
    return ProgramRun::NodeArgs(run.data(), port) + extra;
}

} // namespace

class ProgramTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        if (HaveX()) {
            g_x = new XServer;
            if (!g_x->start()) {
                delete g_x;
                g_x = nullptr;
            } else {
                // For the Python helper; this program itself stays offscreen.
                qputenv("DISPLAY", g_x->display.toLocal8Bit());
            }
        }
    }
    void cleanupTestCase() { delete g_x; }

    void helpAndVersionCreateNothing_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        for (const char* o : {"-?", "-h", "-help"}) QTest::newRow(o) << o << "Command-line options";
        QTest::newRow("-version") << "-version" << "About Vestralon Core";
    }
    // Help and version show their dialog; OK ends the program.
    void helpAndVersionCreateNothing()
    {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        if (!g_x) QSKIP("no X server for the dialog");
        Run run;
        run.start({option, "-regtest", "-datadir=" + run.data() + "/nowhere"}, true);
        const QString dialog = WaitWindow(expected);
        QVERIFY2(!dialog.isEmpty(), qPrintable(QString::fromLocal8Bit(run.proc.readAllStandardError())));
        PressKey(dialog, "Return");
        QCOMPARE(run.finish(), 0);
        QCOMPARE(run.created(), QStringList());
    }

    void startupErrorBoxes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        for (const char* k : {"datadir missing", "datadir is a file", "line without =", "garbage", "1 MB line",
                              "conf is a folder", "byte-order mark", "-testnet -regtest"})
            QTest::newRow(k) << k << "Vestralon Core";
    }
    void startupErrorBoxes()
    {
        if (!g_x) QSKIP("no Xvfb/xdotool");
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Run run;
        QDir().mkpath(run.data());
        QStringList args{"-regtest", "-datadir=" + run.data()};
        auto writeConf = [&](const QByteArray& bytes) {
            QFile f(run.data() + "/vestralon.conf");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (kind == "datadir missing") args = QStringList{"-regtest", "-datadir=" + run.data() + "/missing"};
        if (kind == "datadir is a file") {
            writeConf("");
            args = QStringList{"-regtest", "-datadir=" + run.data() + "/vestralon.conf"};
        }
        if (kind == "line without =") writeConf("server=1\nthis line has no sign\n");
        if (kind == "garbage") writeConf(QByteArray("\x00\x01\xfe\xff\x80\x7f garbage\n\x02", 16));
        if (kind == "byte-order mark") writeConf("\xEF\xBB\xBFserver=1\n");
        if (kind == "1 MB line") writeConf(QByteArray(1 << 20, 'a') + "\n");
        if (kind == "conf is a folder") {
            QDir().mkpath(run.data() + "/conf.d");
            args << "-conf=" + run.data() + "/conf.d";
        }
        if (kind == "-testnet -regtest") args << "-testnet";
        const QStringList before = run.created();

        run.start(args, true);
        const QString box = WaitWindow(title);
        QVERIFY2(!box.isEmpty(), qPrintable(QString("no error box; running %1; windows: %2; stderr: %3")
                                                 .arg(run.proc.state() == QProcess::Running)
                                                 .arg(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"}))
                                                 .arg(QString::fromLocal8Bit(run.proc.readAllStandardError()))));
        // The box stays inside the screen even for a 1 MB reason.
        const QString geometry = X({"xwininfo", "-id", box});
        QRegularExpression width("Width: (\\d+)");
        QVERIFY(width.match(geometry).captured(1).toInt() <= 1280);
        PressKey(box, "Return");
        QCOMPARE(run.finish(), 1);
        QCOMPARE(run.created(), before);
    }

    void freshHomeShowsTheChooser()
    {
        if (!g_x) QSKIP("no Xvfb/xdotool");
        Run run;
        run.start({"-regtest"}, true);
        const QString chooser = WaitWindow("Welcome");
        QVERIFY2(!chooser.isEmpty(), qPrintable(QString("no chooser; running %1; windows: %2; stderr: %3")
                                                     .arg(run.proc.state() == QProcess::Running)
                                                     .arg(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"}))
                                                     .arg(QString::fromLocal8Bit(run.proc.readAllStandardError()))));
        PressKey(chooser, "Escape");
        QCOMPARE(run.finish(), 0);
        QCOMPARE(run.created(), QStringList());
    }

    void stoppedByRpcAndBySigterm()
    {
        {
            Run run;
            QDir().mkpath(run.data());
            const int port = ProgramRun::FreePort();
            run.start(NodeArgs(run, port), g_x != nullptr);
            QVERIFY(run.waitLog("init message: Done loading"));
            if (g_x) QVERIFY(!WaitWindow("Vestralon Core - Wallet [regtest]").isEmpty());
            const QByteArray reply = Rpc(port, "stop");
            QVERIFY2(reply.contains("stopping"), reply.constData());
            QCOMPARE(run.finish(), 0);
            QVERIFY(run.waitLog("Shutdown: done", 1000));
            // The high-DPI attributes were set before the application object
            // (Qt warns, and ignores them, when they come later).
            QVERIFY(!run.proc.readAllStandardError().contains("must be set before"));
            QFile log(run.log());
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(!log.readAll().contains("must be set before"));
        }
        {
            Run run;
            QDir().mkpath(run.data());
            // An unknown platform style falls back to "other".
            run.start(NodeArgs(run, ProgramRun::FreePort(), {"-uiplatform=nonsense"}), false);
            QVERIFY(run.waitLog("init message: Done loading"));
            QVERIFY(run.waitLog("GUI: Platform customization: \"other\"", 10000));
            ::kill(pid_t(run.proc.processId()), SIGTERM);
            QCOMPARE(run.finish(), 0);
            QVERIFY(run.waitLog("Shutdown: done", 1000));
        }
    }

    void withoutADisplay_data()
    {
        QTest::addColumn<QString>("display"); // "": none named
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out"); // what standard output starts with, or the one line on standard error
        const QString none = "no display: DISPLAY is not set; ";
        const QString gone = "no display: the X server of DISPLAY=:7391 does not answer; ";
        for (const char* display : {"", ":7391"}) {
            const QString d = display;
            QTest::newRow(qPrintable(d + " start")) << d << QString() << 1 << (d.isEmpty() ? none : gone);
            QTest::newRow(qPrintable(d + " -help")) << d << "-help" << 0 << "Vestralon Core version ";
            QTest::newRow(qPrintable(d + " -version")) << d << "-version" << 0 << "Vestralon Core version ";
        }
        QTest::newRow("offscreen -version") << "offscreen" << "-version" << 0 << "Vestralon Core version ";
    }
    // Without a display that answers: one line saying what to set and exit
    // code 1 (no abort inside Qt); help and version on the terminal. Where
    // the windows go to no one (offscreen), version prints too.
    void withoutADisplay()
    {
        QFETCH(QString, display);
        QFETCH(QString, option);
        QFETCH(int, code);
        QFETCH(QString, out);
        Run run;
        QProcessEnvironment env = ProgramRun::Environment(run.home(), "offscreen");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        if (display != "offscreen") env.remove("QT_QPA_PLATFORM");
        if (display.startsWith(':')) env.insert("DISPLAY", display);
        run.proc.setProcessEnvironment(env);
        QStringList args{"-regtest", "-datadir=" + run.data()};
        if (!option.isEmpty()) args.prepend(option);
        QDir().mkpath(run.data());
        run.proc.start(ProgramRun::Binary(), args);
        QCOMPARE(run.finish(), code);
        QCOMPARE(run.proc.exitStatus(), QProcess::NormalExit);
        const QString stdOut = QString::fromLocal8Bit(run.proc.readAllStandardOutput());
        const QString stdErr = QString::fromLocal8Bit(run.proc.readAllStandardError());
        if (code == 0) {
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut + stdErr));
            QCOMPARE(stdOut.contains("Usage:"), option == "-help");
        } else {
            QVERIFY2(stdErr.startsWith(out) && stdErr.count('\n') == 1 && stdErr.endsWith("\n"), qPrintable(stdErr));
            QVERIFY2(stdErr.contains("QT_QPA_PLATFORM=offscreen and -server"), qPrintable(stdErr));
        }
        QCOMPARE(QDir(run.data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void headlessStartupErrorEnds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("busy port") << "busy port";
        QTest::newRow("datadir is a file") << "datadir is a file";
    }
    // A headless node (offscreen) whose start fails: the error goes to the
    // terminal and the program ends with exit code 1 instead of waiting on a
    // box no one sees.
    void headlessStartupErrorEnds()
    {
        QFETCH(QString, kind);
        Run run;
        QDir().mkpath(run.data());
        QTcpServer busy;
        QVERIFY(busy.listen(QHostAddress::LocalHost, 0));
        QString expected = "Vestralon - Error: Unable to start HTTP server. See debug log for details.\n";
        QStringList args = NodeArgs(run, busy.serverPort(), {"-rpcbind=127.0.0.1", "-rpcallowip=127.0.0.1", "-nosplash"});
        if (kind == "datadir is a file") {
            const QString file = run.data() + "/vestralon.conf";
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            args = QStringList{"-regtest", "-datadir=" + file};
            expected = "Vestralon Core: Error: Specified data directory \"" + file + "\" is a file, not a folder.\n";
        }
        run.start(args, false);
        QCOMPARE(run.finish(), 1);
        const QString stdErr = QString::fromLocal8Bit(run.proc.readAllStandardError());
        QVERIFY2(stdErr.contains(expected), qPrintable(stdErr));
    }

    void lockedDataDirectory()
    {
        if (!g_x) QSKIP("no Xvfb/xdotool");
        Run first;
        QDir().mkpath(first.data());
        const int port = ProgramRun::FreePort();
        first.start(NodeArgs(first, port), false);
        QVERIFY(first.waitLog("init message: Done loading"));

        Run second;
        second.start(NodeArgs(first, port, {"-nosplash"}), true);
        const QString box = WaitWindow("Vestralon - Error");
        QVERIFY2(!box.isEmpty(), "no lock box");
        PressKey(box, "Return");
        QCOMPARE(second.finish(), 1);

        // The second instance never wrote into the first one's log.
        QFile log(first.log());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll().count("Vestralon version"), 1);
        QVERIFY(Rpc(port, "stop").contains("stopping"));
        QCOMPARE(first.finish(), 0);
    }

    void splashTitleSizeAndClose()
    {
        if (!g_x) QSKIP("no Xvfb/xdotool");
        Run chain;
        QDir().mkpath(chain.data());
        const int port = ProgramRun::FreePort();
        chain.start(NodeArgs(chain, port), false);
        QVERIFY(chain.waitLog("init message: Done loading"));
        // In steps, each answered well within the RPC wait also in the
        // sanitizer tree on a busy machine.
        for (int i = 0; i < 6; i++) QVERIFY(Rpc(port, "generate", "[250]").contains("result"));
        QVERIFY(Rpc(port, "stop").contains("stopping"));
        QCOMPARE(chain.finish(), 0);

        // Verifying every block at the deepest level keeps the start busy
        // for a while: the close request arrives during initialisation.
        Run& run = chain;
        run.start(NodeArgs(chain, ProgramRun::FreePort(), {"-checkblocks=0", "-checklevel=4"}), true);
        const QString splash = WaitWindow("Vestralon Core [regtest]");
        QVERIFY2(!splash.isEmpty(), "no splash");
        const QString info = X({"xwininfo", "-id", splash});
        QVERIFY2(info.contains("Width: 480") && info.contains("Height: 320"), qPrintable(info));
        // At once: the deep verification keeps the start busy for seconds.
        bool ok = false;
        GuiTest::RunPython("x11_close.py", {splash}, {}, &ok);
        QVERIFY(ok);
        QCOMPARE(run.finish(), 1);
        QFile log(run.log());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        QVERIFY(text.endsWith("Shutdown: done\n"));
        // The main window never appeared.
        QCOMPARE(text.count("Platform customization"), 1); // the first run only
    }

    // The data directory on a small tmpfs (mounted here: needs root) that
    // fills up: a new address names the full disk and the wallet file, the
    // final flush fails, and once its error box is answered the program
    // ends with exit code 1; with space freed the next start has every
    // block, also those mined on the full disk.
    void fullDiskFailsTheStop()
    {
        if (!g_x) QSKIP("no Xvfb/xdotool");
        Run run;
        QDir().mkpath(run.data());
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=96m", "tmpfs", run.data()}) != 0)
            QSKIP("cannot mount a tmpfs here (needs root)");
        // Destroyed before the run's folder; a run that failed half-way is
        // ended first, so that nothing keeps the volume busy.
        struct Unmount {
            Run& run;
            ~Unmount()
            {
                if (run.proc.state() != QProcess::NotRunning) {
                    run.proc.kill();
                    run.proc.waitForFinished();
                }
                QProcess::execute("umount", {run.data()});
            }
        } unmount{run};
        const QStringList args = {"-keypool=5", "-flushwallet=0", "-nosplash"};
        const int port = ProgramRun::FreePort();
        run.start(NodeArgs(run, port, args), true);
        QVERIFY(run.waitLog("init message: Done loading"));
        QVERIFY(!WaitWindow("Vestralon Core - Wallet [regtest]").isEmpty());
        QVERIFY(Rpc(port, "generate", "[101]").contains("result"));
        const QString address = Result(port, "getnewaddress").toString();
        QVERIFY(!address.isEmpty());

        // Every byte of the volume taken, down to the last half kilobyte.
        const QByteArray filler = (run.data() + "/filler").toLocal8Bit();
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        QVERIFY(fd >= 0);
        const std::vector<char> zeros(1 << 20, 0);
        for (size_t piece = zeros.size(); piece >= 512;) {
            if (::write(fd, zeros.data(), piece) != static_cast<ssize_t>(piece)) piece /= 2;
        }
        ::close(fd);

        // Blocks go on into the room their file reserved ahead.
        QVERIFY(Result(port, "generatetoaddress", "[3,\"" + address.toUtf8() + "\"]").isArray());
        QByteArray reply;
        for (int i = 0; i < 10 && !reply.contains("\"error\":{"); i++) reply = Rpc(port, "getnewaddress");
        const QByteArray named = "the disk is full: " + run.data().toUtf8() + "/regtest/wallet.dat could not be written";
        QVERIFY2(reply.contains(named), reply.constData());

        // The chain state's flush and the wallet's each show their box.
        QVERIFY(Rpc(port, "stop").contains("stopping"));
        int nBoxes = 0;
        for (int i = 0; i < 4; i++) {
            const QString box = WaitWindow("Vestralon - Error", nBoxes ? 5000 : 20000);
            if (box.isEmpty()) break;
            PressKey(box, "Return");
            nBoxes++;
            // Gone before the next one is looked for.
            QElapsedTimer closing;
            closing.start();
            while (X({"xdotool", "search", "--onlyvisible", "--name", "^Vestralon - Error$"}).split('\n').contains(box) &&
                   closing.elapsed() < 5000) {
                QTest::qWait(100);
            }
        }
        QCOMPARE(nBoxes, 2);
        QCOMPARE(run.finish(), 1);

        QVERIFY(QFile::remove(QString::fromLocal8Bit(filler)));
        run.start(NodeArgs(run, port, args), false);
        QVERIFY(run.waitLog("init message: Done loading"));
        QElapsedTimer t;
        t.start();
        while (Result(port, "getblockcount").toInt() < 104 && t.elapsed() < 30000) QTest::qWait(100);
        QCOMPARE(Result(port, "getblockcount").toInt(), 104);
        QVERIFY(Rpc(port, "stop").contains("stopping"));
        QCOMPARE(run.finish(), 0);
    }
};

#include "program_tests.moc"

VESTRALON_QTEST_MAIN(ProgramTests)
