// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The vestralon-qt program on the regression-test network, on a private
// Xvfb server, its console driven as a user would: the main window's
// console shortcut, commands typed into the prompt, the font buttons
// clicked. The console's text is read back as a user would copy it: a
// click into the output, Ctrl+A, Ctrl+C, and the clipboard read with xclip
// while the program still owns it. A screenshot of the console is left in
// the build folder (console_e2e.png) for a person to look at.
//
// Checked: getblockcount and a nested query answer what RPC answers; a
// pass phrase command is echoed in its filtered form and its argument is
// neither in the output nor in debug.log; the font size chosen with the
// buttons is kept in the settings and is the one the next start uses.

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace {

// A regression-test address (version byte 111, key hash 01..14) to mine to;
// nobody holds its key, which mining does not need.
const char MINE_TO[] = "mfcHP2WMCVLsVZA8yrovmhMgxNFW9r98xw";

const char MAIN_TITLE[] = "Vestralon Core - Node [regtest]";

// Where, with a fresh home's default window size, the console's widgets
// are (window coordinates): the font buttons at the top right, the output
// below them.
const int OUTPUT_X = 412, OUTPUT_Y = 338;
const int SMALLER_X = 758, BIGGER_X = 787, FONT_Y = 81;

void Click(const QString& window, int x, int y)
{
    X({"xdotool", "mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    QTest::qWait(300);
}

// Types one line into the console's prompt (which has the focus) and
// waits for the executor's reply.
void Enter(const QString& window, const QString& line)
{
    X({"xdotool", "windowfocus", "--sync", window});
    // The completer's list, still open from the line before, would take
    // the first keys.
    X({"xdotool", "key", "Escape"});
    X({"xdotool", "type", "--delay", "10", line}, 20000);
    X({"xdotool", "key", "Return"});
    QTest::qWait(1500);
}

// The console's whole output, copied as a user would copy it.
QString CopyOutput(const QString& window)
{
    Click(window, OUTPUT_X, OUTPUT_Y);
    X({"xdotool", "key", "ctrl+a", "ctrl+c"});
    QTest::qWait(300);
    return X({"xclip", "-o", "-selection", "clipboard"});
}

// The console font size the settings hold (0 when none is kept).
int SavedFontSize(const Run& run)
{
    QDirIterator it(run.home() + "/.config", {"*.conf"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QSettings s(it.next(), QSettings::IniFormat);
        if (s.contains("consoleFontSize")) return s.value("consoleFontSize").toInt();
    }
    return 0;
}

// The kept size once it is `expected` (or, with 0, once there is one): the
// program writes its settings from its event loop, a moment after a click.
int WaitFontSize(const Run& run, int expected = 0)
{
    QElapsedTimer t;
    t.start();
    int size = SavedFontSize(run);
    while ((expected ? size != expected : size == 0) && t.elapsed() < 5000) {
        QTest::qWait(100);
        size = SavedFontSize(run);
    }
    return size;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ConsoleE2ETests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        StartXServer({"xclip"});
    }
    void cleanupTestCase() { delete g_x; }

    void consoleCommandsFilterAndFontSize()
    {
        if (!g_x) QSKIP("Xvfb, xdotool or xclip missing: the console cannot be driven");
        const int rpc = ProgramRun::FreePort();
        QVERIFY(rpc);
        Run run;
        QDir().mkpath(run.data());
        // The node-only layout, whose centre is the console.
        const QStringList args = ProgramRun::NodeArgs(run.data(), rpc) << "-disablewallet";

        run.start(args, true);
        QVERIFY(run.waitLog("init message: Done loading"));
        const QByteArray mined = ProgramRun::Rpc(rpc, "generatetoaddress", QByteArray("[3,\"") + MINE_TO + "\"]");
        QVERIFY2(QJsonDocument::fromJson(mined).object().value("result").toArray().size() == 3, mined.constData());
        QCOMPARE(ProgramRun::Result(rpc, "getblockcount").toInt(), 3);

        // Opens the console (the main window's centre, there being no other
        // page without a wallet window) with its shortcut; returns the window.
        const auto openConsole = [&] {
            const QString main = WaitWindow(MAIN_TITLE);
            if (main.isEmpty()) return main;
            PressKey(main, "ctrl+shift+c");
            QTest::qWait(1000);
            return main;
        };
        QString main = openConsole();
        QVERIFY2(!main.isEmpty(), qPrintable(X({"xdotool", "search", "--name", ".", "getwindowname", "%@"})));

        const QString hash = ProgramRun::Result(rpc, "getbestblockhash").toString();
        QCOMPARE(hash.size(), 64);
        Enter(main, "getblockcount");
        Enter(main, "getblock(getbestblockhash())[hash]");
        Enter(main, "getblock(getblockhash(2))[height]");
        Enter(main, "walletpassphrase \"secret\" 10");
        X({"import", "-window", "root", QCoreApplication::applicationDirPath() + "/console_e2e.png"}, 20000);

        // The output lists each line: its time, an icon, then the text.
        const QString out = CopyOutput(main);
        QStringList lines;
        for (const QString& l : out.split('\n')) {
            const QString t = l.trimmed();
            if (!t.isEmpty() && t != QString(QChar(0xFFFC)) && !QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(t).hasMatch())
                lines << t;
        }
        const auto after = [&](const QString& cmd) {
            const int i = lines.indexOf(cmd);
            return i >= 0 && i + 1 < lines.size() ? lines[i + 1] : QString("(no \"%1\" in the output)").arg(cmd);
        };
        QVERIFY2(out.contains("Welcome to the Vestralon Core RPC console."), qPrintable(out));
        QCOMPARE(after("getblockcount"), QString("3"));
        QCOMPARE(after("getblock(getbestblockhash())[hash]"), hash);
        QCOMPARE(after("getblock(getblockhash(2))[height]"), QString("2"));
        // The pass phrase line is echoed filtered; the wallet's answer follows.
        QVERIFY2(lines.contains(QString::fromUtf8("walletpassphrase(\xE2\x80\xA6)")), qPrintable(out));
        QVERIFY2(!out.contains("secret"), qPrintable(out));

        // Two steps bigger: kept in the settings at once.
        Click(main, BIGGER_X, FONT_Y);
        const int before = WaitFontSize(run);
        Click(main, BIGGER_X, FONT_Y);
        const int bigger = WaitFontSize(run, before + 1);
        QVERIFY2(before > 0 && bigger == before + 1, qPrintable(QString("%1 %2").arg(before).arg(bigger)));

        QVERIFY(ProgramRun::Rpc(rpc, "stop").contains("stopping"));
        QCOMPARE(run.finish(), 0);
        QVERIFY(!ReadFile(run.log()).contains("secret"));
        // The next start's log alone, so its "Done loading" is waited for.
        QVERIFY(QFile::remove(run.log()));

        // The next start reads the size: one step smaller from there is one
        // below the kept size (from the default it would be below that).
        run.start(args, true);
        QVERIFY(run.waitLog("init message: Done loading", 60000));
        main = openConsole();
        QVERIFY(!main.isEmpty());
        QCOMPARE(SavedFontSize(run), bigger);
        Click(main, SMALLER_X, FONT_Y);
        QCOMPARE(WaitFontSize(run, bigger - 1), bigger - 1);
        QVERIFY(ProgramRun::Rpc(rpc, "stop").contains("stopping"));
        QCOMPARE(run.finish(), 0);
        QVERIFY(!ReadFile(run.log()).contains("secret"));
    }
};

#include "console_e2e_tests.moc"

VESTRALON_QTEST_MAIN(ConsoleE2ETests)
