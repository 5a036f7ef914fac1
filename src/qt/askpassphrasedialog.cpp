// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/askpassphrasedialog.h>
#include "ui_askpassphrasedialog.h"

#include <qt/guiutil.h>
#include <qt/walletmodel.h>
#include <support/cleanse.h>
#include <util/secure_allocator.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace {

// Overwrites the field's text before emptying it, so the old text does not
// linger in the buffer the field gives back.
void SecureClearQLineEdit(QLineEdit* edit)
{
    edit->setText(QString(" ").repeated(edit->text().size()));
    edit->clear();
}

// The field's text as UTF-8 in `out`, whose room is reserved before it is
// filled so that it is never reallocated while it holds a passphrase; the
// intermediate bytes are wiped.
void ReadPassphrase(const QLineEdit* edit, SecureString& out)
{
    QByteArray utf8 = edit->text().toUtf8();
    // The field's limit counts UTF-16 units, but this string holds bytes, so the encoded text can
    // exceed MAX_PASSPHRASE_SIZE: 1024 times "é" gives 2048 bytes. Hence the larger of the two
    // sizes is reserved.
    out.reserve(std::max<size_t>(AskPassphraseDialog::MAX_PASSPHRASE_SIZE, utf8.size()));
    out.assign(utf8.constData(), utf8.size());
    memory_cleanse(utf8.data(), utf8.size());
}

} // namespace

// Field 1 takes the existing passphrase, fields 2 and 3 the new one and its repetition; accept()
// and textChanged() rely on this order. A mode only hides the fields it does not need, so accept()
// can read all three in every mode and gets empty strings from the hidden ones.
AskPassphraseDialog::AskPassphraseDialog(Mode _mode, QWidget* parent)
    : QDialog(parent), ui(new Ui::AskPassphraseDialog), mode(_mode)
{
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));

    for (QLineEdit* edit : {ui->passEdit1, ui->passEdit2, ui->passEdit3}) {
        edit->setMinimumSize(edit->sizeHint());
        edit->setMaxLength(MAX_PASSPHRASE_SIZE);
        // Key presses go to the focused field first, so the dialog has to filter its fields to see
        // the letters from which eventFilter() works out the Caps Lock state.
        edit->installEventFilter(this);
    }

    switch (mode) {
    case Encrypt:
        ui->warningLabel->setText(
            tr("Enter the new passphrase to the wallet.<br/>Please use a passphrase of <b>ten or more random "
               "characters</b>, or <b>eight or more words</b>."));
        ui->passLabel1->hide();
        ui->passEdit1->hide();
        setWindowTitle(tr("Encrypt wallet"));
        break;
    case Unlock:
        ui->warningLabel->setText(tr("This operation needs your wallet passphrase to unlock the wallet."));
        ui->passLabel2->hide();
        ui->passEdit2->hide();
        ui->passLabel3->hide();
        ui->passEdit3->hide();
        setWindowTitle(tr("Unlock wallet"));
        break;
    case Decrypt:
        ui->warningLabel->setText(tr("This operation needs your wallet passphrase to decrypt the wallet."));
        ui->passLabel2->hide();
        ui->passEdit2->hide();
        ui->passLabel3->hide();
        ui->passEdit3->hide();
        setWindowTitle(tr("Decrypt wallet"));
        break;
    case ChangePass:
        setWindowTitle(tr("Change passphrase"));
        ui->warningLabel->setText(tr("Enter the old passphrase and new passphrase to the wallet."));
        break;
    }
    // The signals are not connected yet, so this direct call gives OK its first state: disabled
    // while the fields the mode needs are empty.
    textChanged();
    connect(ui->passEdit1, &QLineEdit::textChanged, this, &AskPassphraseDialog::textChanged);
    connect(ui->passEdit2, &QLineEdit::textChanged, this, &AskPassphraseDialog::textChanged);
    connect(ui->passEdit3, &QLineEdit::textChanged, this, &AskPassphraseDialog::textChanged);
}

AskPassphraseDialog::~AskPassphraseDialog()
{
    // Clearing uses the widgets and fires their textChanged signals, whose slot uses the button
    // box, so it has to come before ui is deleted.
    secureClearPassFields();
    delete ui;
}

void AskPassphraseDialog::setModel(WalletModel* _model) { model = _model; }

// Reads and empties the fields once, then acts by mode. Leaving the switch without
// QDialog::accept() or QDialog::reject() keeps the dialog open with empty fields, so the user has
// to type everything again for another try.
void AskPassphraseDialog::accept()
{
    if (!model) return;

    SecureString oldpass, newpass1, newpass2;
    ReadPassphrase(ui->passEdit1, oldpass);
    ReadPassphrase(ui->passEdit2, newpass1);
    ReadPassphrase(ui->passEdit3, newpass2);
    // Clearing comes before the switch because the message boxes run their own event loop and the
    // wallet calls block; the fields are already empty during both. It also triggers
    // textChanged(), which disables OK until new text is entered.
    secureClearPassFields();

    switch (mode) {
    case Encrypt: {
        if (newpass1.empty() || newpass2.empty()) break;
        const QMessageBox::StandardButton retval = GUIUtil::askYesCancel(
            this, tr("Confirm wallet encryption"),
            tr("Warning: If you encrypt your wallet and lose your passphrase, you will <b>LOSE ALL OF YOUR "
               "VESTRALONS</b>!") +
                "<br><br>" + tr("Are you sure you wish to encrypt your wallet?"));
        // Any answer but Yes closes the whole dialog as rejected, before the wallet is touched.
        if (retval != QMessageBox::Yes) {
            QDialog::reject();
            break;
        }
        if (newpass1 != newpass2) {
            QMessageBox::critical(this, tr("Wallet encryption failed"), tr("The supplied passphrases do not match."));
            break;
        }
        if (model->setWalletEncrypted(true, newpass1)) {
            QMessageBox::warning(
                this, tr("Wallet encrypted"),
                "<qt>" +
                    tr("%1 will close now to finish the encryption process. Remember that encrypting your wallet "
                       "cannot fully protect your vestralons from being stolen by malware infecting your computer.")
                        .arg(tr("Vestralon Core")) +
                    "<br><br><b>" +
                    tr("IMPORTANT: Any previous backups you have made of your wallet file should be replaced with "
                       "the newly generated, encrypted wallet file. For security reasons, previous backups of the "
                       "unencrypted wallet file will become useless as soon as you start using the new, encrypted "
                       "wallet.") +
                    "</b>" + model->copiesWithPlainKeysText() + "</qt>");
            // quit() only asks the event loop to end and then returns, so the QDialog::accept()
            // after this branch still runs and closes the dialog.
            QApplication::quit();
        } else {
            QMessageBox::critical(this, tr("Wallet encryption failed"),
                                  tr("Wallet encryption failed due to an internal error. Your wallet was not "
                                     "encrypted."));
        }
        QDialog::accept();
        break;
    }
    case Unlock:
        if (model->setWalletLocked(false, oldpass)) {
            QDialog::accept();
        } else {
            QMessageBox::critical(this, tr("Wallet unlock failed"),
                                  tr("The passphrase entered for the wallet decryption was incorrect."));
        }
        break;
    case Decrypt:
        if (model->setWalletEncrypted(false, oldpass)) {
            QDialog::accept();
        } else {
            QMessageBox::critical(this, tr("Wallet decryption failed"),
                                  tr("The passphrase entered for the wallet decryption was incorrect."));
        }
        break;
    case ChangePass:
        // The two new entries are compared before the wallet is called, so a mistyped repetition
        // changes nothing and the old passphrase stays valid.
        if (newpass1 != newpass2) {
            QMessageBox::critical(this, tr("Wallet encryption failed"), tr("The supplied passphrases do not match."));
            break;
        }
        if (model->changePassphrase(oldpass, newpass1)) {
            QMessageBox::information(this, tr("Wallet encrypted"), tr("Wallet passphrase was successfully changed."));
            QDialog::accept();
        } else {
            QMessageBox::critical(this, tr("Wallet encryption failed"),
                                  tr("The passphrase entered for the wallet decryption was incorrect."));
        }
        break;
    }
}

// Recomputes after each edit whether OK can be pressed, from the fields the mode shows. Hidden
// fields must stay out of the test: they remain empty and would keep OK disabled for good.
void AskPassphraseDialog::textChanged()
{
    bool acceptable = false;
    switch (mode) {
    case Encrypt:
        acceptable = !ui->passEdit2->text().isEmpty() && !ui->passEdit3->text().isEmpty();
        break;
    case Unlock:
    case Decrypt:
        acceptable = !ui->passEdit1->text().isEmpty();
        break;
    case ChangePass:
        acceptable = !ui->passEdit1->text().isEmpty() && !ui->passEdit2->text().isEmpty() &&
                     !ui->passEdit3->text().isEmpty();
        break;
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(acceptable);
}

// Both detection paths, event() and eventFilter(), end here, so the flag and the label change
// together. An empty text removes the warning while the label keeps its place in the dialog.
void AskPassphraseDialog::setCapsLock(bool on)
{
    fCapsLock = on;
    ui->capsLabel->setText(on ? tr("Warning: The Caps Lock key is on!") : QString());
}

bool AskPassphraseDialog::event(QEvent* event)
{
    // Keys the focused field does not take (Caps Lock among them) reach the
    // dialog itself.
    if (event->type() == QEvent::KeyPress) {
        QKeyEvent* ke = static_cast<QKeyEvent*>(event);
        // The event says that Caps Lock was pressed but not which state that led to, so the last
        // known state is flipped. The flag starts as off; if that does not match the keyboard, the
        // next letter from a to z typed into a field corrects it through eventFilter().
        setCapsLock(ke->key() == Qt::Key_CapsLock ? !fCapsLock : fCapsLock);
    }
    return QDialog::event(event);
}

bool AskPassphraseDialog::eventFilter(QObject* object, QEvent* event)
{
    // A letter whose case disagrees with Shift means Caps Lock is on; one
    // that agrees means it is off. Digits and signs tell nothing.
    if (event->type() == QEvent::KeyPress) {
        QKeyEvent* ke = static_cast<QKeyEvent*>(event);
        const QString str = ke->text();
        if (!str.isEmpty()) {
            const QChar c = str.at(0);
            const bool fShift = (ke->modifiers() & Qt::ShiftModifier) != 0;
            // Without Shift, "A" switches the warning on and "a" switches it off. With Shift it is
            // the other way round: "a" meets this test, while "A" falls through to the next one.
            if ((fShift && c >= 'a' && c <= 'z') || (!fShift && c >= 'A' && c <= 'Z')) {
                setCapsLock(true);
            } else if (c.isLetter()) {
                setCapsLock(false);
            }
        }
    }
    // The key is only looked at, not consumed: the base class's result lets it go on to the field.
    return QDialog::eventFilter(object, event);
}

void AskPassphraseDialog::secureClearPassFields()
{
    SecureClearQLineEdit(ui->passEdit1);
    SecureClearQLineEdit(ui->passEdit2);
    SecureClearQLineEdit(ui->passEdit3);
}
