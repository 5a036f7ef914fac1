// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/optionsdialog.h>
#include "ui_optionsdialog.h"

#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>

#include <net/netbase.h>
#include <node/validation.h>
#include <util/files.h>

#include <QApplication>
#include <QDataWidgetMapper>
#include <QDir>
#include <QIntValidator>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

// Builds the options dialog and moves settings between its fields and an OptionsModel through a
// data widget mapper. The constructor sets limits, validators and signal connections; setModel
// then maps the fields, loads them and only afterwards connects the restart warnings. Edits stay
// in the widgets until OK submits the mapper. Proxy edits run through updateProxyValidationState,
// which switches the OK button and shares one status label with the restart warnings.
// ProxyAddressValidator supplies the address check for both proxy fields.
OptionsDialog::OptionsDialog(QWidget* parent, bool enableWallet) : QDialog(parent), ui(new Ui::OptionsDialog)
{
    // Creates the widgets, so it must precede every other use of ui. It also connects slots named
    // on_<object>_<signal>, such as on_okButton_clicked; no connect call here mentions them, so
    // renaming a widget or its slot breaks the link without a compile error.
    ui->setupUi(this);

    // The node's own bounds: the database cache in MiB, the script threads cap.
    ui->databaseCache->setMinimum(nMinDbCache);
    // Limits belong before setModel loads the values: a QSpinBox clamps a value to the range in
    // force, and OK would then save the clamped number.
    ui->databaseCache->setMaximum(nMaxDbCache);
    // With four cores the range starts at -4.
    ui->threadsScriptVerif->setMinimum(-GetNumCores());
    ui->threadsScriptVerif->setMaximum(MAX_SCRIPTCHECK_THREADS);

    // The proxy fields start disabled because toggled fires only on a change: a box that is
    // unchecked and stays so on loading would never disable them.
    ui->proxyIp->setEnabled(false);
    ui->proxyPort->setEnabled(false);
    ui->proxyPort->setValidator(new QIntValidator(1, 65535, this));
    ui->proxyIpTor->setEnabled(false);
    ui->proxyPortTor->setEnabled(false);
    ui->proxyPortTor->setValidator(new QIntValidator(1, 65535, this));

    connect(ui->connectSocks, &QCheckBox::toggled, ui->proxyIp, &QValidatedLineEdit::setEnabled);
    connect(ui->connectSocks, &QCheckBox::toggled, ui->proxyPort, &QWidget::setEnabled);
    // Connected after the two enabling slots. Slots run in connection order, and the validation
    // reads whether the port field is enabled.
    connect(ui->connectSocks, &QCheckBox::toggled, this, &OptionsDialog::updateProxyValidationState);
    connect(ui->connectSocksTor, &QCheckBox::toggled, ui->proxyIpTor, &QValidatedLineEdit::setEnabled);
    connect(ui->connectSocksTor, &QCheckBox::toggled, ui->proxyPortTor, &QWidget::setEnabled);
    connect(ui->connectSocksTor, &QCheckBox::toggled, this, &OptionsDialog::updateProxyValidationState);

    // removeTab takes the page out of the tabs but does not delete it, so setModel can still map
    // the wallet fields.
    if (!enableWallet) ui->tabWidget->removeTab(ui->tabWidget->indexOf(ui->tabWallet));
    // On a small screen at a large scale the tabs scroll, above the buttons.
    GUIUtil::makeScrollable(ui->tabWidget);

    const QString product = tr("Vestralon Core");
    ui->korvaneAtStartup->setToolTip(ui->korvaneAtStartup->toolTip().arg(product));
    ui->korvaneAtStartup->setText(ui->korvaneAtStartup->text().arg(product));
    ui->lang->setToolTip(ui->lang->toolTip().arg(product));
    ui->lang->addItem(QString("(") + tr("default") + QString(")"), QVariant(""));
    for (const QString& langStr : QDir(":translations").entryList()) {
        const QLocale locale(langStr);
        // QLocale fills in a default country even for a bare code such as "de", so the country is
        // shown only when the file name carries one, as "pt_BR" does.
        if (langStr.contains("_")) {
            ui->lang->addItem(locale.nativeLanguageName() + QString(" - ") + locale.nativeCountryName() +
                                  QString(" (") + langStr + QString(")"),
                              QVariant(langStr));
        } else {
            ui->lang->addItem(locale.nativeLanguageName() + QString(" (") + langStr + QString(")"), QVariant(langStr));
        }
    }
    ui->thirdPartyTxUrls->setPlaceholderText("https://example.com/tx/%s");
    ui->unit->setModel(new KorvaneUnits(this));

    mapper = new QDataWidgetMapper(this);
    // Keeps edits out of the model until submit is called, so Cancel has nothing to undo.
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    // Vertical makes each mapped section a model row, so the OptionsModel constants passed to
    // addMapping are row numbers. Changing the orientation clears existing mappings, so it is set
    // before any are added.
    mapper->setOrientation(Qt::Vertical);

    ui->proxyIp->setCheckValidator(new ProxyAddressValidator(this));
    ui->proxyIpTor->setCheckValidator(new ProxyAddressValidator(this));
    connect(ui->proxyIp, &QValidatedLineEdit::validationDidChange, this, &OptionsDialog::updateProxyValidationState);
    connect(ui->proxyIpTor, &QValidatedLineEdit::validationDidChange, this, &OptionsDialog::updateProxyValidationState);
    connect(ui->proxyPort, &QLineEdit::textChanged, this, &OptionsDialog::updateProxyValidationState);
    connect(ui->proxyPortTor, &QLineEdit::textChanged, this, &OptionsDialog::updateProxyValidationState);
}

OptionsDialog::~OptionsDialog()
{
    // The fields outlive this part of the dialog: QDialog's destructor hides
    // the dialog, which takes their focus away and makes them report their
    // validity again, to a slot of an object that is no longer there.
    disconnect(ui->proxyIp, nullptr, this, nullptr);
    disconnect(ui->proxyIpTor, nullptr, this, nullptr);
    // Frees only the structure of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

void OptionsDialog::setModel(OptionsModel* _model)
{
    model = _model;
    if (model) {
        if (model->isRestartRequired()) showRestartWarning(true);
        const QString strLabel = model->getOverriddenByCommandLine();
        ui->overriddenByCommandLineLabel->setText(strLabel.isEmpty() ? tr("none") : strLabel);

        // Must come before the mappings, since replacing a mapper's model clears them.
        mapper->setModel(model);
        mapper->addMapping(ui->korvaneAtStartup, OptionsModel::StartOnSystemLogin);
        mapper->addMapping(ui->threadsScriptVerif, OptionsModel::ThreadsScriptVerif);
        mapper->addMapping(ui->databaseCache, OptionsModel::DatabaseCache);
        mapper->addMapping(ui->spendZeroConfChange, OptionsModel::SpendZeroConfChange);
        mapper->addMapping(ui->coinControlFeatures, OptionsModel::CoinControlFeatures);
        mapper->addMapping(ui->mapPortUpnp, OptionsModel::UseUPnP);
        mapper->addMapping(ui->allowIncoming, OptionsModel::Listen);
        mapper->addMapping(ui->connectSocks, OptionsModel::UseProxy);
        mapper->addMapping(ui->proxyIp, OptionsModel::ProxyIp);
        mapper->addMapping(ui->proxyPort, OptionsModel::ProxyPort);
        mapper->addMapping(ui->connectSocksTor, OptionsModel::UseSeparateProxyTor);
        mapper->addMapping(ui->proxyIpTor, OptionsModel::ProxyIpTor);
        mapper->addMapping(ui->proxyPortTor, OptionsModel::ProxyPortTor);
        mapper->addMapping(ui->hideTrayIcon, OptionsModel::HideTrayIcon);
        mapper->addMapping(ui->minimizeToTray, OptionsModel::MinimizeToTray);
        mapper->addMapping(ui->minimizeOnClose, OptionsModel::MinimizeOnClose);
        mapper->addMapping(ui->lang, OptionsModel::Language);
        mapper->addMapping(ui->unit, OptionsModel::DisplayUnit);
        mapper->addMapping(ui->thirdPartyTxUrls, OptionsModel::ThirdPartyTxUrls);
        GUIUtil::setupDialogFieldKeys(this, mapper);
        // Moves to the first index, which fills every mapped widget from the model; a mapping
        // added later would miss this load.
        mapper->toFirst();
        // Needs the proxy texts that toFirst has just loaded.
        updateDefaultProxyNets();
    }

    // Connected after loading, so loading itself warns of nothing.
    const auto warn = [this] { showRestartWarning(); };
    connect(ui->databaseCache, qOverload<int>(&QSpinBox::valueChanged), this, warn);
    connect(ui->threadsScriptVerif, qOverload<int>(&QSpinBox::valueChanged), this, warn);
    // Check boxes use clicked, which setChecked does not emit, so only the user's own action
    // raises the warning.
    connect(ui->spendZeroConfChange, &QCheckBox::clicked, this, warn);
    connect(ui->allowIncoming, &QCheckBox::clicked, this, warn);
    connect(ui->connectSocks, &QCheckBox::clicked, this, warn);
    connect(ui->connectSocksTor, &QCheckBox::clicked, this, warn);
    connect(ui->lang, &QValueComboBox::valueChanged, this, warn);
    connect(ui->thirdPartyTxUrls, &QLineEdit::textChanged, this, warn);
}

void OptionsDialog::setOkButtonState(bool fState) { ui->okButton->setEnabled(fState); }

void OptionsDialog::on_resetButton_clicked()
{
    if (!model) return;
    const QMessageBox::StandardButton btnRetVal = GUIUtil::askYesCancel(
        this, tr("Confirm options reset"),
        tr("Client restart required to activate changes.") + "<br><br>" +
            tr("Client will be shut down. Do you want to proceed?"));
    if (btnRetVal == QMessageBox::Cancel) return;
    // The mapper is not submitted on this path, so edits still pending in the fields do not
    // overwrite the reset values.
    model->Reset();
    QApplication::quit();
}

void OptionsDialog::on_okButton_clicked()
{
    mapper->submit();
    accept();
}

void OptionsDialog::on_cancelButton_clicked() { reject(); }

void OptionsDialog::on_hideTrayIcon_stateChanged(int fState)
{
    if (fState) {
        // Unticked before being disabled, so that OK saves false rather than a leftover tick.
        // Showing the tray icon again re-enables the box but does not restore the tick.
        ui->minimizeToTray->setChecked(false);
        ui->minimizeToTray->setEnabled(false);
    } else {
        ui->minimizeToTray->setEnabled(true);
    }
}

void OptionsDialog::showRestartWarning(bool fPersistent)
{
    ui->statusLabel->setStyleSheet("QLabel { color: red; }");
    if (fPersistent) {
        ui->statusLabel->setText(tr("Client restart required to activate changes."));
    } else {
        ui->statusLabel->setText(tr("This change would require a client restart."));
        // The temporary text goes after ten seconds. With the dialog as context object, the call
        // is dropped if the dialog is destroyed first.
        QTimer::singleShot(10000, this, &OptionsDialog::clearStatusLabel);
    }
}

void OptionsDialog::clearStatusLabel()
{
    ui->statusLabel->clear();
    // Brings the lasting warning back after a temporary message or a proxy error has replaced it.
    // The persistent form starts no timer, so the two methods do not keep calling each other.
    if (model && model->isRestartRequired()) showRestartWarning(true);
}

void OptionsDialog::updateProxyValidationState()
{
    // The integer validator lets "65536" stand as intermediate input, so a
    // port must also be acceptable to it, not only above 0.
    const auto portOk = [](const QLineEdit* port) {
        // A disabled port passes whatever it holds, since its proxy is off. In an enabled one,
        // empty text converts to 0 and fails.
        return !port->isEnabled() || (port->text().toInt() > 0 && port->hasAcceptableInput());
    };
    if (ui->proxyIp->isValid() && portOk(ui->proxyPort) && portOk(ui->proxyPortTor)) {
        setOkButtonState(ui->proxyIpTor->isValid());
        // Goes through clearStatusLabel rather than emptying the label directly, so a required
        // restart stays announced.
        clearStatusLabel();
    } else {
        setOkButtonState(false);
        ui->statusLabel->setStyleSheet("QLabel { color: red; }");
        ui->statusLabel->setText(tr("The supplied proxy address is invalid."));
    }
}

void OptionsDialog::updateDefaultProxyNets()
{
    // One record for all three: a network without a proxy keeps what the
    // previous query left in it.
    proxyType proxy;
    // Taken from the fields as loaded; setModel calls this once, so later typing does not move the
    // three boxes.
    const QString dialogText = ui->proxyIp->text() + QString(":") + ui->proxyPort->text();
    const struct {
        Network net;
        QCheckBox* box;
    } nets[] = {{NET_IPV4, ui->proxyReachIPv4}, {NET_IPV6, ui->proxyReachIPv6}, {NET_TOR, ui->proxyReachTor}};
    for (const auto& n : nets) {
        GetProxy(n.net, proxy);
        const QString proxyText = QString::fromStdString(proxy.proxy.ToStringIP()) + QString(":") +
                                  QString::number(proxy.proxy.GetPort());
        n.box->setChecked(proxyText == dialogText);
    }
}

ProxyAddressValidator::ProxyAddressValidator(QObject* parent) : QValidator(parent) {}

// Answers only Acceptable or Invalid, never Intermediate. Installed as a line edit's ordinary
// validator it would refuse keystrokes that leave an address unfinished, hence setCheckValidator
// in the constructor. The text and cursor position are left unchanged.
QValidator::State ProxyAddressValidator::validate(QString& input, int&) const
{
    const CService serv(LookupNumeric(input.toStdString().c_str(), 9050));
    return serv.IsValid() ? QValidator::Acceptable : QValidator::Invalid;
}
