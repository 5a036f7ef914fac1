// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/test/util/guitest.h>

#include <common/chainparams.h>
#include <qt/guiresources.h>
#include <test/helpers/reaper.h>
#include <util/args.h>
#include <util/config.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace GuiTest {

namespace {
// Gives a GUI test process its own temporary tree, locale and platform, and helps it run Python
// scripts and answer modal widgets. Root() owns the tree: PrepareEnvironment fills it and DataDir
// reads it, so DataDir and PrepareNode must not be called earlier, while the pointer is still
// null. As a function-local static it is destroyed at normal program exit, which removes the tree.
std::unique_ptr<QTemporaryDir>& Root()
{
    static std::unique_ptr<QTemporaryDir> root;
    return root;
}
} // namespace

void PrepareEnvironment()
{
    Root() = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vestralon-guitest-XXXXXX");
    if (!Root()->isValid()) qFatal("cannot create a temporary directory");
    const QString base = Root()->path();
    // Removed by the reaper when the program ends without its clean-up.
    TestReaper::Watch(base.toStdString());
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& d : dirs) {
        const QString path = base + "/" + d.sub;
        QDir().mkpath(path);
        qputenv(d.var, QFile::encodeName(path));
    }
    // Qt expects the runtime directory to be open to its owner alone and warns otherwise.
    QFile::setPermissions(base + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(base + "/datadir");
    // A platform chosen by the caller wins. The QApplication reads this variable when it is
    // constructed, so it has to be set by then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    // Makes the C library take up the new TZ value.
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    // Qt's own file dialogs, so tests can drive them (OnNextModal).
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

void PrepareNode()
{
    InitGuiResources();
    SelectParams("regtest");
    ForceSetArg("-datadir", DataDir().toStdString());
    ClearDatadirCache();
}

QString DataDir()
{
    return Root()->path() + "/datadir";
}

QByteArray RunPython(const QString& script, const QStringList& args, const QByteArray& input, bool* ok)
{
    QString path = QStringLiteral(VESTRALON_QT_TEST_PY_DIR "/") + script;
    // This second path is not checked: when the script is in neither place, Python itself exits
    // with an error and `ok` becomes false.
    if (!QFileInfo::exists(path)) path = QStringLiteral(VESTRALON_TEST_PY_DIR "/") + script;
    QProcess proc;
    // The node tests' shared helpers (vtlib.py) are importable too.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONPATH", QStringLiteral(VESTRALON_TEST_PY_DIR));
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(VESTRALON_PYTHON), QStringList{path} + args);
    bool good = proc.waitForStarted(10000);
    if (good) {
        proc.write(input);
        // Gives the script its end of file; one that reads its input to the end would otherwise
        // wait until the time limit.
        proc.closeWriteChannel();
        good = proc.waitForFinished(60000) && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    }
    if (!good) qWarning("python %s failed: %s", qPrintable(script), proc.readAllStandardError().constData());
    if (ok) *ok = good;
    // Whatever was printed is returned even after a failure, so callers need `ok` to tell the two
    // apart.
    return proc.readAllStandardOutput();
}

QTimer* OnNextModal(std::function<void(QWidget*)> fn)
{
    QTimer* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        // Stopped before `fn` runs, as `fn` may spin an event loop in which the timer would fire
        // again. deleteLater keeps the timer, and this lambda with it, alive until the call is
        // over.
        timer->stop();
        timer->deleteLater();
        fn(modal);
    });
    timer->start(10);
    return timer;
}

} // namespace GuiTest
