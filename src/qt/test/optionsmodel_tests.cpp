// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The options model: the stored file read back with Python's configparser
// (keys and defaults of a first start, the migration cases written by
// Python), command-line options left in place and reported, stored proxies
// soft-set into the node, the proxy rows (IPv6 and a missing port among
// them), hand-edited wrong types, reset and a store that cannot be written.

#include <qt/autostart.h>
#include <qt/intro.h>
#include <qt/optionsmodel.h>
#include <qt/test/util/guitest.h>

#include <net/netbase.h>
#include <util/args.h>

#include <QDir>
#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>

namespace {

// Fresh option store: the network and data directory only, plus `extra`.
void ResetArgs(const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args{"vestralon-qt", "-regtest", "-datadir=" + GuiTest::DataDir().toStdString()};
    args.insert(args.end(), extra.begin(), extra.end());
    // Holds pointers into the strings of `args`, so `args` must be complete before the loop; a
    // later insertion could leave them dangling.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    ParseParameters(int(argv.size()), argv.data());
}

// The sync() writes pending changes out and reads foreign ones in, so a script given this path
// sees the current settings.
QString StoreFile()
{
    QSettings settings;
    settings.sync();
    return settings.fileName();
}

// The first argument is the script's command: "defaults", "get" or "write". A failed run only
// warns here; the caller notices it because the output is not what it compares with.
QByteArray Py(const QStringList& args)
{
    bool ok = false;
    const QByteArray out = GuiTest::RunPython("gui_settings.py", args, {}, &ok).trimmed();
    if (!ok) qWarning("gui_settings.py failed");
    return out;
}

QModelIndex Row(OptionsModel& m, int row) { return m.index(row, 0); }

} // namespace

// The slots share two process-wide stores, QSettings and the node's options, and init() empties
// both before each slot. A test therefore prepares the stores first and constructs the model
// afterwards, because the constructor reads the settings, fills in defaults and soft-sets the
// node's options. Scripts see only the file, so changes have to be synced before one reads it.
class OptionsModelTests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
        ResetArgs();
    }

    void firstStartWritesEveryDefault()
    {
        OptionsModel model(nullptr, false);
        QCOMPARE(model.getOverriddenByCommandLine(), QString());
        // Rows 0 to 18. Adding a row to the model changes this count.
        QCOMPARE(model.rowCount(), 19);
        // The default data directory differs between systems, so it is passed in as the expected
        // value.
        QCOMPARE(Py({"defaults", StoreFile(), Intro::getDefaultDataDirectory()}), QByteArray("ok"));
        // The soft defaults reached the node's option store.
        QCOMPARE(GetArg("-dbcache", ""), std::string("450"));
        // The fallback is empty, so an option that was not set cannot pass for its default.
        // Booleans arrive as "1" or "0".
        QCOMPARE(GetArg("-par", ""), std::string("0"));
        QCOMPARE(GetArg("-listen", ""), std::string("1"));
        QCOMPARE(GetArg("-upnp", ""), std::string("0"));
        QCOMPARE(GetArg("-spendzeroconfchange", ""), std::string("1"));
        // The default language is itself empty, so an empty result alone would not show that the
        // option is set. With "x" as the fallback, an unset -lang would give "x".
        QVERIFY(IsArgSet("-lang") && GetArg("-lang", "x").empty());
        QVERIFY(!IsArgSet("-proxy") && !IsArgSet("-onion"));
    }

    void migrationOfOldStores()
    {
        // The cache is raised to 450 only when the store is old and holds exactly 100. So 120000
        // with 100 becomes 450, 120000 with 200 stays, and 130000 with 100 stays. A missing
        // version counts as old. The version is raised to 3000000, but the higher 3100000 is kept.
        const struct {
            const char* version; // nullptr: no version key
            const char* dbcache;
            const char* wantCache;
            const char* wantVersion;
        } rows[] = {
            {"120000", "100", "450", "3000000"},
            {"120000", "200", "200", "3000000"},
            {"130000", "100", "100", "3000000"},
            {nullptr, "100", "450", "3000000"},
            {"3100000", "100", "100", "3100000"},
        };
        for (const auto& row : rows) {
            // init() runs once per slot, not per row, so each row clears the store itself.
            QSettings().clear();
            const QString file = StoreFile();
            QStringList kv{"write", file, QString("nDatabaseCache=") + row.dbcache};
            if (row.version) kv << QString("nSettingsVersion=") + row.version;
            QCOMPARE(Py(kv), QByteArray("ok"));
            QSettings().sync(); // re-read the file written behind Qt's back
            // Drops the options soft-set by the previous row's model, which the next model would
            // otherwise take for command-line options.
            ResetArgs();
            OptionsModel model(nullptr, false);
            // Writes the migrated values to the file before the script reads them.
            QSettings().sync();
            QCOMPARE(Py({"get", file, "nDatabaseCache"}), QByteArray(row.wantCache));
            QCOMPARE(Py({"get", file, "nSettingsVersion"}), QByteArray(row.wantVersion));
        }
    }

    void commandLineWinsAndIsReported()
    {
        ResetArgs({"-dbcache=1000", "-proxy=127.0.0.1:9999"});
        OptionsModel model(nullptr, false);
        QCOMPARE(GetArg("-dbcache", ""), std::string("1000"));
        // The value given on the command line is not saved: the store gets the default 450 while
        // the node runs with 1000.
        QCOMPARE(QSettings().value("nDatabaseCache").toLongLong(), qint64(450));
        // fUseProxy is false, so a given -proxy is only reported.
        QCOMPARE(model.getOverriddenByCommandLine(), QString("-dbcache=1000 -proxy=127.0.0.1:9999 "));
    }

    void storedProxiesReachTheNode()
    {
        {
            QSettings s;
            s.setValue("fUseProxy", true);
            s.setValue("addrProxy", "127.0.0.1:9999");
            s.setValue("fUseSeparateProxyTor", true);
            // The brackets separate the address from the port: this text reads back below as "::1"
            // and "9150".
            s.setValue("addrSeparateProxyTor", "[::1]:9150");
        }
        OptionsModel model(nullptr, false);
        QCOMPARE(GetArg("-proxy", ""), std::string("127.0.0.1:9999"));
        QCOMPARE(GetArg("-onion", ""), std::string("[::1]:9150"));
        QCOMPARE(model.data(Row(model, OptionsModel::ProxyIpTor), Qt::EditRole).toString(), QString("::1"));
        QCOMPARE(model.data(Row(model, OptionsModel::ProxyPortTor), Qt::EditRole).toString(), QString("9150"));

        // getnetworkinfo is not there yet; the proxy the node applied is read
        // through the same C++ interface it would use.
        QNetworkProxy proxy;
        // False although fUseProxy is stored as true: the call reports the proxy the node has
        // applied, and so far -proxy has only been soft-set.
        QVERIFY(!model.getProxySettings(proxy));
        QCOMPARE(proxy.type(), QNetworkProxy::NoProxy);
        CService service;
        QVERIFY(Lookup("127.0.0.1", service, 9999, false));
        QVERIFY(SetProxy(NET_IPV4, proxyType(service)));
        QVERIFY(model.getProxySettings(proxy));
        QCOMPARE(proxy.type(), QNetworkProxy::Socks5Proxy);
        QCOMPARE(proxy.hostName(), QString("127.0.0.1"));
        QCOMPARE(proxy.port(), quint16(9999));
        SetProxy(NET_IPV4, proxyType());
    }

    void proxyRows()
    {
        OptionsModel model(nullptr, false);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(!model.isRestartRequired());
        QVERIFY(model.setData(Row(model, OptionsModel::ProxyPort), 9051));
        // Address and port share one key, so writing the port keeps the default address in front
        // of it.
        QCOMPARE(QSettings().value("addrProxy").toString(), QString("127.0.0.1:9051"));
        QVERIFY(model.isRestartRequired());
        model.setRestartRequired(false);
        // The same value again: the restart flag, lowered just before, stays down, but dataChanged
        // is still emitted, which makes the count 2.
        QVERIFY(model.setData(Row(model, OptionsModel::ProxyPort), 9051));
        QVERIFY(!model.isRestartRequired());
        QCOMPARE(changed.count(), 2);

        // IPv6 addresses are bracketed, so the port stays separable.
        QVERIFY(model.setData(Row(model, OptionsModel::ProxyIp), "2001:db8::1"));
        QCOMPARE(QSettings().value("addrProxy").toString(), QString("[2001:db8::1]:9051"));
        // The brackets exist only in the store; the row gives the bare address.
        QCOMPARE(model.data(Row(model, OptionsModel::ProxyIp), Qt::EditRole).toString(), QString("2001:db8::1"));
        QCOMPARE(model.data(Row(model, OptionsModel::ProxyPort), Qt::EditRole).toString(), QString("9051"));

        // Hand-edited texts: no port, no address, unbracketed colons.
        const struct {
            const char* stored;
            const char* ip;
            const char* port;
        } rows[] = {
            {"10.0.0.1", "10.0.0.1", "9050"},
            {":7000", "7000", "9050"}, // empty pieces are dropped
            {"", "127.0.0.1", "9050"},
            {"a:b:c", "a", "b"},
        };
        for (const auto& row : rows) {
            // The same model serves all rows, because data() reads this key from the store on
            // every call. ":7000" splits into the single piece "7000", which becomes the address,
            // and the port falls back to 9050. "a:b:c" gives its first two pieces.
            QSettings().setValue("addrProxy", row.stored);
            QCOMPARE(model.data(Row(model, OptionsModel::ProxyIp), Qt::EditRole).toString(), QString(row.ip));
            QCOMPARE(model.data(Row(model, OptionsModel::ProxyPort), Qt::EditRole).toString(), QString(row.port));
        }
        QSettings().setValue("addrProxy", "10.0.0.1");
        // The stored text has no port, so writing the address completes it with the default 9050.
        QVERIFY(model.setData(Row(model, OptionsModel::ProxyIp), "10.0.0.2"));
        QCOMPARE(QSettings().value("addrProxy").toString(), QString("10.0.0.2:9050"));

        // A non-edit role stores nothing but still reports the change.
        QVERIFY(model.setData(Row(model, OptionsModel::ProxyPort), 1, Qt::DisplayRole));
        QCOMPARE(QSettings().value("addrProxy").toString(), QString("10.0.0.2:9050"));
        QCOMPARE(model.data(Row(model, OptionsModel::ProxyPort), Qt::DisplayRole), QVariant());
    }

    void cachedRowsAndSignals()
    {
        {
            QSettings s;
            s.setValue("fMinimizeToTray", true);
            s.setValue("fHideTrayIcon", true);
        }
        OptionsModel model(nullptr, false);
        // Minimizing to the tray needs a tray icon. With the icon hidden the model answers false,
        // while the stored true is left as it was.
        QVERIFY(!model.getMinimizeToTray());
        QCOMPARE(model.data(Row(model, OptionsModel::MinimizeToTray), Qt::EditRole), QVariant(false));
        QCOMPARE(QSettings().value("fMinimizeToTray").toBool(), true);

        QSignalSpy unit(&model, &OptionsModel::displayUnitChanged);
        QSignalSpy coin(&model, &OptionsModel::coinControlFeaturesChanged);
        QSignalSpy tray(&model, &OptionsModel::hideTrayIconChanged);
        QVERIFY(model.setData(Row(model, OptionsModel::DisplayUnit), 2));
        // An invalid QVariant is ignored: the unit stays 2 and the signal count stays 1.
        model.setDisplayUnit(QVariant());
        QVERIFY(model.setData(Row(model, OptionsModel::CoinControlFeatures), true));
        // This signal is emitted on every write, even of an equal value, hence the count of 2
        // below.
        QVERIFY(model.setData(Row(model, OptionsModel::CoinControlFeatures), true));
        QVERIFY(model.setData(Row(model, OptionsModel::HideTrayIcon), false));
        QCOMPARE(unit.count(), 1);
        QCOMPARE(model.getDisplayUnit(), 2);
        QCOMPARE(coin.count(), 2);
        QCOMPARE(tray.count(), 1);
        QVERIFY(!model.isRestartRequired()); // none of those needs a restart
        QVERIFY(model.setData(Row(model, OptionsModel::UseUPnP), true));
        QVERIFY(!model.isRestartRequired());
        // 450 is the default the constructor has just stored, so this write changes nothing; 900
        // below does and raises the flag.
        QVERIFY(model.setData(Row(model, OptionsModel::DatabaseCache), 450));
        QVERIFY(!model.isRestartRequired()); // unchanged
        QVERIFY(model.setData(Row(model, OptionsModel::DatabaseCache), 900));
        QVERIFY(model.isRestartRequired());

        // Start on login is a file, and its row gives the setter's result.
        QVERIFY(model.setData(Row(model, OptionsModel::StartOnSystemLogin), true));
        QVERIFY(model.data(Row(model, OptionsModel::StartOnSystemLogin), Qt::EditRole).toBool());
        const QString entry = QString::fromStdString(GUIUtil::StartupShortcutPath().string());
        // Removes the file written above, so that a directory can take its place.
        QVERIFY(GUIUtil::SetStartOnSystemStartup(false));
        // With a directory where the startup file belongs, the file cannot be written, and
        // setData() must pass that failure on.
        QVERIFY(QDir().mkpath(entry + "/blocker"));
        QVERIFY(!model.setData(Row(model, OptionsModel::StartOnSystemLogin), true));
        // Frees the path again for the slots that follow.
        QDir(entry).removeRecursively();
    }

    void wrongTypesFallBackToDefaults()
    {
        // The file holds only text, so what counts is whether a value converts: "lots", "maybe"
        // and "2x" do not, "true" does. The current version number keeps the migration out of the
        // result.
        QCOMPARE(Py({"write", StoreFile(), "nDatabaseCache=lots", "fListen=maybe", "nThreadsScriptVerif=2x",
                     "fHideTrayIcon=true", "nDisplayUnit=", "nSettingsVersion=3000000"}),
                 QByteArray("ok"));
        QSettings().sync();
        OptionsModel model(nullptr, false);
        QCOMPARE(GetArg("-dbcache", ""), std::string("450"));
        QCOMPARE(GetArg("-listen", ""), std::string("1"));
        QCOMPARE(GetArg("-par", ""), std::string("0"));
        QVERIFY(model.getHideTrayIcon());
        QCOMPARE(model.getDisplayUnit(), 0);
        // The replacement is stored too, not just used. StoreFile() is evaluated before the script
        // starts, so its sync() has already written the file.
        QCOMPARE(Py({"get", StoreFile(), "nDatabaseCache"}), QByteArray("450"));
        QCOMPARE(Py({"get", StoreFile(), "fListen"}), QByteArray("true"));
    }

    void resetKeepsTheDataDirectory()
    {
        {
            QSettings s;
            s.setValue("strDataDir", "/srv/vt");
            s.setValue("nWindowPos", QPoint(3, 4)); // another module's key
        }
        // Turned on first, so that the check below shows the reset switching it off.
        QVERIFY(GUIUtil::SetStartOnSystemStartup(true));
        // The second argument asks for a reset, which runs inside the constructor.
        OptionsModel model(nullptr, true);
        QSettings s;
        QCOMPARE(s.value("strDataDir").toString(), QString("/srv/vt"));
        QVERIFY(s.value("fReset").toBool());
        QVERIFY(!s.contains("nWindowPos"));
        QVERIFY(!GUIUtil::GetStartOnSystemStartup());

        // Also removes strDataDir, so Reset() has no directory to carry over and stores the
        // default one.
        s.clear();
        model.Reset(); // no stored directory: the default is kept
        QCOMPARE(QSettings().value("strDataDir").toString(), Intro::getDefaultDataDirectory());
    }

    void unwritableStore()
    {
        // The store's folder name is taken by a file: nothing can be written,
        // yet the model starts with the defaults and soft-sets them.
        const QString dir = QFileInfo(StoreFile()).absolutePath();
        QSettings().clear();
        // The folder must go first, since a file cannot be created under the name of an existing
        // directory.
        QDir(dir).removeRecursively();
        QFile blocker(dir);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        OptionsModel model(nullptr, false);
        // The node's options live in memory, so the default arrives there even though it could not
        // be stored.
        QCOMPARE(GetArg("-dbcache", ""), std::string("450"));
        QVERIFY(!model.getHideTrayIcon());
        // Gives the folder name back, so that settings can be stored again.
        QFile::remove(dir);
    }
};

VESTRALON_QTEST_MAIN(OptionsModelTests)
#include "optionsmodel_tests.moc"
