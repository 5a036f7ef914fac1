// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The passphrase dialog over a real wallet file: which fields each mode
// needs, mismatched and wrong passphrases (dialog open, fields emptied), a
// cancelled and a successful encryption (the application is told to quit,
// and db5.3_dump of the file shows the master key and only encrypted keys,
// never the passphrase), unlocking, changing and the refused decryption,
// the Caps Lock hint from key events, the field length limit and the
// clearing of the fields when the dialog goes.

#include <qt/test/util/guitest.h>

#include <key/key.h>
#include <qt/askpassphrasedialog.h>
#include <qt/walletmodel.h>
#include <util/config.h>
#include <wallet/db.h>
#include <wallet/wallet.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

namespace {

struct BoxSeen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
};

// Arms a reader of the next modal box that records it and presses `press`;
// `then` (when given) is armed before the press, for the box that follows.
void ReadNextBox(BoxSeen& seen, QMessageBox::StandardButton press, std::function<void()> then = {})
{
    GuiTest::OnNextModal([&seen, press, then](QWidget* w) {
        QMessageBox* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.seen = true;
        if (then) then();
        box->button(press)->click();
    });
}

// A wallet on its own file of the data directory and its model; a new
// file gets an HD seed and a few pool keys. Closing it leaves the file
// complete on its own (checkpointed and detached from the environment).
struct FileWallet {
    std::unique_ptr<CWallet> wallet;
    std::unique_ptr<WalletModel> model;
    explicit FileWallet(const std::string& file, bool fresh = true)
    {
        wallet.reset(new CWallet(file));
        bool fFirstRun = false;
        QCOMPARE(int(wallet->LoadWallet(fFirstRun)), int(WALLETDB_LOAD_OK));
        if (fresh) {
            LOCK(wallet->cs_wallet);
            QVERIFY(wallet->SetHDMasterKey(wallet->GenerateNewHDMasterKey()));
            QVERIFY(wallet->TopUpKeyPool(3));
        }
        model.reset(new WalletModel(nullptr, wallet.get(), nullptr));
    }
    ~FileWallet()
    {
        model.reset();
        wallet.reset();
        bitdb.Flush(false);
    }
};

QLineEdit* Field(AskPassphraseDialog& dlg, int n)
{
    return dlg.findChild<QLineEdit*>(QString("passEdit%1").arg(n));
}

QPushButton* OkButton(AskPassphraseDialog& dlg)
{
    return dlg.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok);
}

void Type(AskPassphraseDialog& dlg, int n, const QString& text) { Field(dlg, n)->setText(text); }

bool FieldsEmpty(AskPassphraseDialog& dlg)
{
    return Field(dlg, 1)->text().isEmpty() && Field(dlg, 2)->text().isEmpty() && Field(dlg, 3)->text().isEmpty();
}

QByteArray DumpWallet(const std::string& file)
{
    QProcess dump;
    dump.start("db5.3_dump", {"-p", QString::fromStdString((GetDataDir() / file).string())});
    if (!dump.waitForFinished(20000) || dump.exitCode() != 0) return {};
    return dump.readAllStandardOutput();
}

} // namespace

class AskPassphraseDialogTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<ECCVerifyHandle> eccHandle;

private Q_SLOTS:
    void initTestCase()
    {
        ECC_Start();
        eccHandle.reset(new ECCVerifyHandle());
    }
    void cleanupTestCase()
    {
        bitdb.Flush(true);
        eccHandle.reset();
        ECC_Stop();
    }

    void titlesFieldsAndOkButton()
    {
        const struct {
            AskPassphraseDialog::Mode mode;
            const char* title;
            bool shown[3];
            // Which fields must hold text before OK is enabled.
            bool needed[3];
        } cases[] = {
            {AskPassphraseDialog::Encrypt, "Encrypt wallet", {false, true, true}, {false, true, true}},
            {AskPassphraseDialog::Unlock, "Unlock wallet", {true, false, false}, {true, false, false}},
            {AskPassphraseDialog::ChangePass, "Change passphrase", {true, true, true}, {true, true, true}},
            {AskPassphraseDialog::Decrypt, "Decrypt wallet", {true, false, false}, {true, false, false}},
        };
        for (const auto& c : cases) {
            AskPassphraseDialog dlg(c.mode, nullptr);
            dlg.show();
            QCOMPARE(dlg.windowTitle(), QString(c.title));
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(Field(dlg, i + 1)->isVisible(), c.shown[i]);
                QCOMPARE(dlg.findChild<QLabel*>(QString("passLabel%1").arg(i + 1))->isVisible(), c.shown[i]);
            }
            QVERIFY(!OkButton(dlg)->isEnabled());
            // Filling the needed fields one by one: OK only after the last.
            int last = -1;
            for (int i = 0; i < 3; ++i)
                if (c.needed[i]) last = i;
            for (int i = 0; i < 3; ++i) {
                if (!c.needed[i]) continue;
                Type(dlg, i + 1, "x");
                QCOMPARE(OkButton(dlg)->isEnabled(), i == last);
            }
            Type(dlg, last + 1, "");
            QVERIFY(!OkButton(dlg)->isEnabled());
        }
    }

    void fieldsTakeAtMost1024Characters()
    {
        AskPassphraseDialog dlg(AskPassphraseDialog::ChangePass, nullptr);
        for (int n = 1; n <= 3; ++n) {
            Field(dlg, n)->setText(QString(1023, 'p'));
            Field(dlg, n)->setCursorPosition(1023);
            QTest::keyClicks(Field(dlg, n), "qr");
            QCOMPARE(Field(dlg, n)->text().size(), 1024);
            QVERIFY(Field(dlg, n)->text().endsWith("pq"));
        }
    }

    void capsLockHint()
    {
        AskPassphraseDialog dlg(AskPassphraseDialog::Unlock, nullptr);
        QLabel* caps = dlg.findChild<QLabel*>("capsLabel");
        QLineEdit* edit = Field(dlg, 1);
        const QString warning = "Warning: The Caps Lock key is on!";
        const struct {
            char key;
            Qt::KeyboardModifiers mods;
            bool after;
        } steps[] = {
            {'A', Qt::NoModifier, true},      // capital without Shift
            {'1', Qt::NoModifier, true},      // a digit changes nothing
            {'a', Qt::NoModifier, false},     // small without Shift
            {'a', Qt::ShiftModifier, true},   // small with Shift
            {'A', Qt::ShiftModifier, false},  // capital with Shift
            {'%', Qt::ShiftModifier, false},  // a sign changes nothing
        };
        for (const auto& s : steps) {
            QTest::keyClick(edit, s.key, s.mods);
            QCOMPARE(dlg.capsLockWarning(), s.after);
            QCOMPARE(caps->text(), s.after ? warning : QString());
        }
        // A non-Latin letter in the expected case clears the hint too.
        QTest::keyClick(edit, 'A');
        QVERIFY(dlg.capsLockWarning());
        QKeyEvent ae(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("ä"));
        QApplication::sendEvent(edit, &ae);
        QVERIFY(!dlg.capsLockWarning());
        // The Caps Lock key itself (not taken by the field) toggles it.
        QTest::keyClick(&dlg, Qt::Key_CapsLock);
        QVERIFY(dlg.capsLockWarning());
        QCOMPARE(caps->text(), warning);
        QTest::keyClick(&dlg, Qt::Key_CapsLock);
        QVERIFY(!dlg.capsLockWarning());
        QCOMPARE(caps->text(), QString());
    }

    void fieldsOverwrittenWhenTheDialogGoes()
    {
        QStringList seen;
        {
            AskPassphraseDialog dlg(AskPassphraseDialog::Unlock, nullptr);
            Type(dlg, 1, "secret");
            connect(Field(dlg, 1), &QLineEdit::textChanged, this, [&](const QString& t) { seen << t; });
        }
        // Blanks of the same length first, then nothing.
        QCOMPARE(seen, QStringList({"      ", ""}));
    }

    void withoutModelOkDoesNothing()
    {
        AskPassphraseDialog dlg(AskPassphraseDialog::Unlock, nullptr);
        Type(dlg, 1, "pw");
        dlg.accept();
        QCOMPARE(Field(dlg, 1)->text(), QString("pw"));
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void encryptMismatchedAndCancelled()
    {
        FileWallet w("mismatch.dat");
        {
            AskPassphraseDialog dlg(AskPassphraseDialog::Encrypt, nullptr);
            dlg.setModel(w.model.get());
            dlg.show();
            Type(dlg, 2, "one passphrase");
            Type(dlg, 3, "another passphrase");
            BoxSeen question, failure;
            ReadNextBox(question, QMessageBox::Yes, [&] { ReadNextBox(failure, QMessageBox::Ok); });
            dlg.accept();
            QCOMPARE(question.title, QString("Confirm wallet encryption"));
            QVERIFY(question.text.contains("<b>LOSE ALL OF YOUR VESTRALONS</b>!<br><br>Are you sure"));
            QCOMPARE(failure.title, QString("Wallet encryption failed"));
            QCOMPARE(failure.text, QString("The supplied passphrases do not match."));
            QCOMPARE(failure.icon, QMessageBox::Critical);
            QVERIFY(dlg.isVisible());
            QVERIFY(FieldsEmpty(dlg));
        }
        {
            AskPassphraseDialog dlg(AskPassphraseDialog::Encrypt, nullptr);
            dlg.setModel(w.model.get());
            dlg.show();
            Type(dlg, 2, "same");
            Type(dlg, 3, "same");
            BoxSeen question;
            ReadNextBox(question, QMessageBox::Cancel);
            dlg.accept();
            QVERIFY(question.seen);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(FieldsEmpty(dlg));
        }
        QCOMPARE(w.model->getEncryptionStatus(), WalletModel::Unencrypted);
    }

    // Encrypts, then unlocks (wrong, right), changes the passphrase (wrong
    // old one, mismatch, success) and tries to decrypt.
    void encryptUnlockChangeDecrypt()
    {
        const QString pass = "tiger lamp orbit 7 velvet";
        const std::string file = "encrypt.dat";
        {
            FileWallet w(file);
            AskPassphraseDialog dlg(AskPassphraseDialog::Encrypt, nullptr);
            dlg.setModel(w.model.get());
            dlg.show();
            Type(dlg, 2, pass);
            Type(dlg, 3, pass);
            BoxSeen question, done;
            ReadNextBox(question, QMessageBox::Yes, [&] { ReadNextBox(done, QMessageBox::Ok); });
            // The dialog ends the application's event loop (and so the
            // program) once the user closed the notice.
            QTimer::singleShot(0, &dlg, [&] { dlg.accept(); });
            QTimer guard;
            guard.setSingleShot(true);
            connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
            guard.start(30000);
            QCOMPARE(QCoreApplication::exec(), 0);
            QCOMPARE(done.title, QString("Wallet encrypted"));
            QCOMPARE(done.icon, QMessageBox::Warning);
            QVERIFY(done.text.startsWith("<qt>Vestralon Core will close now to finish the encryption process."));
            QVERIFY(done.text.contains("<br><br><b>IMPORTANT: Any previous backups"));
            QVERIFY(done.text.endsWith("</b></qt>"));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(FieldsEmpty(dlg));
            QCOMPARE(w.model->getEncryptionStatus(), WalletModel::Locked);
        }

        // The file as Berkeley DB's own dumper reads it: one master key
        // record, encrypted keys, no plain key and not the passphrase.
        const QByteArray dump = DumpWallet(file);
        QVERIFY(!dump.isEmpty());
        QCOMPARE(dump.count("\\04mkey\\01\\00\\00\\00"), 1);
        QVERIFY(dump.contains("\\04ckey"));
        QVERIFY(!QRegularExpression("^ \\\\03key", QRegularExpression::MultilineOption).match(dump).hasMatch());
        QVERIFY(!dump.contains(pass.toUtf8()));

        FileWallet w(file, false);
        QCOMPARE(w.model->getEncryptionStatus(), WalletModel::Locked);
        {
            AskPassphraseDialog dlg(AskPassphraseDialog::Unlock, nullptr);
            dlg.setModel(w.model.get());
            dlg.show();
            Type(dlg, 1, "not it");
            BoxSeen failure;
            ReadNextBox(failure, QMessageBox::Ok);
            dlg.accept();
            QCOMPARE(failure.title, QString("Wallet unlock failed"));
            QCOMPARE(failure.text, QString("The passphrase entered for the wallet decryption was incorrect."));
            QVERIFY(dlg.isVisible());
            QVERIFY(FieldsEmpty(dlg));
            QCOMPARE(w.model->getEncryptionStatus(), WalletModel::Locked);

            Type(dlg, 1, pass);
            dlg.accept();
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(FieldsEmpty(dlg));
            QCOMPARE(w.model->getEncryptionStatus(), WalletModel::Unlocked);
        }

        const QString newPass = "new one 4 the wallet";
        const struct {
            QString old, new1, new2;
            const char* title;
            const char* text;
            QMessageBox::Icon icon;
            bool closes;
        } changes[] = {
            {"wrong", newPass, newPass, "Wallet encryption failed",
             "The passphrase entered for the wallet decryption was incorrect.", QMessageBox::Critical, false},
            {pass, newPass, newPass + "x", "Wallet encryption failed", "The supplied passphrases do not match.",
             QMessageBox::Critical, false},
            {pass, newPass, newPass, "Wallet encrypted", "Wallet passphrase was successfully changed.",
             QMessageBox::Information, true},
        };
        for (const auto& c : changes) {
            AskPassphraseDialog dlg(AskPassphraseDialog::ChangePass, nullptr);
            dlg.setModel(w.model.get());
            dlg.show();
            Type(dlg, 1, c.old);
            Type(dlg, 2, c.new1);
            Type(dlg, 3, c.new2);
            BoxSeen box;
            ReadNextBox(box, QMessageBox::Ok);
            dlg.accept();
            QCOMPARE(box.title, QString(c.title));
            QCOMPARE(box.text, QString(c.text));
            QCOMPARE(box.icon, c.icon);
            QCOMPARE(dlg.isVisible(), !c.closes);
            QVERIFY(FieldsEmpty(dlg));
        }
        // The change locked the wallet; the new passphrase opens it.
        QCOMPARE(w.model->getEncryptionStatus(), WalletModel::Locked);
        QVERIFY(!w.model->setWalletLocked(false, SecureString(pass.toStdString().c_str())));
        QVERIFY(w.model->setWalletLocked(false, SecureString(newPass.toStdString().c_str())));

        AskPassphraseDialog dlg(AskPassphraseDialog::Decrypt, nullptr);
        dlg.setModel(w.model.get());
        dlg.show();
        Type(dlg, 1, newPass);
        BoxSeen failure;
        ReadNextBox(failure, QMessageBox::Ok);
        dlg.accept();
        QCOMPARE(failure.title, QString("Wallet decryption failed"));
        QCOMPARE(failure.text, QString("The passphrase entered for the wallet decryption was incorrect."));
        QVERIFY(dlg.isVisible());
        QVERIFY(FieldsEmpty(dlg));
        QVERIFY(w.wallet->IsEncrypted());
    }
};

VESTRALON_QTEST_MAIN(AskPassphraseDialogTests)
#include "askpassphrasedialog_tests.moc"
