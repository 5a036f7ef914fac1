// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/optionsmodel.h>

#include <net/netbase.h>
#include <qt/autostart.h>
#include <qt/intro.h>
#include <util/args.h>
#include <util/logging.h>

#include <QNetworkProxy>
#include <QSettings>
#include <QStringList>

namespace {

// Keeps the GUI preferences in QSettings and turns them into defaults for the node's options.
// Start-up runs one sequence: an optional reset, migration of old values, then a pass that repairs
// or fills in keys, caches some of them in members and soft-sets the matching node options. After
// that, the options dialog reads rows through data() and writes them through setData(). Some edits
// update a cached member at once, and others go to the store and raise a restart flag that the
// next Init clears.
const int SETTINGS_VERSION = 3000000;
// proxyPart splits this text to fill in a missing half, so it must hold both an address and a
// port.
const char* const DEFAULT_PROXY = "127.0.0.1:9050";

// Int and Int64 go through the same check in Usable, which accepts any whole number that fits 64
// bits.
enum class Kind { Bool, Int, Int64, Text };

// Whether a stored value can be read as `kind`. QVariant alone would turn
// "abc" into true or 0; a hand-edited file must not change a preference that
// way. Text accepts anything.
bool Usable(const QVariant& v, Kind kind)
{
    if (kind == Kind::Text) return true;
    if (kind == Kind::Bool) {
        if (v.type() == QVariant::Bool) return true;
        const QString s = v.toString().trimmed().toLower();
        // Case and surrounding blanks do not matter: " TRUE " passes, while "yes" and "2" do not.
        return s == "true" || s == "false" || s == "1" || s == "0";
    }
    bool ok = false;
    // The whole trimmed text must be a decimal integer, so "450" passes and "450MB" or "4.5"
    // fails.
    v.toString().trimmed().toLongLong(&ok);
    return ok;
}

// Writes `def` when the key is absent or unusable; returns the stored value.
QVariant Ensure(QSettings& settings, const char* key, const QVariant& def, Kind kind)
{
    if (settings.contains(key) && !Usable(settings.value(key), kind)) {
        LogPrintf("GUI settings: %s holds \"%s\", which is not a %s; using the default\n", key,
                  settings.value(key).toString().toStdString(),
                  kind == Kind::Bool ? "boolean" : "number");
        // Removing the key makes the next test see it as absent, so one line writes the default
        // for both cases. A stored "abc" for nDatabaseCache thus becomes 450.
        settings.remove(key);
    }
    if (!settings.contains(key)) settings.setValue(key, def);
    return settings.value(key);
}

// An INI store hands booleans back as text, so both forms are read here. Anything other than true,
// "true" or "1" gives false, including a missing value.
bool AsBool(const QVariant& v)
{
    if (v.type() == QVariant::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    return s == "true" || s == "1";
}

} // namespace

// Runs the whole of Init, so the soft defaults are in place as soon as the model exists.
OptionsModel::OptionsModel(QObject* parent, bool resetSettings) : QAbstractListModel(parent)
{
    Init(resetSettings);
}

// Appends the value in force, not the stored preference: a node already given -dbcache=300 yields
// "-dbcache=300 ". Init does not empty the list first, so running it again on the same model would
// append to the old text.
void OptionsModel::addOverriddenOption(const std::string& option)
{
    strOverriddenByCommandLine += QString::fromStdString(option) + "=" +
                                  QString::fromStdString(GetArg(option, "")) + " ";
}

void OptionsModel::Init(bool resetSettings)
{
    // The reset comes first because it also clears the version stamp that checkAndMigrate writes.
    // Migration in turn must precede the Ensure calls, which would otherwise fill in
    // nDatabaseCache before the old value is examined.
    if (resetSettings) Reset();
    checkAndMigrate();

    QSettings settings;
    // The options are about to be applied afresh, so a flag left by the previous run no longer
    // holds.
    setRestartRequired(false);

    fHideTrayIcon = AsBool(Ensure(settings, "fHideTrayIcon", false, Kind::Bool));
    // Minimizing to the tray needs a visible icon. With both preferences stored as true the cached
    // value is false, and this line leaves the stored one alone.
    fMinimizeToTray = AsBool(Ensure(settings, "fMinimizeToTray", false, Kind::Bool)) && !fHideTrayIcon;
    fMinimizeOnClose = AsBool(Ensure(settings, "fMinimizeOnClose", false, Kind::Bool));
    nDisplayUnit = Ensure(settings, "nDisplayUnit", 0, Kind::Int).toString().trimmed().toInt();
    strThirdPartyTxUrls = Ensure(settings, "strThirdPartyTxUrls", "", Kind::Text).toString();
    fCoinControlFeatures = AsBool(Ensure(settings, "fCoinControlFeatures", false, Kind::Bool));

    // Kept as text because SoftSetArg takes a string. Trimming matches Usable, which accepts
    // blanks around a number.
    const QString dbcache = Ensure(settings, "nDatabaseCache", qint64(450), Kind::Int64).toString().trimmed();
    if (!SoftSetArg("-dbcache", dbcache.toStdString())) addOverriddenOption("-dbcache");
    const QString par = Ensure(settings, "nThreadsScriptVerif", 0, Kind::Int).toString().trimmed();
    if (!SoftSetArg("-par", par.toStdString())) addOverriddenOption("-par");

    // Called for its side effect alone: the key exists afterwards, and its value is not used here.
    Ensure(settings, "strDataDir", Intro::getDefaultDataDirectory(), Kind::Text);

    const struct {
        const char* key;
        bool def;
        const char* option;
    } switches[] = {
        {"bSpendZeroConfChange", true, "-spendzeroconfchange"},
        {"fUseUPnP", false, "-upnp"},
        {"fListen", true, "-listen"},
    };
    // A soft set fails when the option already has a value. That value then wins for this run, and
    // the option is recorded as overridden while the stored preference stays as it was.
    for (const auto& s : switches) {
        if (!SoftSetBoolArg(s.option, AsBool(Ensure(settings, s.key, s.def, Kind::Bool)))) {
            addOverriddenOption(s.option);
        }
    }

    const struct {
        const char* use;
        const char* addr;
        const char* option;
    } proxies[] = {
        {"fUseProxy", "addrProxy", "-proxy"},
        {"fUseSeparateProxyTor", "addrSeparateProxyTor", "-onion"},
    };
    for (const auto& p : proxies) {
        const bool use = AsBool(Ensure(settings, p.use, false, Kind::Bool));
        // The address is filled in even when the proxy is switched off, so the store has one ready
        // when it is switched on.
        const QString addr = Ensure(settings, p.addr, DEFAULT_PROXY, Kind::Text).toString();
        if (use) {
            // The address reaches the node only while its switch is on; a stored address alone
            // does not enable a proxy.
            if (!SoftSetArg(p.option, addr.toStdString())) addOverriddenOption(p.option);
        } else if (!GetArg(p.option, "").empty()) {
            // The preference says no proxy, yet the node was given one by other means, so it is
            // listed as overridden too.
            addOverriddenOption(p.option);
        }
    }

    const QString language = Ensure(settings, "language", "", Kind::Text).toString();
    if (!SoftSetArg("-lang", language.toStdString())) addOverriddenOption("-lang");

    // QSettings may delay its writes. Syncing forces them out now, so that status() can report a
    // store that cannot be written.
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        LogPrintf("GUI settings: cannot write %s; preferences changed now will not be kept\n",
                  settings.fileName().toStdString());
    }
}

void OptionsModel::Reset()
{
    QSettings settings;
    // Read before clear(), which would erase it; the default directory stands in when none was
    // stored.
    const QString dataDir = settings.value("strDataDir", Intro::getDefaultDataDirectory()).toString();
    settings.clear();
    settings.setValue("strDataDir", dataDir);
    settings.setValue("fReset", true);
    if (GUIUtil::GetStartOnSystemStartup()) GUIUtil::SetStartOnSystemStartup(false);
}

void OptionsModel::checkAndMigrate()
{
    QSettings settings;
    const int version = settings.value("nSettingsVersion", 0).toInt();
    // A store stamped with this version or a higher one is left untouched, so its stamp is never
    // lowered.
    if (version >= SETTINGS_VERSION) return;
    // Before 0.13 the database cache default was 100 MiB; a store still
    // holding exactly that moves to the current default.
    if (version < 130000 && settings.contains("nDatabaseCache") &&
        settings.value("nDatabaseCache").toLongLong() == 100) {
        // For example, version 120000 with 100 becomes 450, while 300 stays 300. At version 130000
        // even 100 is kept as a choice.
        settings.setValue("nDatabaseCache", qint64(450));
    }
    // Stamped after the migration so that it runs once; a later choice of 100 is then respected.
    settings.setValue("nSettingsVersion", SETTINGS_VERSION);
}

// The list is flat, so the parent is ignored. OptionCount must stay last in the enum for this to
// cover each row.
int OptionsModel::rowCount(const QModelIndex&) const { return OptionCount; }

// "[::1]:9050" gives "::1" and "9050". Without brackets, "::1:9050" gives "1" and "9050", which is
// why JoinProxy adds them. An opening bracket with no closing one falls through to the plain
// split.
void OptionsModel::SplitProxy(const QString& text, QString& address, QString& port)
{
    address.clear();
    port.clear();
    if (text.startsWith('[')) {
        const int close = text.indexOf(']');
        if (close > 0) {
            address = text.mid(1, close - 1);
            const QStringList rest = text.mid(close + 1).split(':', Qt::SkipEmptyParts);
            if (!rest.isEmpty()) port = rest.first();
            return;
        }
    }
    const QStringList parts = text.split(':', Qt::SkipEmptyParts);
    if (parts.size() > 0) address = parts[0];
    if (parts.size() > 1) port = parts[1];
}

QString OptionsModel::JoinProxy(const QString& address, const QString& port)
{
    return (address.contains(':') ? "[" + address + "]" : address) + ":" + port;
}

QString OptionsModel::proxyPart(const char* key, bool address) const
{
    QSettings settings;
    QString addr, port;
    SplitProxy(settings.value(key).toString(), addr, port);
    // A part missing from a hand-edited store reads as the default's part, so
    // that a later edit always writes both.
    QString defAddr, defPort;
    SplitProxy(DEFAULT_PROXY, defAddr, defPort);
    if (address) return addr.isEmpty() ? defAddr : addr;
    return port.isEmpty() ? defPort : port;
}

// Replaces one half of the stored text and keeps the other, since the dialog submits address and
// port as separate rows. Returns whether anything was written.
bool OptionsModel::setProxyPart(const char* key, bool address, const QVariant& value)
{
    QSettings settings;
    QString addr, port;
    SplitProxy(settings.value(key).toString(), addr, port);
    // Compares with the raw stored half, not the defaulted one. If the store holds an address
    // without a port, submitting 9050 still counts as a change and completes the text.
    if (settings.contains(key) && (address ? addr : port) == value.toString()) return false;
    const QString newText = address ? JoinProxy(value.toString(), proxyPart(key, false))
                                    : JoinProxy(proxyPart(key, true), value.toString());
    settings.setValue(key, newText);
    return true;
}

// Answers the edit role alone, so a view asking for display text gets nothing. Values come from
// the system's start-up entry, the cached members or the store, depending on the row.
QVariant OptionsModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::EditRole) return QVariant();
    QSettings settings;
    switch (index.row()) {
    case StartOnSystemLogin: return GUIUtil::GetStartOnSystemStartup();
    case HideTrayIcon: return fHideTrayIcon;
    case MinimizeToTray: return fMinimizeToTray;
    case UseUPnP: return AsBool(settings.value("fUseUPnP"));
    case MinimizeOnClose: return fMinimizeOnClose;
    case UseProxy: return AsBool(settings.value("fUseProxy", false));
    case ProxyIp: return proxyPart("addrProxy", true);
    case ProxyPort: return proxyPart("addrProxy", false);
    case UseSeparateProxyTor: return AsBool(settings.value("fUseSeparateProxyTor", false));
    case ProxyIpTor: return proxyPart("addrSeparateProxyTor", true);
    case ProxyPortTor: return proxyPart("addrSeparateProxyTor", false);
    case DisplayUnit: return nDisplayUnit;
    case ThirdPartyTxUrls: return strThirdPartyTxUrls;
    case Language: return settings.value("language");
    case CoinControlFeatures: return fCoinControlFeatures;
    case ThreadsScriptVerif: return settings.value("nThreadsScriptVerif");
    case DatabaseCache: return settings.value("nDatabaseCache");
    case SpendZeroConfChange: return AsBool(settings.value("bSpendZeroConfChange"));
    case Listen: return AsBool(settings.value("fListen"));
    default: return QVariant();
    }
}

// A role other than EditRole stores nothing, yet dataChanged is still emitted and the result is
// true.
bool OptionsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    bool successful = true;
    if (role == Qt::EditRole) {
        QSettings settings;
        // Rows that take effect at the next start: store only a change, and
        // then raise the restart flag.
        const auto storeIfChanged = [&](const char* key, const QVariant& stored) {
            // The dialog submits every mapped row on OK, so without this test an untouched row
            // would ask for a restart.
            if (settings.value(key) != value) {
                settings.setValue(key, stored);
                setRestartRequired(true);
            }
        };
        const auto storeSwitchIfChanged = [&](const char* key) {
            // Compares by meaning, so a stored "1" equals true and raises no restart. A missing
            // key counts as a change.
            if (!settings.contains(key) || AsBool(settings.value(key)) != value.toBool()) {
                settings.setValue(key, value.toBool());
                setRestartRequired(true);
            }
        };
        switch (index.row()) {
        case StartOnSystemLogin:
            // Nothing goes to QSettings here: data() asks the system for this row's state.
            successful = GUIUtil::SetStartOnSystemStartup(value.toBool());
            break;
        case HideTrayIcon:
            fHideTrayIcon = value.toBool();
            settings.setValue("fHideTrayIcon", fHideTrayIcon);
            Q_EMIT hideTrayIconChanged(fHideTrayIcon);
            break;
        case MinimizeToTray:
            fMinimizeToTray = value.toBool();
            settings.setValue("fMinimizeToTray", fMinimizeToTray);
            break;
        case MinimizeOnClose:
            fMinimizeOnClose = value.toBool();
            settings.setValue("fMinimizeOnClose", fMinimizeOnClose);
            break;
        case UseUPnP:
            // Port mapping itself belongs to the network layer, which has no
            // UPnP support in this build; the preference reaches the node as
            // -upnp at the next start.
            settings.setValue("fUseUPnP", value.toBool());
            break;
        case UseProxy: storeSwitchIfChanged("fUseProxy"); break;
        case UseSeparateProxyTor: storeSwitchIfChanged("fUseSeparateProxyTor"); break;
        case ProxyIp:
        case ProxyPort:
        case ProxyIpTor:
        case ProxyPortTor: {
            // Four rows share two keys; the row picks the key here and the half to replace on the
            // next line.
            const char* key = (index.row() == ProxyIp || index.row() == ProxyPort) ? "addrProxy" : "addrSeparateProxyTor";
            if (setProxyPart(key, index.row() == ProxyIp || index.row() == ProxyIpTor, value)) setRestartRequired(true);
            break;
        }
        case DisplayUnit: setDisplayUnit(value); break;
        case ThirdPartyTxUrls:
            if (strThirdPartyTxUrls != value.toString()) {
                strThirdPartyTxUrls = value.toString();
                settings.setValue("strThirdPartyTxUrls", strThirdPartyTxUrls);
                setRestartRequired(true);
            }
            break;
        case Language: storeIfChanged("language", value); break;
        case CoinControlFeatures:
            fCoinControlFeatures = value.toBool();
            settings.setValue("fCoinControlFeatures", fCoinControlFeatures);
            Q_EMIT coinControlFeaturesChanged(fCoinControlFeatures);
            break;
        case ThreadsScriptVerif: storeIfChanged("nThreadsScriptVerif", value); break;
        case DatabaseCache: storeIfChanged("nDatabaseCache", value); break;
        case SpendZeroConfChange: storeIfChanged("bSpendZeroConfChange", value); break;
        case Listen: storeIfChanged("fListen", value); break;
        default: break;
        }
    }
    Q_EMIT dataChanged(index, index);
    return successful;
}

void OptionsModel::setDisplayUnit(const QVariant& value)
{
    // A null value is ignored, leaving the unit unchanged and sending no signal.
    if (value.isNull()) return;
    QSettings settings;
    nDisplayUnit = value.toInt();
    settings.setValue("nDisplayUnit", nDisplayUnit);
    // Emitted after the member is set, because the overview page ignores the argument and calls
    // getDisplayUnit() in its slot.
    Q_EMIT displayUnitChanged(nDisplayUnit);
}

bool OptionsModel::getProxySettings(QNetworkProxy& proxy) const
{
    proxyType curProxy;
    // Asks the network layer for the IPv4 proxy, so a separate -onion proxy is not reported here.
    // On failure the host and port in `proxy` stay as the caller left them.
    if (GetProxy(NET_IPV4, curProxy)) {
        proxy.setType(QNetworkProxy::Socks5Proxy);
        proxy.setHostName(QString::fromStdString(curProxy.proxy.ToStringIP()));
        proxy.setPort(curProxy.proxy.GetPort());
        return true;
    }
    proxy.setType(QNetworkProxy::NoProxy);
    return false;
}

// Kept in the store rather than in a member. setData only ever raises it, so changing an option
// back to its old value does not lower it.
void OptionsModel::setRestartRequired(bool fRequired)
{
    QSettings settings;
    settings.setValue("fRestartRequired", fRequired);
}

bool OptionsModel::isRestartRequired() const
{
    QSettings settings;
    return AsBool(settings.value("fRestartRequired", false));
}
