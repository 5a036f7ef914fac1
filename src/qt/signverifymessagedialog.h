// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_SIGNVERIFYMESSAGEDIALOG_H
#define VESTRALON_QT_SIGNVERIFYMESSAGEDIALOG_H

#include <QDialog>

class CKeyID;
class PlatformStyle;
class QValidatedLineEdit;
class WalletModel;

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace Ui {
class SignVerifyMessageDialog;
}

// Signing a text message with one of the wallet's key-hash addresses, and
// checking such a signature (which needs no wallet). A signature is the
// Base64 text of the 65-byte recoverable compact signature over
// MessageHash(message), the form the message RPC commands share; the
// message is the UTF-8 form of the message box's plain text.
//
// Outcomes are shown only in the tab's status label (red for a failure,
// green for success); fields that caused a failure are marked invalid.
// Signing a locked wallet asks the wallet model to unlock it and locks it
// again when the signing ends; the private key lives only for that call.
//
// The wallet view makes one non-modal dialog per request. The wallet model
// is not owned. GUI thread only.
class SignVerifyMessageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SignVerifyMessageDialog(const PlatformStyle* platformStyle, QWidget* parent);
    ~SignVerifyMessageDialog();

    void setModel(WalletModel* model);
    // Puts the address into the tab's address field and moves the focus to
    // its message field.
    void setAddress_SM(const QString& address);
    void setAddress_VM(const QString& address);

    // Makes the tab current; shows the dialog when `show` is true.
    void showTab_SM(bool show);
    void showTab_VM(bool show);

protected:
    // A click into or focus on a watched field clears the current tab's
    // status; a click into the signature output selects it all.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    Ui::SignVerifyMessageDialog* ui;
    WalletModel* model;
    const PlatformStyle* platformStyle;

    // The key id of the address typed into `addressIn`; false with the
    // failure shown in `statusLabel` (and a script address's field marked
    // invalid) when the text is no address or no key-hash address.
    bool KeyOfAddress(QValidatedLineEdit* addressIn, QLabel* statusLabel, CKeyID& keyID);

private Q_SLOTS:
    // sign message
    void on_addressBookButton_SM_clicked();
    void on_pasteButton_SM_clicked();
    void on_signMessageButton_SM_clicked();
    void on_copySignatureButton_SM_clicked();
    void on_clearButton_SM_clicked();
    // verify message
    void on_addressBookButton_VM_clicked();
    void on_verifyMessageButton_VM_clicked();
    void on_clearButton_VM_clicked();
};

#endif // VESTRALON_QT_SIGNVERIFYMESSAGEDIALOG_H
