// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Where the vestralon-qt program's windows open under a window manager
// (openbox, on a private Xvfb server of 800x600 and of 1280x800): each
// dialog opened from the menus, a message box opened from a dialog and
// Qt's own message box open centred over the window they belong to (their
// centre within its frame and near its centre, or as near as the screen's
// edges let them), and every window's frame lies inside the screen; at
// 1280x800 also with QT_SCALE_FACTOR=2, the screen then 640x400 in the
// program's units. Skipped when Xvfb, xdotool, xprop, xwininfo or openbox
// is missing.

#include <qt/test/util/guitest.h>
#include <qt/test/util/programrun.h>
#include <qt/test/util/xsession.h>

#include <QDir>
#include <QRect>
#include <QStandardPaths>

#include <memory>

namespace {

// A window's rectangle on the screen without and with its frame.
struct Placed {
    QRect inner;
    QRect frame;
};

Placed Geometry(const QString& window)
{
    // (xdotool's geometry counts the frame twice under a reparenting window
    // manager; xwininfo's absolute corner is the window's own.)
    Placed p;
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : X({"xwininfo", "-id", window}).split('\n')) {
        const QString key = line.section(':', 0, 0).trimmed();
        const int value = line.section(':', 1).trimmed().toInt();
        if (key == "Absolute upper-left X") x = value;
        if (key == "Absolute upper-left Y") y = value;
        if (key == "Width") w = value;
        if (key == "Height") h = value;
    }
    p.inner = QRect(x, y, w, h);
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QString extents = X({"xprop", "-id", window, "_NET_FRAME_EXTENTS"});
    const QStringList m = extents.section('=', 1).split(',');
    p.frame = m.size() == 4 ? p.inner.adjusted(-m[0].toInt(), -m[2].toInt(), m[1].toInt(), m[3].toInt()) : p.inner;
    return p;
}

// Opens a window by the keys `open` pressed on `from` (each press retried
// until the window is there: the menus' entries are enabled once the
// wallet is loaded); its id, or empty.
QString Open(const QString& from, const QStringList& open, const QString& title)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        X({"xdotool", "windowactivate", "--sync", from});
        for (const QString& key : open) {
            X({"xdotool", "key", "--clearmodifiers", key});
            QTest::qWait(150);
        }
        const QString id = WaitWindow(title, 1500);
        if (!id.isEmpty()) {
            // The window manager frames it, then the program fits it once
            // the frame is known.
            QTest::qWait(1300);
            return id;
        }
        X({"xdotool", "key", "Escape"});
    }
    return {};
}

// The geometry once it has stopped changing (two reads 300 ms apart
// agree): on a busy machine the window manager's framing, and the fit that
// follows it, can come later than any fixed wait.
Placed StableGeometry(const QString& window)
{
    Placed last = Geometry(window);
    for (int i = 0; i < 30; i++) {
        QTest::qWait(300);
        const Placed now = Geometry(window);
        if (now.frame == last.frame && now.inner == last.inner) return now;
        last = now;
    }
    return last;
}

QString Describe(const QRect& r) { return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }

} // namespace

class WindowPlacementTests : public QObject
{
    Q_OBJECT

    bool tools = false;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(ProgramRun::Binary()), qPrintable(ProgramRun::Binary()));
        tools = HaveX();
        for (const char* tool : {"xprop", "xwininfo", "openbox"}) tools = tools && !QStandardPaths::findExecutable(tool).isEmpty();
    }

    // One function a screen: each starts the program anew, and each has the
    // whole of a test function's time limit.
    void dialogsOpenOverTheirWindowAt800x600() { DialogsOpenOverTheirWindow(QSize(800, 600), 1); }
    void dialogsOpenOverTheirWindowAt1280x800() { DialogsOpenOverTheirWindow(QSize(1280, 800), 1); }
    void dialogsOpenOverTheirWindowAt1280x800Scale2() { DialogsOpenOverTheirWindow(QSize(1280, 800), 2); }

private:
    void DialogsOpenOverTheirWindow(const QSize& screen, int scale)
    {
        if (!tools) QSKIP("Xvfb, xdotool, xprop, xwininfo or openbox is missing");
        XServer server;
        QVERIFY(server.start(QString("%1x%2x24").arg(screen.width()).arg(screen.height())));
        g_x = &server;
        struct Reset {
            ~Reset() { g_x = nullptr; }
        } reset;
        WindowManager wm;
        QVERIFY(wm.start(server.display));

        Run run;
        const int port = ProgramRun::FreePort();
        QProcessEnvironment env = ProgramRun::Environment(run.home(), "xcb", server.display);
        if (scale != 1) env.insert("QT_SCALE_FACTOR", QString::number(scale));
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        run.proc.setProcessEnvironment(env);
        QDir().mkpath(run.data());
        run.proc.start(ProgramRun::Binary(), ProgramRun::NodeArgs(run.data(), port));
        QVERIFY(run.proc.waitForStarted(10000));
        struct Stop {
            Run& run;
            int port;
            ~Stop()
            {
                ProgramRun::Rpc(port, "stop");
                if (run.finish(60000) != 0) qWarning() << "the program did not stop cleanly";
            }
        } stop{run, port};

        const QString main = WaitWindow("Vestralon Core - Wallet [regtest]", 60000);
        QVERIFY2(!main.isEmpty(), "no main window");
        QTest::qWait(1500);
        const QRect area(QPoint(0, 0), screen);
        const auto inside = [&](const QString& name, const Placed& p) {
            QVERIFY2(area.contains(p.frame), qPrintable(QString("%1 at %2 outside %3x%4")
                                                            .arg(name, Describe(p.frame))
                                                            .arg(screen.width()).arg(screen.height())));
        };
        const Placed mainAt = StableGeometry(main);
        inside("main window", mainAt);

        // Its inside centred over the inside of `parent`, then its frame
        // moved in from the screen's edges: within a few pixels (rounding,
        // and the window manager's one-pixel border). Qt's own placement,
        // which guesses the frame, opens dialogs 20 to 40 pixels too high.
        const auto over = [&](const QString& name, const Placed& p, const Placed& parent) {
            inside(name, p);
            if (QTest::currentTestFailed()) return;
            QRect want(QPoint(0, 0), p.inner.size());
            want.moveCenter(parent.inner.center());
            want.adjust(p.frame.left() - p.inner.left(), p.frame.top() - p.inner.top(), p.frame.right() - p.inner.right(),
                        p.frame.bottom() - p.inner.bottom());
            want.moveLeft(std::max(area.left(), std::min(want.left(), area.right() + 1 - want.width())));
            want.moveTop(std::max(area.top(), std::min(want.top(), area.bottom() + 1 - want.height())));
            const QPoint off = p.frame.center() - want.center();
            QVERIFY2(parent.frame.contains(p.inner.center()) && std::abs(off.x()) <= 4 && std::abs(off.y()) <= 4,
                     qPrintable(QString("%1 at %2 (inside %3), its window at %4 (inside %5)")
                                    .arg(name, Describe(p.frame), Describe(p.inner), Describe(parent.frame),
                                         Describe(parent.inner))));
        };

        // (Qt's own About box has a fixed size, larger than the screen at
        // scale 2: there only its place is checked.)
        const struct {
            QStringList keys;
            QString title;
            bool fixedSize;
        } dialogs[] = {
            {{"alt+s", "o"}, "Options", false},
            {{"alt+f", "m"}, "Signatures - Sign / Verify a Message", false},
            {{"alt+f", "u"}, "Open URI", false},
            {{"alt+f", "s"}, "Sending addresses", false},
            {{"alt+h", "c"}, "Command-line options", false},
            {{"alt+h", "q"}, "About Qt", true},
        };
        for (const auto& d : dialogs) {
            const QString id = Open(main, d.keys, d.title);
            QVERIFY2(!id.isEmpty(), qPrintable(d.title + " did not open"));
            const Placed at = StableGeometry(id);
            const Placed parentAt = StableGeometry(main);
            qInfo() << d.title << Describe(at.frame) << "over" << Describe(parentAt.frame);
            if (d.fixedSize && (at.frame.width() > screen.width() || at.frame.height() > screen.height())) {
                QVERIFY2(at.frame.topLeft() == QPoint(0, 0) || area.contains(at.frame.topLeft()), qPrintable(d.title));
            } else {
                over(d.title, at, parentAt);
            }
            if (QTest::currentTestFailed()) break;
            if (d.title == "Options") {
                // A box of the dialog's, over the dialog.
                const QString box = Open(id, {"alt+r"}, "Confirm options reset");
                QVERIFY2(!box.isEmpty(), "the reset box did not open");
                over("the reset box", StableGeometry(box), at);
                X({"xdotool", "windowactivate", "--sync", box});
                X({"xdotool", "key", "Escape"});
                QVERIFY(WaitUntil([&] { return X({"xdotool", "search", "--onlyvisible", "--name", "^Confirm options reset$"}).isEmpty(); }, 5000));
                if (QTest::currentTestFailed()) break;
            }
            X({"xdotool", "windowactivate", "--sync", id});
            X({"xdotool", "key", "Escape"});
            QVERIFY2(WaitUntil([&] { return X({"xdotool", "search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(d.title) + "$"}).isEmpty(); }, 5000),
                     qPrintable(d.title + " stayed open"));
        }
        if (QTest::currentTestFailed()) {
            // What the screen showed, for the log's reader.
            X({"import", "-window", "root", GuiTest::DataDir() + "/placement.png"});
            qInfo() << "screen in" << GuiTest::DataDir() + "/placement.png";
        }
    }
};

VESTRALON_QTEST_MAIN(WindowPlacementTests)
#include "windowplacement_tests.moc"
