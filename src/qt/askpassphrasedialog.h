// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_ASKPASSPHRASEDIALOG_H
#define VESTRALON_QT_ASKPASSPHRASEDIALOG_H

// The modal dialog that encrypts the wallet, unlocks it, changes its
// passphrase, or (a mode the wallet refuses) decrypts it. The wallet view
// makes one per request with itself as parent, sets the model, runs exec()
// and destroys it.
//
// Passphrases are read only in accept(), into SecureStrings (locked memory,
// wiped when freed) that live until accept() returns; the fields are
// overwritten and emptied as soon as they are read and again when the
// dialog is destroyed, so no passphrase stays in a widget after a try. A
// successful encryption quits the application's event loop (the program
// shuts down; the wallet is reloaded encrypted on the next start).
// GUI thread only; the wallet operations block the interface until done.

#include <QDialog>

class WalletModel;

namespace Ui {
class AskPassphraseDialog;
}

class AskPassphraseDialog : public QDialog
{
    Q_OBJECT

public:
    enum Mode {
        Encrypt,    // ask for a new passphrase twice and encrypt
        Unlock,     // ask for the passphrase and unlock
        ChangePass, // ask for the old passphrase and the new one twice
        Decrypt     // ask for the passphrase and decrypt
    };

    // The longest passphrase a field takes, in characters.
    static constexpr int MAX_PASSPHRASE_SIZE = 1024;

    explicit AskPassphraseDialog(Mode mode, QWidget* parent);
    ~AskPassphraseDialog() override;

    // Not owned. Without a model, OK does nothing.
    void setModel(WalletModel* model);

    void accept() override;

    // Whether the Caps Lock warning is shown.
    bool capsLockWarning() const { return fCapsLock; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private Q_SLOTS:
    void textChanged();
    void secureClearPassFields();

private:
    Ui::AskPassphraseDialog* ui;
    Mode mode;
    WalletModel* model = nullptr;
    bool fCapsLock = false;

    void setCapsLock(bool on);
};

#endif // VESTRALON_QT_ASKPASSPHRASEDIALOG_H
