// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_OPTIONSMODEL_H
#define VESTRALON_QT_OPTIONSMODEL_H

// The GUI's stored preferences: a list model with one row per option (the
// options dialog edits it through a QDataWidgetMapper), cached copies of the
// values other views read often, the soft defaults it hands to the node at
// start-up, the restart-required flag, reset and migration.
//
// The store is the application's default QSettings (organisation
// "Vestralon", application "Vestralon-Qt" or "Vestralon-Qt-testnet", set by
// the program entry before the model exists); on Linux an INI file under
// $XDG_CONFIG_HOME/Vestralon/. Its keys, types and defaults are in
// doc/gui-settings.md. Every operation opens its own QSettings.
//
// Create exactly one model, after the command line, the configuration file
// and the node's parameter interaction were read and before the node starts:
// its constructor soft-sets -dbcache, -par, -spendzeroconfchange, -upnp,
// -listen, -proxy, -onion and -lang. GUI thread only.
//
// Stored values of the wrong type (a hand-edited file) are taken as absent:
// Init logs the key and writes its default back. A store that cannot be
// written is logged once by Init; the model then works on what it can read.

#include <QAbstractListModel>
#include <QString>

class QNetworkProxy;

class OptionsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit OptionsModel(QObject* parent = nullptr, bool resetSettings = false);

    // The numbers are fixed: the options dialog's mapper uses them.
    enum OptionID {
        StartOnSystemLogin,  // bool
        HideTrayIcon,        // bool
        MinimizeToTray,      // bool
        UseUPnP,             // bool
        MinimizeOnClose,     // bool
        UseProxy,            // bool
        ProxyIp,             // QString
        ProxyPort,           // int
        UseSeparateProxyTor, // bool
        ProxyIpTor,          // QString
        ProxyPortTor,        // int
        DisplayUnit,         // KorvaneUnits::Unit
        ThirdPartyTxUrls,    // QString
        Language,            // QString
        CoinControlFeatures, // bool
        ThreadsScriptVerif,  // int
        DatabaseCache,       // int
        SpendZeroConfChange, // bool
        Listen,              // bool
        OptionCount,
    };

    void Init(bool resetSettings = false);
    // Clears every key of the store (other modules' keys too), keeps the
    // data directory, marks fReset and removes the start-on-login entry.
    void Reset();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Always true, except for StartOnSystemLogin, which gives the success of
    // writing or removing the entry.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    void setDisplayUnit(const QVariant& value);

    // The proxy the node applied at its start for IPv4 (not the stored
    // preference): SOCKS5 with its host and port, true; else NoProxy, false.
    bool getProxySettings(QNetworkProxy& proxy) const;

    bool getHideTrayIcon() const { return fHideTrayIcon; }
    bool getMinimizeToTray() const { return fMinimizeToTray; }
    bool getMinimizeOnClose() const { return fMinimizeOnClose; }
    int getDisplayUnit() const { return nDisplayUnit; }
    QString getThirdPartyTxUrls() const { return strThirdPartyTxUrls; }
    bool getCoinControlFeatures() const { return fCoinControlFeatures; }
    // "name=value " for each option found already set at start.
    const QString& getOverriddenByCommandLine() const { return strOverriddenByCommandLine; }

    void setRestartRequired(bool fRequired);
    bool isRestartRequired() const;

    // A stored "address:port" text split into its two parts. "[v6]:port"
    // gives the bracketed address without its brackets; otherwise the text
    // is split at every ':' with empty pieces dropped, and the first two
    // pieces are taken. A missing part is empty.
    static void SplitProxy(const QString& text, QString& address, QString& port);
    // The reverse: an address holding ':' (IPv6) is put in brackets.
    static QString JoinProxy(const QString& address, const QString& port);

private:
    bool fHideTrayIcon;
    bool fMinimizeToTray;
    bool fMinimizeOnClose;
    int nDisplayUnit;
    QString strThirdPartyTxUrls;
    bool fCoinControlFeatures;
    QString strOverriddenByCommandLine;

    void addOverriddenOption(const std::string& option);
    void checkAndMigrate();
    bool setProxyPart(const char* key, bool address, const QVariant& value);
    QString proxyPart(const char* key, bool address) const;

Q_SIGNALS:
    void displayUnitChanged(int unit);
    void coinControlFeaturesChanged(bool);
    void hideTrayIconChanged(bool);
};

#endif // VESTRALON_QT_OPTIONSMODEL_H
