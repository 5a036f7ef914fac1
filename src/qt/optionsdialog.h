// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_OPTIONSDIALOG_H
#define VESTRALON_QT_OPTIONSDIALOG_H

#include <QDialog>
#include <QValidator>

class OptionsModel;
class QDataWidgetMapper;

namespace Ui {
class OptionsDialog;
}

// Accepts a numeric proxy address (IPv4 or IPv6 literal, optional port);
// host names are refused because nothing here resolves names. Used only as
// a check validator, so it never blocks typing.
class ProxyAddressValidator : public QValidator
{
    Q_OBJECT

public:
    explicit ProxyAddressValidator(QObject* parent);
    State validate(QString& input, int& pos) const override;
};

// The modal options window. Its widgets are bound to the options model's
// rows by a mapper that writes back only on OK (every mapped row, in the
// mapping order); Cancel writes nothing. An invalid proxy address or port
// disables OK. Reset clears the settings store (keeping the data directory)
// and quits the application. Build it for one exec(); GUI thread only.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    OptionsDialog(QWidget* parent, bool enableWallet);
    ~OptionsDialog() override;

    // Binds the model (not owned; may be null) and loads every widget from
    // it. Call once, before exec().
    void setModel(OptionsModel* model);

private Q_SLOTS:
    void setOkButtonState(bool fState);
    void on_resetButton_clicked();
    void on_okButton_clicked();
    void on_cancelButton_clicked();
    void on_hideTrayIcon_stateChanged(int fState);
    void showRestartWarning(bool fPersistent = false);
    void clearStatusLabel();
    void updateProxyValidationState();
    void updateDefaultProxyNets();

private:
    Ui::OptionsDialog* ui;
    OptionsModel* model = nullptr;
    QDataWidgetMapper* mapper;
};

#endif // VESTRALON_QT_OPTIONSDIALOG_H
