// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The vestralon-qt program started where its first day can go wrong: help
// and version without a display, and a data directory it may not write
// into (read-only, or another user's). Beside program_tests, whose runs
// already fill its time limit under the sanitizers.
//
// The boxes are found on a private Xvfb server by their titles (xdotool);
// those cases are skipped when Xvfb or xdotool is missing.

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

class ProgramStartTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        StartXServer();
    }
    void cleanupTestCase() { delete g_x; }

    // Without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) the
    // same texts go to standard output instead, and nothing is created.
    void helpAndVersionWithoutDisplay_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("expected");
        const QStringList help{"Usage:\n  vestralon-qt [command-line options]", "\n  -datadir=<dir>\n",
                               "UI Options:\n", "\n  -resetguisettings\n"};
        for (const char* o : {"-?", "-h", "-help"}) QTest::newRow(o) << o << help;
        QTest::newRow("-version") << "-version"
                                  << QStringList{"Distributed under the MIT software license",
                                                 "<https://opensource.org/licenses/MIT>"};
    }
    void helpAndVersionWithoutDisplay()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, expected);
        Run run;
        QProcessEnvironment env = ProgramRun::Environment(run.home(), "offscreen");
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
        run.proc.setProcessEnvironment(env);
        run.proc.start(ProgramRun::Binary(), {option, "-regtest", "-datadir=" + run.data() + "/nowhere"});
        QVERIFY2(run.proc.waitForStarted(10000), qPrintable(run.proc.errorString()));
        QCOMPARE(run.finish(), 0);
        const QString out = QString::fromLocal8Bit(run.proc.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(run.proc.readAllStandardError());
        QVERIFY2(out.startsWith("Vestralon Core version "), qPrintable(out.left(200) + "\nstderr: " + err));
        for (const QString& e : expected) QVERIFY2(out.contains(e), qPrintable(e));
        QVERIFY2(!err.contains("display"), qPrintable(err));
        QCOMPARE(run.created(), QStringList());
    }

    // A data directory this user may not write into, read-only or another
    // user's: one box, the node's refusal (no box about the click-to-pay
    // handler or the configuration file before it), and nothing created.
    // Root, whom no permission bit stops, runs the program without the
    // capabilities that override them.
    void unusableDataDirectory_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("read-only") << "read-only";
        QTest::newRow("another user's") << "another user's";
    }
    void unusableDataDirectory()
    {
        QFETCH(QString, kind);
        if (!g_x) QSKIP("no Xvfb/xdotool");
        const bool root = ::geteuid() == 0;
        Run run;
        QString data = run.data();
        QDir().mkpath(data);
        if (kind == "read-only") {
            QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        } else if (root) {
            // Root's folder given to "nobody", closed to everyone else.
            if (QProcess::execute("chown", {"nobody", data}) != 0) QSKIP("no user \"nobody\" to own the folder");
            QVERIFY(QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        } else {
            // Root's home: closed to other users on a standard system.
            data = "/root";
            if (!QFileInfo(data).isDir() || QFileInfo(data).isWritable())
                QSKIP("no folder of another user that this user may not write into (/root)");
        }
        const QString netDir = data + "/regtest";
        QStringList args{"-regtest", "-nosplash", "-datadir=" + data};
        QString program = ProgramRun::Binary();
        if (root) {
            if (QStandardPaths::findExecutable("setpriv").isEmpty()) QSKIP("no setpriv to drop root's capabilities");
            args = QStringList{"--inh-caps=-dac_override,-dac_read_search",
                               "--bounding-set=-dac_override,-dac_read_search", "--", program} +
                   args;
            program = "setpriv";
        }
        run.onX = true;
        QProcessEnvironment env = ProgramRun::Environment(run.home(), "xcb", g_x->display);
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        run.proc.setProcessEnvironment(env);
        run.proc.start(program, args);
        QVERIFY2(run.proc.waitForStarted(10000), qPrintable(run.proc.errorString()));
        const QString box = WaitWindow("Vestralon - Error");
        QVERIFY2(!box.isEmpty(), qPrintable(QString("no error box; windows: %1; stderr: %2")
                                                 .arg(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"}))
                                                 .arg(QString::fromLocal8Bit(run.proc.readAllStandardError()))));
        // The node's message (its text is checked by init_node_tests) is the
        // only box: neither the handler's nor one of the program's own.
        const QStringList names =
            X({"xdotool", "search", "--name", ".", "getwindowname", "%@"}).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(!names.contains("Payment request error") && !names.contains("Vestralon Core"),
                 qPrintable(names.join(", ")));
        PressKey(box, "Return");
        QCOMPARE(run.finish(), 1);
        QVERIFY(!QFileInfo::exists(netDir));
        QFile::setPermissions(run.data(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

#include "programstart_tests.moc"

VESTRALON_QTEST_MAIN(ProgramStartTests)
