// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The sign and verify message dialog over a wallet on a file. Signatures
// made in the dialog are checked by Python (python3-ecdsa recovers the key
// from the compact signature over a digest built there; its hash160 must be
// the address's payload) and by the verifymessage command; every failure
// shows its text; a locked wallet is asked to unlock and locked again.

#include <qt/test/util/guitest.h>
#include <qt/test/util/pagetest.h>

#include <common/base58.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <qt/addressbookpage.h>
#include <qt/guiutil.h>
#include <qt/platformstyle.h>
#include <qt/qvalidatedlineedit.h>
#include <qt/signverifymessagedialog.h>
#include <qt/walletmodel.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <util/strencodings.h>
#include <wallet/wallet.h>

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <memory>

namespace {

// Drives SignVerifyMessageDialog through its own widgets: text goes into the fields, a button is
// clicked, and the status label, its style sheet and the invalid marks are read back. The tests
// with a wallet open their own wallet file and wrap it in a WalletModel, then hand that to a
// dialog. Results are cross-checked outside the dialog by RpcVerify and PythonRecover. The setup
// object and the global command table are shared, so initTestCase has to run before style() or
// RpcVerify is used.
const char* const RED = "QLabel { color: red; }";
const char* const GREEN = "QLabel { color: green; }";

// Takes a key hash or a script hash alike; the failure tables pass a CScriptID to get a
// well-formed address that has no key behind it.
QString AddressOf(const CTxDestination& dest) { return QString::fromStdString(CKorvaneAddress(dest).ToString()); }

// Draws a key from the wallet's pool under cs_wallet and returns its address, so the wallet holds
// the private key and can sign for it. Two calls are used to get two different signers.
QString NewWalletAddress(CWallet& wallet)
{
    CPubKey key;
    LOCK(wallet.cs_wallet);
    // An empty string reports the failure, since the QVERIFY family returns without a value and
    // cannot be used in a function that returns a QString.
    if (!wallet.GetKeyFromPool(key)) return QString();
    return AddressOf(key.GetID());
}

// verifymessage through the command table, as the server runs it.
bool RpcVerify(const QString& address, const QString& signature, const QString& message)
{
    // Returns the command's verdict. An error raised by the command leaves here as a thrown
    // UniValue, which verifyFailures catches and counts as a result distinct from false.
    JSONRPCRequest req;
    req.strMethod = "verifymessage";
    req.params = UniValue(UniValue::VARR);
    // Positional order is address, signature, message. Fields::Verify takes the message before the
    // signature, and as all are strings a swap would still compile.
    req.params.push_back(address.toStdString());
    req.params.push_back(signature.toStdString());
    req.params.push_back(message.toStdString());
    return tableRPC.execute(req).get_bool();
}

// The key-hash address Python recovers from the signature over the message
// (the oracle builds the digest from the message bytes itself).
QString PythonRecover(const QString& message, const QString& signature)
{
    const QByteArray utf8 = message.toUtf8();
    // The request is one line split by spaces, so an empty message needs a visible placeholder: ""
    // is sent as "-", while "m" is sent as "6d". Hex also keeps spaces and line breaks inside a
    // message from splitting the request.
    const QByteArray hex = utf8.isEmpty() ? QByteArray("-") : utf8.toHex();
    bool ok = false;
    const QByteArray out =
        GuiTest::RunPython("rpc_raw_ref.py", {}, "recover regtest " + hex + " " + signature.toLatin1() + "\n", &ok);
    // Trimming drops the line end of the script's output so that the result compares equal to an
    // address. The failure text matches no address, so a broken Python run fails the caller's
    // QCOMPARE.
    return ok ? QString::fromLatin1(out).trimmed() : QString("python failed");
}

// The dialog's widgets by object name.
struct Fields {
    // These pointers are borrowed: the widgets belong to the dialog, so a Fields object must not
    // be used after its dialog is gone.
    QTabWidget* tabs;
    QValidatedLineEdit* addressSM;
    QPlainTextEdit* messageSM;
    QLineEdit* signatureSM;
    QLabel* statusSM;
    QValidatedLineEdit* addressVM;
    QPlainTextEdit* messageVM;
    QValidatedLineEdit* signatureVM;
    QLabel* statusVM;
    QPushButton* sign;
    QPushButton* verify;
    // findChild gives null for a name that does not exist, and nothing here checks for it.
    // Renaming an object in the form means changing the name here as well.
    explicit Fields(QWidget* d)
        : tabs(d->findChild<QTabWidget*>("tabWidget")), addressSM(d->findChild<QValidatedLineEdit*>("addressIn_SM")),
          messageSM(d->findChild<QPlainTextEdit*>("messageIn_SM")),
          signatureSM(d->findChild<QLineEdit*>("signatureOut_SM")), statusSM(d->findChild<QLabel*>("statusLabel_SM")),
          addressVM(d->findChild<QValidatedLineEdit*>("addressIn_VM")),
          messageVM(d->findChild<QPlainTextEdit*>("messageIn_VM")),
          signatureVM(d->findChild<QValidatedLineEdit*>("signatureIn_VM")),
          statusVM(d->findChild<QLabel*>("statusLabel_VM")),
          sign(d->findChild<QPushButton*>("signMessageButton_SM")),
          verify(d->findChild<QPushButton*>("verifyMessageButton_VM"))
    {
    }
    // Signs in the dialog; the signature text (empty on failure).
    QString Sign(const QString& address, const QString& message)
    {
        // Goes through the same path as a user: the tab is chosen first, then the fields are
        // filled and the button is clicked. click() runs the connected slot before it returns, so
        // the result can be read at once.
        tabs->setCurrentIndex(0);
        addressSM->setText(address);
        messageSM->setPlainText(message);
        sign->click();
        // The text is whatever the field holds after the click. It is empty on failure because the
        // dialog empties it, which signFailures proves by planting old text first.
        return signatureSM->text();
    }
    void Verify(const QString& address, const QString& message, const QString& signature)
    {
        // Returns nothing; callers read statusVM and the invalid marks afterwards.
        tabs->setCurrentIndex(1);
        addressVM->setText(address);
        messageVM->setPlainText(message);
        signatureVM->setText(signature);
        verify->click();
    }
};

// The field shows an invalid entry through its own style sheet, so a non-empty sheet is read as
// the mark, whatever its colours are.
bool ShownInvalid(QValidatedLineEdit* e) { return !e->styleSheet().isEmpty(); }

} // namespace

// Qt Test runs the private slots in the order of declaration, between initTestCase and
// cleanupTestCase. The slots that need a wallet use different file names, so keys and address book
// entries of one do not reach another.
class SignVerifyTests : public QObject
{
    Q_OBJECT

    std::unique_ptr<GuiTest::WalletPagesSetup> setup;
    // Dereferences setup, so it is valid only between initTestCase and cleanupTestCase.
    const PlatformStyle* style() const { return setup->Style(); }

private Q_SLOTS:
    void initTestCase()
    {
        setup.reset(new GuiTest::WalletPagesSetup);
        // Fills the global table that RpcVerify executes from.
        RegisterMiscRPCCommands(tableRPC);
        // Warm-up is ended only if it is still on; RpcVerify then meets the table in the state of
        // a started server.
        if (RPCIsInWarmup(nullptr)) SetRPCWarmupFinished();
    }
    void cleanupTestCase() { setup.reset(); }

    // The form as the user first sees it.
    void form()
    {
        // No model is set on this dialog, which the signing check further down depends on.
        SignVerifyMessageDialog dlg(style(), nullptr);
        Fields f(&dlg);
        QCOMPARE(dlg.windowTitle(), QString("Signatures - Sign / Verify a Message"));
        QCOMPARE(f.tabs->currentIndex(), 0);
        QCOMPARE(f.tabs->tabText(0), QString("&Sign Message"));
        QCOMPARE(f.tabs->tabText(1), QString("&Verify Message"));
        QCOMPARE(f.signatureSM->placeholderText(), QString("Click \"Sign Message\" to generate signature"));
        QVERIFY(f.signatureSM->isReadOnly());
        QCOMPARE(f.signatureSM->font().family(), GUIUtil::fixedPitchFont().family());
        QCOMPARE(f.signatureVM->font().family(), GUIUtil::fixedPitchFont().family());
        QVERIFY(f.addressSM->placeholderText().startsWith("Enter a Vestralon address (e.g. "));
        QCOMPARE(f.sign->text(), QString("Sign &Message"));
        QCOMPARE(f.verify->text(), QString("Verify &Message"));
        for (const char* name : {"addressBookButton_SM", "pasteButton_SM", "copySignatureButton_SM",
                                 "signMessageButton_SM", "clearButton_SM", "addressBookButton_VM",
                                 "verifyMessageButton_VM", "clearButton_VM"}) {
            QPushButton* b = dlg.findChild<QPushButton*>(name);
            // The null test comes first, so a missing button fails with its name instead of being
            // dereferenced.
            QVERIFY2(b && !b->icon().isNull() && !b->autoDefault(), name);
        }
        QCOMPARE(dlg.findChild<QPushButton*>("addressBookButton_SM")->shortcut(), QKeySequence("Alt+A"));
        QCOMPARE(dlg.findChild<QPushButton*>("pasteButton_SM")->shortcut(), QKeySequence("Alt+P"));
        // Without a wallet model signing does nothing.
        f.Sign("x", "y");
        // With a model, an unusable address gives an error text, as signFailures shows. The empty
        // status here means the missing model ends the attempt before the address is judged.
        QCOMPARE(f.statusSM->text(), QString());
        // The argument true also shows the dialog, not just the tab.
        dlg.showTab_VM(true);
        QCOMPARE(f.tabs->currentIndex(), 1);
        QVERIFY(dlg.isVisible());
        dlg.showTab_SM(false);
        QCOMPARE(f.tabs->currentIndex(), 0);
    }

    // Signatures made here, checked by Python, by the command and by the
    // verify tab; one changed character or a lost line break fails.
    void signaturesAgainstPythonAndRpc()
    {
        // Wallet, model and dialog are declared in this order because each later one keeps a
        // pointer to the one before; destruction runs in reverse, so no pointer outlives its
        // target.
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("sign.dat");
        QVERIFY(wallet);
        WalletModel model(style(), wallet.get(), nullptr);
        // A key in the old uncompressed form signs with the other header.
        CKey uncompressed;
        // The flag false asks for an uncompressed public key. Its serialised form differs, and so
        // do its hash and address, even for the same secret.
        uncompressed.MakeNewKey(false);
        {
            // AddKeyPubKey is called with cs_wallet held; the block releases the lock before the
            // dialog starts to sign.
            LOCK(wallet->cs_wallet);
            QVERIFY(wallet->AddKeyPubKey(uncompressed, uncompressed.GetPubKey()));
        }
        SignVerifyMessageDialog dlg(style(), nullptr);
        dlg.setModel(&model);
        Fields f(&dlg);

        // The order matters: the header check in the loop takes addresses[0] to be the compressed
        // key and the other to be the uncompressed one.
        const QStringList addresses{NewWalletAddress(*wallet), AddressOf(uncompressed.GetPubKey().GetID())};
        // Covers empty text, inner and trailing line breaks, non-ASCII text and outer spaces,
        // which trimming or a wrong encoding would change. The literal is split before "e" because
        // a hex escape takes every hex digit that follows, so "\x9fe" would be read as one escape.
        const QStringList messages{"hello, world", "", "two\nlines\n", QString::fromUtf8("Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93"),
                                   "  spaces\tand a tab  "};
        for (const QString& addr : addresses) {
            for (const QString& msg : messages) {
                const QString sig = f.Sign(addr, msg);
                QCOMPARE(f.statusSM->text(), QString("<nobr>Message signed.</nobr>"));
                QCOMPARE(f.statusSM->styleSheet(), QString(GREEN));
                // A compact signature is 1 header byte plus two 32-byte numbers, 65 bytes in all.
                // Base64 turns each started group of 3 bytes into 4 characters: 22 groups, 88
                // characters.
                QCOMPARE(sig.size(), 88);
                const QByteArray raw = QByteArray::fromBase64(sig.toLatin1());
                QCOMPARE(raw.size(), 65);
                // The header is 27 plus a recovery id of 0 to 3, plus 4 for a compressed key. So
                // 27 to 30 means uncompressed and 31 to 34 compressed, and 31 is the dividing
                // value.
                QCOMPARE(int(quint8(raw[0])) >= 31, addr == addresses[0]); // 27 + 4 when compressed

                // Recovery yields the address itself, so a match proves the key, the message bytes
                // and the compression flag together.
                QCOMPARE(PythonRecover(msg, sig), addr);
                QVERIFY(RpcVerify(addr, sig, msg));
                QVERIFY(!RpcVerify(addr, sig, msg + "x"));

                f.Verify(addr, msg, sig);
                QCOMPARE(f.statusVM->text(), QString("<nobr>Message verified.</nobr>"));
                QCOMPARE(f.statusVM->styleSheet(), QString(GREEN));
                // Makes a message that is sure to differ: "" becomes "a" and then "Q", "hello,
                // world" becomes "Qello, world", and a leading "Q" would become "q".
                QString changed = msg.isEmpty() ? QString("a") : msg;
                changed[0] = changed[0] == 'Q' ? 'q' : 'Q';
                f.Verify(addr, changed, sig);
                // The signature still decodes and a key is recovered, but it is a different key.
                // That is why this text appears and not the one about the message digest.
                QCOMPARE(f.statusVM->text(), QString("<nobr>Message verification failed.</nobr>"));
                QCOMPARE(f.statusVM->styleSheet(), QString(RED));
            }
        }
        // Line breaks count.
        const QString sig = f.Sign(addresses[0], "line\n");
        // The missing break is the last character, where a trimming field or digest would hide the
        // difference.
        f.Verify(addresses[0], "line", sig);
        QCOMPARE(f.statusVM->text(), QString("<nobr>Message verification failed.</nobr>"));
        QVERIFY(!RpcVerify(addresses[0], sig, "line"));
    }

    // Every failure of the sign tab, with the signature field emptied.
    void signFailures()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("signfail.dat");
        QVERIFY(wallet);
        WalletModel model(style(), wallet.get(), nullptr);
        CKey foreign;
        // This key is never given to the wallet, so its address is well formed but unknown there.
        foreign.MakeNewKey(true);
        CKey watchedKey;
        watchedKey.MakeNewKey(true);
        {
            LOCK(wallet->cs_wallet);
            // Adds just the output script. The wallet knows the address but has no secret for it,
            // and the dialog must report the same text as for a foreign key.
            QVERIFY(wallet->AddWatchOnly(GetScriptForDestination(watchedKey.GetPubKey().GetID())));
        }
        SignVerifyMessageDialog dlg(style(), nullptr);
        dlg.setModel(&model);
        Fields f(&dlg);
        const QString check = " Please check the address and try again.";
        // The field is marked in one row alone, the script address: it parses as an address but
        // names no key. Text that does not parse gets an error status without a mark from the
        // dialog.
        const struct {
            QString address;
            QString status;
            bool fieldInvalid;
        } cases[] = {
            {"not an address", "The entered address is invalid." + check, false},
            {"", "The entered address is invalid." + check, false},
            {AddressOf(CScriptID(CScript() << OP_TRUE)), "The entered address does not refer to a key." + check, true},
            {AddressOf(foreign.GetPubKey().GetID()), "Private key for the entered address is not available.", false},
            {AddressOf(watchedKey.GetPubKey().GetID()), "Private key for the entered address is not available.", false},
        };
        for (const auto& c : cases) {
            // Old text is planted so that the empty result shows the field was emptied, not merely
            // never filled.
            f.signatureSM->setText("an old signature");
            QCOMPARE(f.Sign(c.address, "m"), QString());
            QCOMPARE(f.statusSM->text(), c.status);
            QCOMPARE(f.statusSM->styleSheet(), QString(RED));
            // The rows share one dialog. The script address row leaves a mark, and the next row
            // expects none, so filling in a new address has to remove it.
            QCOMPARE(ShownInvalid(f.addressSM), c.fieldInvalid);
        }
        // Editing the field clears the mark.
        f.addressSM->setText("x");
        QVERIFY(!ShownInvalid(f.addressSM));
    }

    // A locked wallet: the unlock is asked for; cancelled, nothing is
    // signed; granted, the wallet is locked again afterwards.
    void lockedWallet()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("signlocked.dat");
        QVERIFY(wallet);
        // Taken while the wallet is still unencrypted, so no passphrase is needed to get the key.
        const QString addr = NewWalletAddress(*wallet);
        WalletModel model(style(), wallet.get(), nullptr);
        const SecureString pass("sign pass");
        // Encrypting leaves the wallet locked, as the next check confirms; signing therefore
        // starts from the locked state.
        QVERIFY(model.setWalletEncrypted(true, pass));
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);
        bool grant = false;
        int asked = 0;
        // Stands in for the passphrase prompt. The signal is handled directly, inside the click on
        // the sign button, so the wallet's state on return is the answer: still locked means
        // cancelled. grant and asked are captured by reference so the test can change the answer
        // and count the requests.
        connect(&model, &WalletModel::requireUnlock, this, [&] {
            asked++;
            if (grant) QVERIFY(model.setWalletLocked(false, pass));
        });
        SignVerifyMessageDialog dlg(style(), nullptr);
        dlg.setModel(&model);
        Fields f(&dlg);

        f.signatureSM->setText("an old signature");
        QCOMPARE(f.Sign(addr, "locked"), QString());
        QCOMPARE(asked, 1);
        QCOMPARE(f.statusSM->text(), QString("Wallet unlock was cancelled."));
        QCOMPARE(f.statusSM->styleSheet(), QString(RED));
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);

        grant = true;
        const QString sig = f.Sign(addr, "locked");
        // The count goes from 1 to 2: one request for each attempt, with no repeat after the
        // cancelled one.
        QCOMPARE(asked, 2);
        QCOMPARE(f.statusSM->text(), QString("<nobr>Message signed.</nobr>"));
        // The unlock lasts for the one signature; the dialog must restore the locked state it
        // found.
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Locked);
        QVERIFY(RpcVerify(addr, sig, "locked"));
        QCOMPARE(PythonRecover("locked", sig), addr);

        // Unlocked beforehand: not asked, and left unlocked.
        QVERIFY(model.setWalletLocked(false, pass));
        QVERIFY(!f.Sign(addr, "open").isEmpty());
        QCOMPARE(asked, 2);
        // The relocking applies only when the dialog itself asked for the unlock, so a wallet the
        // user had opened stays open.
        QCOMPARE(model.getEncryptionStatus(), WalletModel::Unlocked);
    }

    // Every failure of the verify tab; the command agrees on each.
    void verifyFailures()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("verifyfail.dat");
        QVERIFY(wallet);
        WalletModel model(style(), wallet.get(), nullptr);
        const QString addr = NewWalletAddress(*wallet), other = NewWalletAddress(*wallet);
        SignVerifyMessageDialog dlg(style(), nullptr);
        dlg.setModel(&model);
        Fields f(&dlg);
        const QString good = f.Sign(addr, "m");
        // A sound signature over the same message by another key. It decodes and recovers, so it
        // gets past the earlier checks and fails on the address alone.
        const QString byOther = f.Sign(other, "m");
        QCOMPARE(good.size(), 88);
        const std::vector<unsigned char> raw = DecodeBase64(good.toStdString().c_str());
        // 64 bytes still encode to 88 characters, the last two being padding. The text is as long
        // as a good signature, so the count of decoded bytes has to reveal the fault.
        const QString short64 = QString::fromStdString(EncodeBase64(raw.data(), 64));
        std::vector<unsigned char> longer(raw);
        longer.push_back(0);
        // 66 bytes fill 22 groups exactly, again 88 characters, now without padding.
        const QString long64 = QString::fromStdString(EncodeBase64(longer.data(), longer.size()));
        QString broken = good;
        // "!" is outside the base64 alphabet, so decoding fails rather than giving wrong bytes.
        broken[2] = '!'; // a group of four broken off

        const QString checkAddr = " Please check the address and try again.";
        const QString checkSig = " Please check the signature and try again.";
        const QString undecodable = "The signature could not be decoded." + checkSig;
        const QString noMatch = "The signature did not match the message digest." + checkSig;
        // Tells a command that answers false from one that raises an error. In the table, bad
        // addresses and undecodable text raise; signatures that decode but do not fit give false.
        enum Rpc { RPC_FALSE, RPC_THROWS, RPC_SKIP };
        // The bad address rows carry a good signature, so the address alone is at fault. "AAAAA"
        // leaves one character over, too few for a byte. "AB==" leaves four spare bits of 0001
        // where zeros are required. "AAAA" is valid base64 for three zero bytes, so it passes
        // decoding and fails as a signature, as does the empty text.
        const struct {
            QString address, signature;
            QString status;
            bool addressInvalid, signatureInvalid;
            Rpc rpc;
        } cases[] = {
            {"not an address", good, "The entered address is invalid." + checkAddr, false, false, RPC_THROWS},
            {AddressOf(CScriptID(CScript() << OP_TRUE)), good, "The entered address does not refer to a key." + checkAddr,
             true, false, RPC_THROWS},
            {addr, broken, undecodable, false, true, RPC_THROWS},
            {addr, "AAAAA", undecodable, false, true, RPC_THROWS},
            {addr, "AB==", undecodable, false, true, RPC_THROWS},
            {addr, "AAA=AAAA", undecodable, false, true, RPC_THROWS}, // text after the padding
            {addr, "", noMatch, false, true, RPC_FALSE},
            {addr, "AAAA", noMatch, false, true, RPC_FALSE},
            {addr, "AAAA=AAA", noMatch, false, true, RPC_FALSE}, // decoding ends at a group's end
            {addr, short64, noMatch, false, true, RPC_FALSE},
            {addr, long64, noMatch, false, true, RPC_FALSE},
            {addr, byOther, "<nobr>Message verification failed.</nobr>", false, false, RPC_FALSE},
        };
        for (const auto& c : cases) {
            // Both fields are emptied first, so a row does not start with the text of the one
            // before, even where the address repeats.
            f.addressVM->clear();
            f.signatureVM->clear();
            f.Verify(c.address, "m", c.signature);
            // Prints the signature and the text actually shown, which identifies the failing row;
            // a plain comparison in a loop would not.
            QVERIFY2(f.statusVM->text() == c.status, qPrintable(c.signature + ": " + f.statusVM->text()));
            QCOMPARE(f.statusVM->styleSheet(), QString(RED));
            QCOMPARE(ShownInvalid(f.addressVM), c.addressInvalid);
            QCOMPARE(ShownInvalid(f.signatureVM), c.signatureInvalid);
            // result starts as true, so a row that expects false passes only if the command really
            // returned it.
            bool threw = false, result = true;
            try {
                result = RpcVerify(c.address, c.signature, "m");
            } catch (const UniValue&) {
                // Only a thrown UniValue, the form of a command error, counts as the expected
                // refusal; another exception type would escape and fail the test.
                threw = true;
            }
            QCOMPARE(threw, c.rpc == RPC_THROWS);
            if (c.rpc == RPC_FALSE) QVERIFY(!result);
        }
        // After all the failures the same dialog still accepts the good signature, so no state is
        // left over from them.
        f.Verify(addr, "m", good);
        QCOMPARE(f.statusVM->text(), QString("<nobr>Message verified.</nobr>"));
        QVERIFY(!ShownInvalid(f.signatureVM));
    }

    // Clicks and focus clear the status; the signature output selects
    // itself; paste, copy, the address book and Clear All.
    void fieldsAndButtons()
    {
        std::unique_ptr<CWallet> wallet = GuiTest::OpenWallet("buttons.dat");
        QVERIFY(wallet);
        WalletModel model(style(), wallet.get(), nullptr);
        const QString addr = NewWalletAddress(*wallet);
        CKey foreign;
        foreign.MakeNewKey(true);
        {
            LOCK(wallet->cs_wallet);
            // The last argument is the purpose, which decides the book an entry is listed in:
            // "mine" goes to the receiving side and "friend" to the sending side.
            wallet->SetAddressBook(CKorvaneAddress(addr.toStdString()).Get(), "mine", "receive");
            wallet->SetAddressBook(foreign.GetPubKey().GetID(), "friend", "send");
        }
        // Delivers any events the address book changes queued, before the rows are read below.
        QCoreApplication::processEvents();

        SignVerifyMessageDialog dlg(style(), nullptr);
        dlg.setModel(&model);
        Fields f(&dlg);
        dlg.showTab_SM(true);
        dlg.activateWindow();
        // Focus checks and clicks need the active window, so the test waits for it instead of
        // assuming that it is shown at once.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));

        // The receiving book chooses the signing address.
        GuiTest::OnNextModal([&](QWidget* modal) {
            // The handler is installed before the click because the click opens a modal page and
            // does not return until it is closed. The handler closes it with accept().
            AddressBookPage* page = qobject_cast<AddressBookPage*>(modal);
            QVERIFY(page);
            QCOMPARE(page->windowTitle(), QString("Choose the address to receive coins with"));
            QTableView* t = page->findChild<QTableView*>("tableView");
            // One row out of two entries: the sending entry must not be offered as an address to
            // sign with.
            QCOMPARE(t->model()->rowCount(), 1);
            t->selectRow(0);
            page->accept();
        });
        dlg.findChild<QPushButton*>("addressBookButton_SM")->click();
        QCOMPARE(f.addressSM->text(), addr);
        // Focus may settle in a later event, so the check is retried. The cast gives both sides
        // the same type, which QCOMPARE needs.
        QTRY_COMPARE(dlg.focusWidget(), static_cast<QWidget*>(f.messageSM));

        f.messageSM->setPlainText("select me");
        f.sign->click();
        // Kept for the verify tab at the end, where it must be paired with the same address and
        // the message "select me".
        const QString sig = f.signatureSM->text();
        QCOMPARE(f.statusSM->text(), QString("<nobr>Message signed.</nobr>"));
        GuiTest::Screenshot(&dlg, "signverify-sign");

        // A click into the signature selects it all and clears the status.
        QTest::mouseClick(f.signatureSM, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(f.signatureSM->selectedText(), sig);
        QCOMPARE(f.statusSM->text(), QString());
        dlg.findChild<QPushButton*>("copySignatureButton_SM")->click();
        // The clipboard gets the bare signature, the same text the field shows.
        QCOMPARE(QApplication::clipboard()->text(), sig);
        // A click into the address field clears a status too.
        f.sign->click();
        // Signing again puts a status back, so the click that follows has something to clear.
        QVERIFY(!f.statusSM->text().isEmpty());
        QTest::mouseClick(f.addressSM, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(f.statusSM->text(), QString());

        // Paste.
        QApplication::clipboard()->setText(AddressOf(foreign.GetPubKey().GetID()));
        dlg.findChild<QPushButton*>("pasteButton_SM")->click();
        // The clipboard was set from code just before, replacing the signature copied earlier.
        QCOMPARE(f.addressSM->text(), AddressOf(foreign.GetPubKey().GetID()));
        QTRY_COMPARE(dlg.focusWidget(), static_cast<QWidget*>(f.messageSM));

        // Clear All on the sign tab.
        f.Sign("x", "y");
        // "x" is no address, so this attempt leaves an error status next to the filled address and
        // message, and Clear All has all three to remove.
        QVERIFY(!f.statusSM->text().isEmpty());
        dlg.findChild<QPushButton*>("clearButton_SM")->click();
        QCOMPARE(f.addressSM->text(), QString());
        QCOMPARE(f.messageSM->toPlainText(), QString());
        QCOMPARE(f.signatureSM->text(), QString());
        QCOMPARE(f.statusSM->text(), QString());
        QTRY_COMPARE(dlg.focusWidget(), static_cast<QWidget*>(f.addressSM));

        // The verify tab: the sending book, focus clearing, Clear All.
        dlg.showTab_VM(true);
        GuiTest::OnNextModal([&](QWidget* modal) {
            AddressBookPage* page = qobject_cast<AddressBookPage*>(modal);
            QVERIFY(page);
            // The verify tab opens the sending book, since a signature to check usually comes from
            // someone else; "friend" is then the entry picked.
            QCOMPARE(page->windowTitle(), QString("Choose the address to send coins to"));
            QTableView* t = page->findChild<QTableView*>("tableView");
            t->selectRow(0);
            page->accept();
        });
        dlg.findChild<QPushButton*>("addressBookButton_VM")->click();
        QCOMPARE(f.addressVM->text(), AddressOf(foreign.GetPubKey().GetID()));
        // The modal page took the activation, so the dialog is made active again before focus is
        // checked.
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Besides filling the field this moves the focus on to the message, as choosing from the
        // book does on the sign tab.
        dlg.setAddress_VM(addr);
        QTRY_COMPARE(dlg.focusWidget(), static_cast<QWidget*>(f.messageVM));
        f.messageVM->setPlainText("select me");
        f.signatureVM->setText(sig);
        f.verify->click();
        QCOMPARE(f.statusVM->text(), QString("<nobr>Message verified.</nobr>"));
        GuiTest::Screenshot(&dlg, "signverify-verify");
        // Focus into a field clears the status.
        f.signatureVM->setFocus();
        // Here the focus alone is enough, without a click. The check is retried because the focus
        // change may arrive through the event loop.
        QTRY_COMPARE(f.statusVM->text(), QString());
        // Restores a status, so that Clear All is seen to remove it together with the three texts.
        f.verify->click();
        dlg.findChild<QPushButton*>("clearButton_VM")->click();
        QCOMPARE(f.addressVM->text(), QString());
        QCOMPARE(f.messageVM->toPlainText(), QString());
        QCOMPARE(f.signatureVM->text(), QString());
        QCOMPARE(f.statusVM->text(), QString());
        QTRY_COMPARE(dlg.focusWidget(), static_cast<QWidget*>(f.addressVM));
    }

};

// Supplies main() for this test class. As the Q_OBJECT class is defined in a .cpp file, its moc
// code is included after it, where the full class is known.
VESTRALON_QTEST_MAIN(SignVerifyTests)
#include "signverify_tests.moc"
