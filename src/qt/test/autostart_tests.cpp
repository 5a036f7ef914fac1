// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Start on login: the autostart entry is written and removed with the exact
// arguments (its Exec line parsed by a Python reading of the Desktop Entry
// rules), each network has its own entry, and a failed write or delete makes
// the setter return false.

#include <qt/autostart.h>
#include <qt/guiutil.h>
#include <qt/test/util/guitest.h>

#include <util/args.h>

#include <QDir>
#include <QFile>

namespace {

QString AutostartDir() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart"; }

void SetNetwork(const char* net)
{
    const std::string datadir = "-datadir=" + GuiTest::DataDir().toStdString();
    std::vector<const char*> argv{"vestralon-qt", datadir.c_str()};
    if (net) argv.push_back(net);
    ParseParameters(int(argv.size()), argv.data());
}

QStringList ExecArgs(const QString& entryFile, bool* ok)
{
    const QByteArray out = GuiTest::RunPython("desktop_entry.py", {entryFile}, {}, ok);
    QStringList args;
    for (const QByteArray& a : out.split('\0')) args << QString::fromUtf8(a);
    return args;
}

} // namespace

class AutostartTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        QDir(AutostartDir()).removeRecursively();
        QFile::remove(AutostartDir());
        SetNetwork("-regtest");
    }

    void entryPerNetworkWithItsArguments()
    {
        const struct {
            const char* option;
            const char* file;
            const char* testnet;
            const char* regtest;
        } rows[] = {
            {nullptr, "vestralon.desktop", "-testnet=0", "-regtest=0"},
            {"-testnet", "vestralon-testnet.desktop", "-testnet=1", "-regtest=0"},
            {"-regtest", "vestralon-regtest.desktop", "-testnet=0", "-regtest=1"},
        };
        for (const auto& row : rows) {
            SetNetwork(row.option);
            const QString path = AutostartDir() + "/" + row.file;
            QCOMPARE(GUIUtil::boostPathToQString(GUIUtil::StartupShortcutPath()), path);
            QVERIFY(!GUIUtil::GetStartOnSystemStartup());
            QVERIFY(GUIUtil::SetStartOnSystemStartup(true));
            QVERIFY(GUIUtil::SetStartOnSystemStartup(true)); // rewritten, still one
            QVERIFY(GUIUtil::GetStartOnSystemStartup());
            bool ok = false;
            const QStringList args = ExecArgs(path, &ok);
            QVERIFY(ok);
            QCOMPARE(args, (QStringList{QCoreApplication::applicationFilePath(), "-min", row.testnet, row.regtest}));
        }
        // Three networks, three entries; switching one off leaves the others.
        QCOMPARE(QDir(AutostartDir()).entryList(QDir::Files).size(), 3);
        QVERIFY(GUIUtil::SetStartOnSystemStartup(false));
        QVERIFY(!GUIUtil::GetStartOnSystemStartup());
        QVERIFY(!QFile::exists(AutostartDir() + "/vestralon-regtest.desktop"));
        QVERIFY(QFile::exists(AutostartDir() + "/vestralon.desktop"));
        QVERIFY(GUIUtil::SetStartOnSystemStartup(false)); // nothing to remove is no error
    }

    void anyFileOfThatNameCounts()
    {
        QDir().mkpath(AutostartDir());
        QFile f(AutostartDir() + "/vestralon-regtest.desktop");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(GUIUtil::GetStartOnSystemStartup());
    }

    void execQuotingOfAwkwardPaths()
    {
        // Each character the quoting rules name, a % and a space; the Python
        // reading must give the path back unchanged.
        const QString program = "/opt/my \"vt\" $HOME `x` back\\slash 100%/vestralon-qt";
        QTemporaryFile entry;
        QVERIFY(entry.open());
        entry.write(("[Desktop Entry]\nType=Application\nName=x\nExec=" +
                     GUIUtil::DesktopExecLine(program, "-min -testnet=0 -regtest=1") + "\n").toUtf8());
        entry.close();
        bool ok = false;
        QCOMPARE(ExecArgs(entry.fileName(), &ok), (QStringList{program, "-min", "-testnet=0", "-regtest=1"}));
        QVERIFY(ok);
    }

    void failuresReturnFalse()
    {
        // The entry's name taken by a non-empty directory: it cannot be
        // deleted, so neither switching off nor rewriting succeeds.
        const QString path = AutostartDir() + "/vestralon-regtest.desktop";
        QVERIFY(QDir().mkpath(path + "/keep"));
        QVERIFY(!GUIUtil::SetStartOnSystemStartup(false));
        QVERIFY(!GUIUtil::SetStartOnSystemStartup(true));
        QVERIFY(QDir(path + "/keep").exists());
        QDir(AutostartDir()).removeRecursively();

        // The autostart folder is a file: there is nowhere to write.
        QFile f(AutostartDir());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!GUIUtil::SetStartOnSystemStartup(true));
        QVERIFY(!GUIUtil::GetStartOnSystemStartup());
        QVERIFY(GUIUtil::StartupShortcutPath().empty());
    }
};

VESTRALON_QTEST_MAIN(AutostartTests)
#include "autostart_tests.moc"
