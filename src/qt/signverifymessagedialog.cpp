// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/signverifymessagedialog.h>
#include "ui_signverifymessagedialog.h"

#include <common/base58.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <qt/addressbookpage.h>
#include <qt/guiutil.h>
#include <qt/platformstyle.h>
#include <qt/walletmodel.h>
#include <rpc/misc.h>
#include <util/strencodings.h>

#include <QClipboard>
#include <QEvent>

#include <string>
#include <vector>

namespace {

// Signs and checks text messages on two tabs that follow the same path: KeyOfAddress turns the
// address text into a key id, DigestOf turns the message box into a digest, and ShowStatus writes
// the outcome into the tab's label. Signing then fetches the private key for that id and shows a
// signature; verifying recovers a public key from the signature and compares its id with the
// address's. Signing does nothing until setModel has supplied a wallet model, while verifying uses
// none. Both handlers return at the first failure, so the green text is reached only after every
// check has passed.
void ShowStatus(QLabel* label, bool fSuccess, const QString& text)
{
    label->setStyleSheet(fSuccess ? "QLabel { color: green; }" : "QLabel { color: red; }");
    label->setText(text);
}

// The digest a signature covers: the message box's plain text as UTF-8.
uint256 DigestOf(const QPlainTextEdit* messageIn)
{
    // Both tabs hash through this one function, so signer and verifier agree only when the texts
    // match byte for byte. One extra space or line break at the end of the message gives another
    // digest, and verification fails.
    return MessageHash(messageIn->document()->toPlainText().toStdString());
}

} // namespace

SignVerifyMessageDialog::SignVerifyMessageDialog(const PlatformStyle* _platformStyle, QWidget* parent)
    : QDialog(parent), ui(new Ui::SignVerifyMessageDialog), model(nullptr), platformStyle(_platformStyle)
{
    // Creates the widgets, so it has to precede every use of a ui member. It also connects the
    // on_..._clicked slots by object name at run time: renaming a button or its slot alone still
    // compiles but leaves the button without effect.
    ui->setupUi(this);

    ui->addressBookButton_SM->setIcon(platformStyle->SingleColorIcon(":/icons/address-book"));
    ui->pasteButton_SM->setIcon(platformStyle->SingleColorIcon(":/icons/editpaste"));
    ui->copySignatureButton_SM->setIcon(platformStyle->SingleColorIcon(":/icons/editcopy"));
    ui->signMessageButton_SM->setIcon(platformStyle->SingleColorIcon(":/icons/edit"));
    ui->clearButton_SM->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));
    ui->addressBookButton_VM->setIcon(platformStyle->SingleColorIcon(":/icons/address-book"));
    ui->verifyMessageButton_VM->setIcon(platformStyle->SingleColorIcon(":/icons/transaction_0"));
    ui->clearButton_VM->setIcon(platformStyle->SingleColorIcon(":/icons/remove"));

    ui->signatureOut_SM->setPlaceholderText(tr("Click \"Sign Message\" to generate signature"));
    ui->signatureIn_VM->setPlaceholderText(tr("Paste the signature (Base64 text) to verify here"));

    GUIUtil::setupAddressWidget(ui->addressIn_SM, this);
    GUIUtil::setupAddressWidget(ui->addressIn_VM, this);
    // Both calls make their field the dialog's focus proxy; either would
    // take the focus into its tab while the other tab is shown (Tab round
    // the chain passes the dialog). The tabs give their fields the focus.
    setFocusProxy(nullptr);

    // The six fields below report to eventFilter before they handle an event themselves. A field
    // left out of this list would keep an outdated status on screen while the user edits it.
    ui->addressIn_SM->installEventFilter(this);
    ui->messageIn_SM->installEventFilter(this);
    ui->signatureOut_SM->installEventFilter(this);
    ui->addressIn_VM->installEventFilter(this);
    ui->messageIn_VM->installEventFilter(this);
    ui->signatureIn_VM->installEventFilter(this);

    // Tab moves on to the next field, as everywhere else in the dialog; a
    // tab inside a message is pasted.
    ui->messageIn_SM->setTabChangesFocus(true);
    ui->messageIn_VM->setTabChangesFocus(true);

    ui->signatureOut_SM->setFont(GUIUtil::fixedPitchFont());
    ui->signatureIn_VM->setFont(GUIUtil::fixedPitchFont());
}

SignVerifyMessageDialog::~SignVerifyMessageDialog() { delete ui; }

bool SignVerifyMessageDialog::KeyOfAddress(QValidatedLineEdit* addressIn, QLabel* statusLabel, CKeyID& keyID)
{
    const CKorvaneAddress addr(addressIn->text().toStdString());
    if (!addr.IsValid()) {
        ShowStatus(statusLabel, false,
                   tr("The entered address is invalid.") + QString(" ") + tr("Please check the address and try again."));
        return false;
    }
    // A valid address can also stand for a script, which no single key can sign for, so a
    // successful parse is not enough. keyID may be used only when this method returns true.
    if (!addr.GetKeyID(keyID)) {
        addressIn->setValid(false);
        ShowStatus(statusLabel, false,
                   tr("The entered address does not refer to a key.") + QString(" ") +
                       tr("Please check the address and try again."));
        return false;
    }
    return true;
}

void SignVerifyMessageDialog::setModel(WalletModel* _model) { this->model = _model; }

void SignVerifyMessageDialog::setAddress_SM(const QString& address)
{
    ui->addressIn_SM->setText(address);
    // The message field is watched, so when it receives the focus eventFilter clears the result
    // that belonged to the previous address.
    ui->messageIn_SM->setFocus();
}

void SignVerifyMessageDialog::setAddress_VM(const QString& address)
{
    ui->addressIn_VM->setText(address);
    ui->messageIn_VM->setFocus();
}

void SignVerifyMessageDialog::showTab_SM(bool fShow)
{
    // Index 0 is the signing page and 1 the verifying page; eventFilter relies on the same
    // numbers. The page is switched before the focus is set, so that the focus goes to a field of
    // the page on show.
    ui->tabWidget->setCurrentIndex(0);
    ui->addressIn_SM->setFocus();
    if (fShow) this->show();
}

void SignVerifyMessageDialog::showTab_VM(bool fShow)
{
    ui->tabWidget->setCurrentIndex(1);
    ui->addressIn_VM->setFocus();
    if (fShow) this->show();
}

void SignVerifyMessageDialog::on_addressBookButton_SM_clicked()
{
    if (model && model->getAddressTableModel()) {
        // Signing offers the receiving book, because it takes a private key of this wallet; the
        // verifying tab offers the sending book, which holds other people's addresses. Leaving the
        // chooser without a choice keeps the address field as it was.
        AddressBookPage dlg(platformStyle, AddressBookPage::ChooseMode, AddressBookPage::ReceivingBook, this);
        dlg.setModel(model->getAddressTableModel());
        if (dlg.exec()) setAddress_SM(dlg.selectedAddress());
    }
}

void SignVerifyMessageDialog::on_pasteButton_SM_clicked() { setAddress_SM(QApplication::clipboard()->text()); }

void SignVerifyMessageDialog::on_signMessageButton_SM_clicked()
{
    if (!model) return;

    // A failed attempt leaves no old signature behind.
    ui->signatureOut_SM->clear();

    CKeyID keyID;
    // The address is checked before the unlock request, so nobody is asked for a passphrase on
    // behalf of an address that cannot sign anyway.
    if (!KeyOfAddress(ui->addressIn_SM, ui->statusLabel_SM, keyID)) return;

    // Lives until this function returns: a wallet that was locked is
    // locked again then.
    WalletModel::UnlockContext ctx(model->requestUnlock());
    if (!ctx.isValid()) {
        ShowStatus(ui->statusLabel_SM, false, tr("Wallet unlock was cancelled."));
        return;
    }

    // The key's bytes sit in wiped, locked memory and go with `key`.
    CKey key;
    // A well-formed key address that belongs to somebody else passes KeyOfAddress and is stopped
    // here, because the wallet holds no private key for it.
    if (!model->getPrivKey(keyID, key)) {
        ShowStatus(ui->statusLabel_SM, false, tr("Private key for the entered address is not available."));
        return;
    }

    std::vector<unsigned char> vchSig;
    if (!key.SignCompact(DigestOf(ui->messageIn_SM), vchSig)) {
        ShowStatus(ui->statusLabel_SM, false, QString("<nobr>") + tr("Message signing failed.") + QString("</nobr>"));
        return;
    }

    ShowStatus(ui->statusLabel_SM, true, QString("<nobr>") + tr("Message signed.") + QString("</nobr>"));
    // The 65 signature bytes become 88 characters: 22 groups of four, the last one ending in a
    // single padding sign.
    ui->signatureOut_SM->setText(QString::fromStdString(EncodeBase64(vchSig.data(), vchSig.size())));
}

void SignVerifyMessageDialog::on_copySignatureButton_SM_clicked()
{
    GUIUtil::setClipboard(ui->signatureOut_SM->text());
}

void SignVerifyMessageDialog::on_clearButton_SM_clicked()
{
    ui->addressIn_SM->clear();
    ui->messageIn_SM->clear();
    ui->signatureOut_SM->clear();
    ui->statusLabel_SM->clear();

    ui->addressIn_SM->setFocus();
}

void SignVerifyMessageDialog::on_addressBookButton_VM_clicked()
{
    if (model && model->getAddressTableModel()) {
        AddressBookPage dlg(platformStyle, AddressBookPage::ChooseMode, AddressBookPage::SendingBook, this);
        dlg.setModel(model->getAddressTableModel());
        if (dlg.exec()) setAddress_VM(dlg.selectedAddress());
    }
}

void SignVerifyMessageDialog::on_verifyMessageButton_VM_clicked()
{
    CKeyID keyID;
    if (!KeyOfAddress(ui->addressIn_VM, ui->statusLabel_VM, keyID)) return;

    bool fInvalid = false;
    const std::vector<unsigned char> vchSig =
        DecodeBase64(ui->signatureIn_VM->text().toStdString().c_str(), &fInvalid);
    // Only the Base64 form is judged at this point. Text that decodes cleanly into bytes that are
    // no usable signature is left for RecoverCompact to refuse.
    if (fInvalid) {
        ui->signatureIn_VM->setValid(false);
        ShowStatus(ui->statusLabel_VM, false,
                   tr("The signature could not be decoded.") + QString(" ") +
                       tr("Please check the signature and try again."));
        return;
    }

    CPubKey pubkey;
    if (!pubkey.RecoverCompact(DigestOf(ui->messageIn_VM), vchSig)) {
        ui->signatureIn_VM->setValid(false);
        ShowStatus(ui->statusLabel_VM, false,
                   tr("The signature did not match the message digest.") + QString(" ") +
                       tr("Please check the signature and try again."));
        return;
    }

    // Recovery can yield a public key even for an altered message, just not the signer's. This
    // comparison is therefore what ties the signature to the address. No field is marked, since
    // the address, the message or the signature may be the one that differs.
    if (!(pubkey.GetID() == keyID)) {
        ShowStatus(ui->statusLabel_VM, false,
                   QString("<nobr>") + tr("Message verification failed.") + QString("</nobr>"));
        return;
    }

    ShowStatus(ui->statusLabel_VM, true, QString("<nobr>") + tr("Message verified.") + QString("</nobr>"));
}

void SignVerifyMessageDialog::on_clearButton_VM_clicked()
{
    ui->addressIn_VM->clear();
    ui->signatureIn_VM->clear();
    ui->messageIn_VM->clear();
    ui->statusLabel_VM->clear();

    ui->addressIn_VM->setFocus();
}

bool SignVerifyMessageDialog::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        if (ui->tabWidget->currentIndex() == 0) {
            ui->statusLabel_SM->clear();

            // Select the whole signature, so it can be copied at once.
            if (object == ui->signatureOut_SM) {
                ui->signatureOut_SM->selectAll();
                // Swallows the event: if the line edit handled the mouse press itself, it would
                // place the cursor and drop the selection just made.
                return true;
            }
        } else if (ui->tabWidget->currentIndex() == 1) {
            ui->statusLabel_VM->clear();
        }
    }
    return QDialog::eventFilter(object, event);
}
