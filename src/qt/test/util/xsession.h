// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_TEST_UTIL_XSESSION_H
#define VESTRALON_QT_TEST_UTIL_XSESSION_H

// Runs of the vestralon-qt program for tests, and a private Xvfb server
// whose windows they drive with xdotool (header only). A test program
// starts one server in initTestCase, sets g_x, and skips its X cases while
// g_x is null.

#include <qt/test/util/programrun.h>
#include <test/helpers/reaper.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Both Xvfb and xdotool are installed.
inline bool HaveX()
{
    return !QStandardPaths::findExecutable("Xvfb").isEmpty() && !QStandardPaths::findExecutable("xdotool").isEmpty();
}

// A process that the kernel ends when the test process ends, whatever ends
// that (a time limit's abort, ctest's SIGKILL).
class TestProcess : public QProcess
{
protected:
    void setupChildProcess() override { TestReaper::DieWithParent(m_parent); }

private:
    const pid_t m_parent = getpid();
};

// A QTemporaryDir that the reaper removes when the test process ends
// without destroying it.
struct ReapedTemporaryDir : QTemporaryDir {
    ReapedTemporaryDir() { TestReaper::Watch(path().toStdString()); }
    ~ReapedTemporaryDir()
    {
        const std::string p = path().toStdString();
        remove();
        TestReaper::Forget(p);
    }
};

// A private X server for the object's lifetime.
class XServer
{
public:
    // `screen` is Xvfb's WIDTHxHEIGHTxDEPTH.
    bool start(const QString& screen = "1280x1024x24")
    {
        // -noreset: a server that resets when its last client leaves
        // re-creates its socket file if it is gone, and one that another
        // server took down with it (when its display number is reused as it
        // exits) then refuses connections; kept without resets, the server
        // goes on answering on its abstract socket.
        proc.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
        if (!proc.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (!proc.canReadLine() && t.elapsed() < 10000) proc.waitForReadyRead(200);
        display = ":" + QString::fromLatin1(proc.readLine()).trimmed();
        return display.size() > 1;
    }
    ~XServer()
    {
        proc.terminate();
        proc.waitForFinished(3000);
    }
    QString display;

private:
    TestProcess proc;
};

// The openbox window manager on a server for the object's lifetime: it
// frames the windows and places them as a desktop would.
class WindowManager
{
public:
    // Whether it runs and has announced itself on the root window.
    bool start(const QString& display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        proc.setProcessEnvironment(env);
        proc.start("openbox", {"--sm-disable"});
        if (!proc.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            p.waitForFinished(3000);
            if (p.readAllStandardOutput().contains("window id")) return true;
            if (proc.state() == QProcess::NotRunning) return false;
            QTest::qWait(100);
        }
        return false;
    }
    ~WindowManager()
    {
        proc.terminate();
        if (!proc.waitForFinished(3000)) {
            proc.kill();
            proc.waitForFinished();
        }
    }

private:
    QProcess proc;
};

// The test program's server, or null when there is none.
inline XServer* g_x = nullptr;

// Starts g_x when Xvfb, xdotool and the `tools` are installed; leaves it
// null otherwise (the X cases then skip).
inline void StartXServer(const QStringList& tools = {})
{
    if (!HaveX()) return;
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) return;
    }
    g_x = new XServer;
    if (!g_x->start()) {
        delete g_x;
        g_x = nullptr;
    }
}

// Runs a tool on the X server; its standard output, trimmed.
inline QString X(const QStringList& args, int timeoutMs = 5000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", g_x->display);
    p.setProcessEnvironment(env);
    p.start(args[0], args.mid(1));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// The waits below take their limits Scaled (programrun.h).

// Polls until `done` holds, up to timeoutMs; whether it held at the end.
template <typename F>
bool WaitUntil(F done, int timeoutMs = 15000)
{
    timeoutMs = ProgramRun::Scaled(timeoutMs);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (done()) return true;
        QTest::qWait(100);
    }
    return done();
}

// The first visible window titled exactly `title`, waiting up to timeoutMs.
inline QString WaitWindow(const QString& title, int timeoutMs = 20000)
{
    timeoutMs = ProgramRun::Scaled(timeoutMs);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString ids =
            X({"xdotool", "search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"});
        if (!ids.isEmpty()) return ids.split('\n').first();
        QTest::qWait(100);
    }
    return {};
}

inline void PressKey(const QString& window, const char* key)
{
    X({"xdotool", "windowfocus", "--sync", window});
    X({"xdotool", "key", key});
}

// One run of the program with its own home, data directory and platform.
struct Run {
    ReapedTemporaryDir dir;
    TestProcess proc;
    bool onX = false;

    QString home() const { return dir.path() + "/home"; }
    QString data() const { return dir.path() + "/data"; }
    QString log() const { return data() + "/regtest/debug.log"; }

    void start(const QStringList& args, bool x)
    {
        onX = x;
        QProcessEnvironment env = ProgramRun::Environment(home(), x ? "xcb" : "offscreen", x ? g_x->display : QString());
        // Under AddressSanitizer: the X11 platform's D-Bus and plug-in
        // libraries keep allocations to the end of the process, so leaks are
        // checked on the offscreen runs only.
        if (x) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        proc.setProcessEnvironment(env);
        proc.start(ProgramRun::Binary(), args);
        QVERIFY2(proc.waitForStarted(10000), qPrintable(proc.errorString()));
    }

    // The exit code, or -1 when it did not end in time (it is killed then).
    // A process that already ended (while a wait ran the event loop) has
    // its code at once: waitForFinished is false for it.
    int finish(int timeoutMs = 30000)
    {
        if (proc.state() != QProcess::NotRunning && !proc.waitForFinished(ProgramRun::Scaled(timeoutMs))) {
            proc.kill();
            proc.waitForFinished();
            return -1;
        }
        return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    }

    bool waitLog(const QString& line, int timeoutMs = 30000)
    {
        timeoutMs = ProgramRun::Scaled(timeoutMs);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            QFile f(log());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(line.toUtf8())) return true;
            if (proc.state() == QProcess::NotRunning) return false;
            QTest::qWait(100);
        }
        return false;
    }

    // Everything under home() and data(), relative.
    QStringList created() const
    {
        QStringList out;
        for (const QString& base : {home(), data()}) {
            QDirIterator it(base, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString p = it.next();
                if (!p.startsWith(home() + "/runtime") && p != home() + "/.config") out << p.mid(dir.path().size());
            }
        }
        return out;
    }
};

#endif // VESTRALON_QT_TEST_UTIL_XSESSION_H
