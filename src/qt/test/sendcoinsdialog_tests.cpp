// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The send page end to end on a regression-test wallet: entries typed in,
// the confirmation's countdown waited out and confirmed, the transaction
// read back through getrawtransaction; bad input marked or refused with
// its message and nothing sent; the passphrase refused, the confirmation
// cancelled, a pool refusal, the custom change address question, the fee
// settings written at the end, and the page's tab order.

#include <common/base58.h>
#include <key/key.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <qt/addresstablemodel.h>
#include <qt/coincontroldialog.h>
#include <qt/korvaneamountfield.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/paymentrequestplus.h>
#include <qt/platformstyle.h>
#include <qt/qvalidatedlineedit.h>
#include <qt/sendcoinsdialog.h>
#include <qt/sendcoinsentry.h>
#include <qt/test/util/qtapp.h>
#include <qt/walletmodel.h>
#include <qt/walletmodeltransaction.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/walletchain.h>
#include <util/args.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QSlider>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTimer>
#include <QtTest/QtTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

namespace {

struct Message {
    QString title;
    QString text;
    unsigned int style;
};

// Counts the unambiguous shortcut events its widgets get (a key that two
// widgets of the window answer reaches them as ambiguous) and swallows all.
struct ShortcutCounter : QObject {
    std::map<QObject*, int> hits;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Shortcut) return false;
        if (!static_cast<QShortcutEvent*>(e)->isAmbiguous()) ++hits[o];
        else hits[o] += 100;
        return true;
    }
};

std::string NewAddress()
{
    CKey key;
    key.MakeNewKey(true);
    return CKorvaneAddress(CTxDestination(key.GetPubKey().GetID())).ToString();
}

class SendCoinsDialogTest : public WalletChainTest
{
protected:
    std::unique_ptr<const PlatformStyle> style;
    std::unique_ptr<OptionsModel> options;
    std::unique_ptr<WalletModel> model;
    std::unique_ptr<SendCoinsDialog> page;
    QList<Message> messages;
    CAmount savedMaxTxFee;

    void SetUp() override
    {
        QtTestApp(); // offscreen, settings in a temporary folder of its own
        qRegisterMetaType<CAmount>("CAmount");
        WalletChainTest::SetUp();
        FollowChain();
        wallet->fBroadcastEnabled = true; // as start-up sets it: commits go to the pool
        RegisterRpcTablesOnce({RegisterRawTransactionRPCCommands});
        savedMaxTxFee = maxTxFee;
        QSettings().clear();
        CoinControlDialog::coinControl->ResetCoinControl();
        style.reset(PlatformStyle::instantiate("other"));
        options.reset(new OptionsModel(nullptr, true));
        model.reset(new WalletModel(style.get(), wallet.get(), options.get()));
        // Messages are shown only after the call that raised them returned:
        // the node's locks must be free by then.
        QObject::connect(model.get(), &WalletModel::message, [this](const QString& t, const QString& m, unsigned int s) {
            messages.append({t, m, s});
            EXPECT_TRUE(LocksFree()) << "message shown under the node's locks: " << m.toStdString();
        });
        MakePage();
    }
    void TearDown() override
    {
        page.reset();
        model.reset();
        options.reset();
        maxTxFee = savedMaxTxFee;
        CoinControlDialog::coinControl->ResetCoinControl();
        WalletChainTest::TearDown();
    }

    void MakePage()
    {
        page.reset(new SendCoinsDialog(style.get()));
        page->setModel(model.get());
        QObject::connect(page.get(), &SendCoinsDialog::message, [this](const QString& t, const QString& m, unsigned int s) {
            messages.append({t, m, s});
            EXPECT_TRUE(LocksFree()) << "message shown under the node's locks: " << m.toStdString();
        });
        page->show();
    }

    // Another thread can take cs_main and cs_wallet at once.
    bool LocksFree()
    {
        bool free = false;
        std::thread t([&] {
            TRY_LOCK(cs_main, lockMain);
            TRY_LOCK(wallet->cs_wallet, lockWallet);
            free = lockMain && lockWallet;
        });
        t.join();
        return free;
    }

    template <typename T>
    T* Child(QObject* parent, const char* name)
    {
        T* w = parent->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    SendCoinsEntry* Entry(int i)
    {
        QLayout* entries = Child<QLayout>(page.get(), "entries");
        return qobject_cast<SendCoinsEntry*>(entries->itemAt(i)->widget());
    }
    int EntryCount() { return Child<QLayout>(page.get(), "entries")->count(); }

    QAbstractSpinBox* AmountBox(SendCoinsEntry* e)
    {
        return Child<KorvaneAmountField>(e, "payAmount")->findChild<QAbstractSpinBox*>();
    }

    // Types into the entry as a user does.
    void Fill(SendCoinsEntry* e, const std::string& address, const QString& amount, const QString& label = QString())
    {
        QTest::keyClicks(Child<QValidatedLineEdit>(e, "payTo"), QString::fromStdString(address));
        if (!label.isEmpty()) {
            QLineEdit* l = Child<QLineEdit>(e, "addAsLabel");
            l->clear();
            QTest::keyClicks(l, label);
        }
        QTest::keyClicks(AmountBox(e), amount);
    }

    bool AddressMarked(SendCoinsEntry* e) { return !Child<QValidatedLineEdit>(e, "payTo")->styleSheet().isEmpty(); }
    bool AmountMarked(SendCoinsEntry* e) { return !AmountBox(e)->styleSheet().isEmpty(); }

    // Runs `action`; a modal widget it opens goes to `answer`. The poll
    // ends with the call, so an unopened box leaves nothing armed behind.
    // Returns whether a modal widget was opened.
    static bool WithModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer)
    {
        bool shown = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            poll.stop();
            shown = true;
            answer(modal);
        });
        poll.start(10);
        action();
        QCoreApplication::processEvents();
        return shown;
    }

    // Presses Send; `onConfirm` gets the confirmation box.
    bool Send(const std::function<void(QMessageBox*)>& onConfirm)
    {
        return WithModal([&] { QTest::mouseClick(Child<QPushButton>(page.get(), "sendButton"), Qt::LeftButton); },
                         [&](QWidget* w) {
                             QMessageBox* box = qobject_cast<QMessageBox*>(w);
                             EXPECT_NE(box, nullptr);
                             if (box) onConfirm(box);
                         });
    }

    // Waits out the countdown (checking it) and presses Yes.
    static void WaitAndConfirm(QMessageBox* box)
    {
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        EXPECT_FALSE(yes->isEnabled());
        EXPECT_EQ(yes->text().toStdString(), "Yes (3)");
        QTest::qWait(1100);
        EXPECT_EQ(yes->text().toStdString(), "Yes (2)");
        EXPECT_FALSE(yes->isEnabled());
        for (int i = 0; i < 40 && !yes->isEnabled(); ++i) QTest::qWait(100);
        EXPECT_TRUE(yes->isEnabled());
        EXPECT_EQ(yes->text().toStdString(), "Yes");
        QTest::mouseClick(yes, Qt::LeftButton);
    }

    std::set<uint256> WalletTxs()
    {
        LOCK(wallet->cs_wallet);
        std::set<uint256> s;
        for (const auto& kv : wallet->mapWallet) s.insert(kv.first);
        return s;
    }
    // The one transaction added since `before`.
    uint256 NewTx(const std::set<uint256>& before)
    {
        std::set<uint256> now = WalletTxs();
        for (const uint256& h : before) now.erase(h);
        EXPECT_EQ(now.size(), 1u);
        return now.empty() ? uint256() : *now.begin();
    }

    void SetCoinControl(bool on)
    {
        options->setData(options->index(OptionsModel::CoinControlFeatures), on, Qt::EditRole);
    }
};

TEST_F(SendCoinsDialogTest, SendsTwoRecipientsAfterTheCountdown)
{
    const std::string a1 = NewAddress(), a2 = NewAddress();
    Fill(Entry(0), a1, "1.5", "Bob <&> Co");
    QTest::mouseClick(Child<QPushButton>(page.get(), "addButton"), Qt::LeftButton);
    ASSERT_EQ(EntryCount(), 2);
    Fill(Entry(1), a2, "0.25");

    const std::set<uint256> before = WalletTxs();
    QString question;
    ASSERT_TRUE(Send([&](QMessageBox* box) {
        question = box->text();
        EXPECT_EQ(box->windowTitle().toStdString(), "Confirm send coins");
        EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
        WaitAndConfirm(box);
    }));
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    EXPECT_TRUE(question.startsWith("Are you sure you want to send?<br /><br />"));
    const QString mono = "<span style='font-family: monospace;'>";
    EXPECT_TRUE(question.contains("</b> to Bob &lt;&amp;&gt; Co (" + mono + QString::fromStdString(a1) + "</span>)"));
    EXPECT_TRUE(question.contains("</b> to " + mono + QString::fromStdString(a2) + "</span>"));
    EXPECT_TRUE(question.contains("added as transaction fee"));
    EXPECT_TRUE(question.contains("Total Amount"));

    // The committed transaction, as the node reports it.
    const uint256 hash = NewTx(before);
    ASSERT_TRUE(mempool.exists(hash));
    const UniValue tx = CallRpc("getrawtransaction", ParamsFromJson("[\"" + hash.GetHex() + "\", true]"));
    std::map<std::string, CAmount> paid;
    for (const UniValue& out : tx["vout"].getValues()) {
        const UniValue& spk = out["scriptPubKey"];
        if (!spk.exists("addresses")) continue;
        paid[spk["addresses"][0].get_str()] += AmountFromValue(out["value"]);
    }
    EXPECT_EQ(paid[a1], 150000000);
    EXPECT_EQ(paid[a2], 25000000);
    EXPECT_EQ(tx["vout"].size(), 3u); // and the change
    // The size as the node counts it, in kB with six significant digits;
    // the total in the other two units, VT first.
    const int size = tx.exists("vsize") ? tx["vsize"].get_int() : tx["size"].get_int();
    EXPECT_TRUE(question.contains(" (" + QString::number(size / 1000.0, 'g', 6) + " kB)<hr />")) << question.toStdString();
    const int mvt = question.indexOf(" mVT</span> or<br />");
    EXPECT_GT(mvt, question.indexOf("Total Amount"));
    EXPECT_GT(question.indexOf(QString::fromUtf8(" \u03bcVT</span>)</span>")), mvt);

    // The page is back to one empty entry; the label went into the book.
    QCoreApplication::processEvents();
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_TRUE(Entry(0)->isClear());
    LOCK(wallet->cs_wallet);
    EXPECT_EQ(wallet->mapAddressBook[CKorvaneAddress(a1).Get()].name, "Bob <&> Co");
}

TEST_F(SendCoinsDialogTest, FaultyEntriesAreMarkedAndNothingIsSent)
{
    const std::string a = NewAddress();
    struct Case {
        std::string address;
        QString amount;
        bool addressMarked;
        bool amountMarked;
    } cases[] = {
        {a, "0", false, true},              // zero amount
        {a, "0.00000100", false, true},     // dust to a key hash
        {"notanaddress", "1", true, false}, // invalid address
        {"notanaddress", "0", true, true},  // both, in one pass
    };
    const std::set<uint256> before = WalletTxs();
    for (const Case& c : cases) {
        page->clear();
        QCoreApplication::processEvents();
        Fill(Entry(0), c.address, c.amount);
        EXPECT_FALSE(Send([](QMessageBox* box) { box->reject(); })) << c.address << " " << c.amount.toStdString();
        EXPECT_EQ(AddressMarked(Entry(0)), c.addressMarked) << c.address << " " << c.amount.toStdString();
        EXPECT_EQ(AmountMarked(Entry(0)), c.amountMarked) << c.address << " " << c.amount.toStdString();
    }
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(WalletTxs(), before);
}

TEST_F(SendCoinsDialogTest, RefusedPreparationsShowTheirMessage)
{
    const std::string a = NewAddress();
    const CAmount balance = model->getBalance();
    const std::set<uint256> before = WalletTxs();

    // Two entries to one address.
    Fill(Entry(0), a, "1");
    page->addEntry();
    Fill(Entry(1), a, "2");
    EXPECT_FALSE(Send([](QMessageBox* box) { box->reject(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].title.toStdString(), "Send Coins");
    EXPECT_EQ(messages[0].text.toStdString(), "Duplicate address found: addresses should only be used once each.");
    EXPECT_EQ(messages[0].style, 0x10000401u);
    EXPECT_EQ(EntryCount(), 2); // entries stay as they were

    // More than the balance.
    page->clear();
    QCoreApplication::processEvents();
    Fill(Entry(0), a, KorvaneUnits::format(KorvaneUnits::VT, balance + 1, false, KorvaneUnits::GroupNever));
    messages.clear();
    EXPECT_FALSE(Send([](QMessageBox* box) { box->reject(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text.toStdString(), "The amount exceeds your balance.");

    // Creation fails: the fee taken from an amount that cannot pay it. The
    // wallet's reason comes first, then the page's, both after the locks
    // were released (checked by the receivers).
    page->clear();
    QCoreApplication::processEvents();
    Child<QPushButton>(page.get(), "buttonChooseFee")->click();
    Child<QRadioButton>(page.get(), "radioCustomFee")->click();
    Child<KorvaneAmountField>(page.get(), "customFee")->setValue(5 * DORNIELS_PER_COIN);
    Fill(Entry(0), a, "0.5");
    Child<QCheckBox>(Entry(0), "checkboxSubtractFeeFromAmount")->setChecked(true);
    messages.clear();
    maxTxFee = 10 * DORNIELS_PER_COIN;
    EXPECT_FALSE(Send([](QMessageBox* box) { box->reject(); }));
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].style, 0x10000402u);
    EXPECT_FALSE(messages[0].text.isEmpty());
    EXPECT_EQ(messages[1].text.toStdString(), "Transaction creation failed!");
    EXPECT_EQ(messages[1].style, 0x10000402u);
    EXPECT_EQ(WalletTxs(), before);
    (void)balance;
}

// The highest fee a transaction may pay is accepted; one dorniel more is
// refused with the maximum in the message. "Total at least" on hand-picked
// coins sets the fee exactly.
TEST_F(SendCoinsDialogTest, MaximumFeeAndOneDornielOver)
{
    SetCoinControl(true);
    CoinControlDialog::coinControl->Choose(chain->CoinbaseOutpoint(2));
    page->updateTabsAndLabels();
    Child<QPushButton>(page.get(), "buttonChooseFee")->click();
    Child<QRadioButton>(page.get(), "radioCustomFee")->click();
    QRadioButton* atLeast = Child<QRadioButton>(page.get(), "radioCustomAtLeast");
    ASSERT_TRUE(atLeast->isEnabled());
    atLeast->click();
    KorvaneAmountField* fee = Child<KorvaneAmountField>(page.get(), "customFee");
    const std::string a = NewAddress();
    const std::set<uint256> before = WalletTxs();

    fee->setValue(maxTxFee + 1);
    Fill(Entry(0), a, "1");
    EXPECT_FALSE(Send([](QMessageBox* box) { box->reject(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text.toStdString(), "A fee higher than 0.10000000 VT is considered an absurdly high fee.");
    EXPECT_EQ(messages[0].style, 0x10000401u);

    fee->setValue(maxTxFee);
    messages.clear();
    QString question;
    EXPECT_TRUE(Send([&](QMessageBox* box) {
        question = box->text();
        box->button(QMessageBox::Cancel)->click();
    }));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(question.contains("0.10000000") && question.contains("added as transaction fee"));
    EXPECT_EQ(WalletTxs(), before); // cancelled
}

TEST_F(SendCoinsDialogTest, CancelEscapeAndPassphraseCommitNothing)
{
    const std::string a = NewAddress();
    Fill(Entry(0), a, "1");
    const std::set<uint256> before = WalletTxs();
    const unsigned int keys = wallet->GetKeyPoolSize();

    // Escape, Return (Cancel is the default) and the Cancel button.
    EXPECT_TRUE(Send([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }));
    EXPECT_TRUE(Send([](QMessageBox* box) {
        QTest::qWait(3200); // Yes is enabled by now; Return still cancels
        QTest::keyClick(box, Qt::Key_Return);
    }));
    // A payment request arriving during the confirmation is dropped.
    EXPECT_TRUE(Send([&](QMessageBox* box) {
        page->pasteEntry(SendCoinsRecipient(QString::fromStdString(NewAddress()), "", 5, ""));
        box->button(QMessageBox::Cancel)->click();
    }));
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_EQ(WalletTxs(), before);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(Entry(0)->isClear()); // the entry is kept

    // Locked wallet, passphrase dialog cancelled: nothing prepared.
    ASSERT_TRUE(wallet->EncryptWallet(SecureString("secret")));
    ASSERT_EQ(model->getEncryptionStatus(), WalletModel::Locked);
    const unsigned int keysLocked = wallet->GetKeyPoolSize();
    int asked = 0;
    QObject::connect(model.get(), &WalletModel::requireUnlock, [&] { ++asked; });
    EXPECT_FALSE(Send([](QMessageBox* box) { box->reject(); }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(WalletTxs(), before);
    EXPECT_EQ(wallet->GetKeyPoolSize(), keysLocked);
    EXPECT_TRUE(messages.isEmpty());
    // New recipients are taken again.
    page->pasteEntry(SendCoinsRecipient(QString::fromStdString(NewAddress()), "", 5, ""));
    EXPECT_EQ(EntryCount(), 2);
    (void)keys;
}

// The wallet keeps a transaction the pool refused; the user is told the
// pool's reason, not that it was sent.
TEST_F(SendCoinsDialogTest, PoolRefusalShowsTheReason)
{
    const std::string a = NewAddress();
    Fill(Entry(0), a, "1");
    const std::set<uint256> before = WalletTxs();
    EXPECT_TRUE(Send([&](QMessageBox* box) {
        maxTxFee = 1; // the pool now finds any fee absurd
        WaitAndConfirm(box);
    }));
    const uint256 hash = NewTx(before);
    EXPECT_FALSE(mempool.exists(hash));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text.toStdString(),
              "The transaction was stored in your wallet, but the network refused it with the following reason: "
              "absurdly-high-fee");
    EXPECT_EQ(messages[0].style, 0x10000402u);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Entry(0)->isClear()); // not to be sent twice
}

TEST_F(SendCoinsDialogTest, CustomChangeAddressAsksUnlessTheWalletsOwn)
{
    SetCoinControl(true);
    QCheckBox* box = Child<QCheckBox>(page.get(), "checkBoxCoinControlChange");
    QValidatedLineEdit* edit = Child<QValidatedLineEdit>(page.get(), "lineEditCoinControlChange");
    QLabel* label = Child<QLabel>(page.get(), "labelCoinControlChangeLabel");
    box->setChecked(true);
    ASSERT_TRUE(edit->isEnabled());

    CScript redeem = GetScriptForDestination(CKorvaneAddress(NewAddress()).Get());
    const std::string script = CKorvaneAddress(CTxDestination(CScriptID(redeem))).ToString();
    struct Case {
        std::string address;
        QMessageBox::StandardButton answer;
        bool set;
    } cases[] = {
        {NewAddress(), QMessageBox::Cancel, false},
        {NewAddress(), QMessageBox::Yes, true},
        {script, QMessageBox::Cancel, false},
        {script, QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        edit->clear();
        const bool asked = WithModal([&] { QTest::keyClicks(edit, QString::fromStdString(c.address)); },
                                     [&](QWidget* w) {
                                         QMessageBox* q = qobject_cast<QMessageBox*>(w);
                                         ASSERT_NE(q, nullptr);
                                         EXPECT_EQ(q->windowTitle().toStdString(), "Confirm custom change address");
                                         EXPECT_EQ(q->defaultButton(), q->button(QMessageBox::Cancel));
                                         q->button(c.answer)->click();
                                     });
        EXPECT_TRUE(asked) << c.address;
        const bool set = !boost::get<CNoDestination>(&CoinControlDialog::coinControl->destChangeTo);
        EXPECT_EQ(set, c.set) << c.address;
        if (c.set) {
            EXPECT_TRUE(CoinControlDialog::coinControl->destChangeTo == CKorvaneAddress(c.address).Get());
            EXPECT_EQ(label->text().toStdString(), "Warning: Unknown change address");
        } else {
            EXPECT_TRUE(edit->text().isEmpty());
            EXPECT_TRUE(label->text().isEmpty());
        }
    }

    // The wallet's own key: no question.
    CPubKey own;
    {
        LOCK(wallet->cs_wallet);
        own = wallet->GenerateNewKey();
    }
    const std::string mine = CKorvaneAddress(CTxDestination(own.GetID())).ToString();
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString(mine));
    EXPECT_EQ(label->text().toStdString(), "(no label)");
    EXPECT_TRUE(CoinControlDialog::coinControl->destChangeTo == CKorvaneAddress(mine).Get());
    // Unchecked: no destination; checked again: the text is checked again.
    box->setChecked(false);
    EXPECT_TRUE(boost::get<CNoDestination>(&CoinControlDialog::coinControl->destChangeTo));
    box->setChecked(true);
    EXPECT_TRUE(CoinControlDialog::coinControl->destChangeTo == CKorvaneAddress(mine).Get());
}

TEST_F(SendCoinsDialogTest, FeeSettingsWrittenAtTheEnd)
{
    Child<QPushButton>(page.get(), "buttonChooseFee")->click();
    Child<QRadioButton>(page.get(), "radioCustomFee")->click();
    Child<QRadioButton>(page.get(), "radioCustomPerKilobyte")->click();
    Child<KorvaneAmountField>(page.get(), "customFee")->setValue(123456);
    Child<QSlider>(page.get(), "sliderSmartFee")->setValue(7);
    EXPECT_EQ(payTxFee.Get(), CFeeRate(123456));
    page.reset();

    // The file as it lies on disk.
    QFile file(QSettings().fileName());
    ASSERT_TRUE(file.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    for (const char* line : {"fFeeSectionMinimized=false", "nFeeRadio=1", "nCustomFeeRadio=0",
                             "nSmartFeeSliderPosition=7", "nTransactionFee=123456", "fPayOnlyMinFee=false"})
        EXPECT_TRUE(text.contains(QString(line) + "\n")) << line << "\n" << text.toStdString();

    // Read back by a new page.
    MakePage();
    EXPECT_TRUE(Child<QRadioButton>(page.get(), "radioCustomFee")->isChecked());
    EXPECT_EQ(Child<QSlider>(page.get(), "sliderSmartFee")->value(), 7);
    EXPECT_EQ(Child<KorvaneAmountField>(page.get(), "customFee")->value(), 123456);
    EXPECT_TRUE(Child<QPushButton>(page.get(), "buttonMinimizeFee")->isVisible());
}

TEST_F(SendCoinsDialogTest, ExplicitPayTxFeeHoldsOverTheStoredSetting)
{
    // The page gets its model a moment after start: an explicit -paytxfee
    // (here as settxfee may have changed it since) is what it starts from,
    // shown as the custom fee per kilobyte; while it still shows that rate
    // the stored choice is kept for runs without the option. Without the
    // option the stored setting applies.
    const struct {
        bool option;
        CAmount rate;        // payTxFee when the page gets its model
        CAmount changeTo;    // the custom fee typed afterwards (0: none)
        bool custom;         // the page starts in custom mode
        CAmount shown;       // its custom fee then
        CAmount payAfter;    // payTxFee after the first refresh
        QString storedRadio; // nFeeRadio on disk after the page
        qint64 storedFee;    // nTransactionFee on disk after the page
    } cases[] = {
        {true, 20000, 0, true, 20000, 20000, "0", 5000},
        {true, 20000, 30000, true, 20000, 30000, "1", 30000},
        {true, 0, 0, false, 5000, 0, "0", 5000},
        {false, 20000, 0, false, 5000, 0, "0", 5000},
    };
    for (const auto& c : cases) {
        page.reset();
        QSettings().clear();
        QSettings().setValue("nFeeRadio", 0);
        QSettings().setValue("nCustomFeeRadio", 1);
        QSettings().setValue("nTransactionFee", (qint64)5000);
        if (c.option) ForceSetArg("-paytxfee", "0.0002");
        payTxFee = CFeeRate(c.rate);
        MakePage();
        {
            LOCK(cs_args);
            mapArgs.erase("-paytxfee");
        }
        const std::string what = std::string(c.option ? "option" : "no option") + " at " + std::to_string(c.rate);
        EXPECT_EQ(Child<QRadioButton>(page.get(), "radioCustomFee")->isChecked(), c.custom) << what;
        if (c.custom) {
            EXPECT_TRUE(Child<QRadioButton>(page.get(), "radioCustomPerKilobyte")->isChecked()) << what;
        }
        EXPECT_EQ(Child<KorvaneAmountField>(page.get(), "customFee")->value(), c.shown) << what;
        if (c.changeTo) {
            Child<QPushButton>(page.get(), "buttonChooseFee")->click();
            Child<KorvaneAmountField>(page.get(), "customFee")->setValue(c.changeTo);
        }
        EXPECT_EQ(payTxFee.Get(), CFeeRate(c.payAfter)) << what;
        page.reset();
        EXPECT_EQ(QSettings().value("nFeeRadio").toString(), c.storedRadio) << what;
        EXPECT_EQ(QSettings().value("nTransactionFee").toLongLong(), c.storedFee) << what;
    }
    payTxFee = CFeeRate(0);
    MakePage();
}

// Tab as the user presses it, with coin control on and the fee section
// collapsed and open: both entries' fields in order, the coin-control
// panel, the fee section, then Send, Clear All and Add Recipient, and back
// to the first Pay To. Shift+Tab walks the same ring backwards.
TEST_F(SendCoinsDialogTest, TabWalksTheEntriesTheFeeSectionAndTheButtons)
{
    SetCoinControl(true);
    page->addEntry();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "fee section open" : "fee section collapsed");
        Child<QPushButton>(page.get(), open ? "buttonChooseFee" : "buttonMinimizeFee")->click();
        std::vector<QWidget*> expected;
        for (int i = 0; i < 2; ++i) {
            SendCoinsEntry* e = Entry(i);
            // In reading order: the Pay To row with its buttons, then the
            // label, the amount and its check box.
            for (const char* n : {"payTo", "addressBookButton", "pasteButton", "deleteButton", "addAsLabel"})
                expected.push_back(Child<QWidget>(e, n));
            expected.push_back(AmountBox(e));
            expected.push_back(Child<KorvaneAmountField>(e, "payAmount")->findChild<QComboBox*>());
            expected.push_back(Child<QWidget>(e, "checkboxSubtractFeeFromAmount"));
        }
        expected.push_back(Child<QWidget>(page.get(), "pushButtonCoinControl"));
        expected.push_back(Child<QWidget>(page.get(), "checkBoxCoinControlChange"));
        if (open) {
            // Recommended fee mode: the custom fee's controls are disabled,
            // and Tab stops at the checked button of a group only (the
            // arrow keys move within it).
            for (const char* n : {"buttonMinimizeFee", "radioSmartFee", "sliderSmartFee"})
                expected.push_back(Child<QWidget>(page.get(), n));
        } else {
            expected.push_back(Child<QWidget>(page.get(), "buttonChooseFee"));
        }
        for (const char* n : {"sendButton", "clearButton", "addButton"}) expected.push_back(Child<QWidget>(page.get(), n));

        expected.front()->setFocus(Qt::OtherFocusReason);
        for (size_t i = 1; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* want = expected[i % expected.size()];
            ASSERT_EQ(QApplication::focusWidget(), want)
                << "Tab #" << i << " should reach " << want->objectName().toStdString() << ", reached "
                << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing")
                << (Entry(1)->isAncestorOf(QApplication::focusWidget()) ? " of the second entry" : "");
        }
        for (size_t i = expected.size(); i-- > 0;) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), expected[i]) << "Shift+Tab #" << i;
        }
    }
    EXPECT_EQ(page->setupTabChain(nullptr), Child<QPushButton>(page.get(), "addButton"));
}

// Every button of the page answers its Alt key, and only that button: the
// entry keys go to the entry that had the focus last. The shortcut events
// are counted and swallowed, so no dialog opens and no entry goes.
TEST_F(SendCoinsDialogTest, AltKeysPressTheirButtons)
{
    SetCoinControl(true);
    page->addEntry();
    page->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    ShortcutCounter counter;
    for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) b->installEventFilter(&counter);
    const auto press = [&](char key, QAbstractButton* want) {
        counter.hits.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);
        EXPECT_EQ(counter.hits, (std::map<QObject*, int>{{want, 1}}))
            << "Alt+" << key << " for " << want->objectName().toStdString();
    };
    for (int i : {0, 1}) {
        SendCoinsEntry* e = Entry(i);
        Child<QWidget>(e, "addAsLabel")->setFocus();
        press('A', Child<QAbstractButton>(e, "addressBookButton"));
        press('P', Child<QAbstractButton>(e, "pasteButton"));
        press('X', Child<QAbstractButton>(e, "deleteButton"));
    }
    // From outside the entries the keys go to the entry focused last.
    Child<QWidget>(page.get(), "sendButton")->setFocus();
    press('A', Child<QAbstractButton>(Entry(1), "addressBookButton"));
    const std::pair<char, const char*> pageKeys[] = {
        {'E', "sendButton"}, {'C', "clearButton"}, {'R', "addButton"}, {'I', "pushButtonCoinControl"},
        {'O', "buttonChooseFee"}, {'G', "checkBoxCoinControlChange"}};
    for (const auto& [key, name] : pageKeys) press(key, Child<QAbstractButton>(page.get(), name));
    Child<QPushButton>(page.get(), "buttonChooseFee")->click();
    press('D', Child<QAbstractButton>(page.get(), "buttonMinimizeFee"));
}

TEST_F(SendCoinsDialogTest, EscapeClearsAndRemovingTheLastEntryKeepsOne)
{
    Fill(Entry(0), NewAddress(), "1");
    page->addEntry();
    QTest::keyClick(page.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_TRUE(Entry(0)->isClear());
    EXPECT_TRUE(page->isVisible());

    SendCoinsEntry* only = Entry(0);
    Child<QAbstractButton>(only, "deleteButton")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(EntryCount(), 1);
    EXPECT_NE(Entry(0), only);

    // setAddress: into the single clear entry, else a new one.
    page->setAddress(QString::fromStdString(NewAddress()));
    EXPECT_EQ(EntryCount(), 1);
    page->setAddress(QString::fromStdString(NewAddress()));
    EXPECT_EQ(EntryCount(), 2);
    page->setAddress(QString::fromStdString(NewAddress()));
    EXPECT_EQ(EntryCount(), 3);
}

TEST_F(SendCoinsDialogTest, StatusMessages)
{
    const struct {
        WalletModel::SendCoinsStatus status;
        const char* text;
        unsigned int style;
    } cases[] = {
        {WalletModel::OK, nullptr, 0},
        {WalletModel::InvalidAmount, "The amount to pay must be larger than 0.", 0x10000401},
        {WalletModel::InvalidAddress, "The recipient address is not valid. Please recheck.", 0x10000401},
        {WalletModel::AmountExceedsBalance, "The amount exceeds your balance.", 0x10000401},
        {WalletModel::AmountWithFeeExceedsBalance,
         "The total exceeds your balance when the 0.00012345 VT transaction fee is included.", 0x10000401},
        {WalletModel::DuplicateAddress, "Duplicate address found: addresses should only be used once each.", 0x10000401},
        {WalletModel::TransactionCreationFailed, "Transaction creation failed!", 0x10000402},
        {WalletModel::TransactionCommitFailed, "The transaction was rejected with the following reason: why", 0x10000402},
        {WalletModel::AbsurdFee, "A fee higher than 0.10000000 VT is considered an absurdly high fee.", 0x10000401},
        {WalletModel::PaymentRequestExpired, "Payment request expired.", 0x10000402},
        {WalletModel::TransactionNotRelayed,
         "The transaction was stored in your wallet, but the network refused it with the following reason: why",
         0x10000402},
        {WalletModel::SendCoinsStatus(15), nullptr, 0}, // past the table, inside the type's range
    };
    for (const auto& c : cases) {
        messages.clear();
        page->processSendCoinsReturn(WalletModel::SendCoinsReturn(c.status, "why"), "0.00012345 VT");
        if (!c.text) {
            EXPECT_TRUE(messages.isEmpty()) << int(c.status);
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << int(c.status);
        EXPECT_EQ(messages[0].title.toStdString(), "Send Coins");
        EXPECT_EQ(messages[0].text.toStdString(), c.text);
        EXPECT_EQ(messages[0].style, c.style) << int(c.status);
    }
}

TEST_F(SendCoinsDialogTest, FeeSettingsReadAtTheStart)
{
    const struct {
        std::vector<std::pair<const char*, QVariant>> stored;
        bool custom;
        bool atLeast;
    } cases[] = {
        {{}, false, false},
        {{{"nTransactionFee", qint64(5000)}}, true, true}, // older settings: a custom fee meant "at least"
        {{{"nTransactionFee", qint64(0)}}, false, false},
        {{{"nFeeRadio", 5}}, true, false},
        {{{"nFeeRadio", -1}, {"nCustomFeeRadio", 3}}, false, true},
    };
    for (const auto& c : cases) {
        page.reset();
        {
            QSettings settings;
            settings.clear();
            for (const auto& kv : c.stored) settings.setValue(kv.first, kv.second);
        }
        MakePage();
        EXPECT_EQ(Child<QRadioButton>(page.get(), "radioCustomFee")->isChecked(), c.custom);
        EXPECT_EQ(Child<QRadioButton>(page.get(), "radioCustomAtLeast")->isChecked(), c.atLeast);
        // Minimised by default; a stored slider position of 0 means the
        // wallet's default target.
        EXPECT_TRUE(Child<QPushButton>(page.get(), "buttonChooseFee")->isVisible());
        EXPECT_FALSE(Child<QWidget>(page.get(), "frameFeeSelection")->isVisible());
        EXPECT_EQ(Child<QSlider>(page.get(), "sliderSmartFee")->value(), 23 - model->getDefaultConfirmTarget() + 2);
    }
}

TEST_F(SendCoinsDialogTest, FeeModesSetTheWalletsFeeVariables)
{
    const int unit = KorvaneUnits::VT;
    const CAmount required = CWallet::GetRequiredFee(1000);
    Child<QPushButton>(page.get(), "buttonChooseFee")->click();
    QSlider* slider = Child<QSlider>(page.get(), "sliderSmartFee");
    QLabel* target = Child<QLabel>(page.get(), "confirmationTargetLabel");
    KorvaneAmountField* fee = Child<KorvaneAmountField>(page.get(), "customFee");
    QCheckBox* minimum = Child<QCheckBox>(page.get(), "checkBoxMinimumFee");

    slider->setValue(0);
    EXPECT_EQ(target->text().toStdString(), "25 m / 25 block(s)");
    slider->setValue(23);
    EXPECT_EQ(target->text().toStdString(), "2 m / 2 block(s)");
    // Recommended: the wallet estimates, whatever the custom amount holds.
    fee->setValue(777777);
    EXPECT_EQ(payTxFee.Get(), CFeeRate(0));
    EXPECT_EQ(CoinControlDialog::coinControl->nMinFeeTotal, 0);
    // No estimate: the fallback, never below the required fee.
    EXPECT_EQ(Child<QLabel>(page.get(), "labelSmartFee")->text(),
              KorvaneUnits::formatWithUnit(unit, std::max(CWallet::fallbackFee.GetFee(1000), required)) + "/kB");
    EXPECT_TRUE(Child<QLabel>(page.get(), "labelSmartFee2")->isVisible());
    EXPECT_EQ(minimum->text(), "Pay only the required fee of " + KorvaneUnits::formatWithUnit(unit, required) + "/kB");

    Child<QRadioButton>(page.get(), "radioCustomFee")->click();
    EXPECT_EQ(payTxFee.Get(), CFeeRate(777777));
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_TRUE(fee->findChild<QAbstractSpinBox*>()->isEnabled());
    Child<QPushButton>(page.get(), "buttonMinimizeFee")->click();
    EXPECT_EQ(Child<QLabel>(page.get(), "labelFeeMinimized")->text().toStdString(), "0.00777777 VT/kB");
    Child<QPushButton>(page.get(), "buttonChooseFee")->click();

    // The required fee only, and unchecking it sets the required fee too.
    minimum->setChecked(true);
    EXPECT_EQ(fee->value(), required);
    EXPECT_FALSE(fee->findChild<QAbstractSpinBox*>()->isEnabled());
    fee->setValue(required + 5);
    minimum->setChecked(false);
    EXPECT_EQ(fee->value(), required);
    EXPECT_EQ(payTxFee.Get(), CFeeRate(required));
    EXPECT_TRUE(Child<QRadioButton>(page.get(), "radioCustomPerKilobyte")->isChecked());
}

TEST_F(SendCoinsDialogTest, EntryShowsRecipientsAndTheBooksLabel)
{
    const std::string booked = NewAddress();
    model->getAddressTableModel(); // the book follows the wallet's notifications
    {
        LOCK(wallet->cs_wallet);
        wallet->SetAddressBook(CKorvaneAddress(booked).Get(), "from the book", "send");
    }
    QCoreApplication::processEvents();
    SendCoinsEntry* e = Entry(0);
    e->setValue(SendCoinsRecipient(QString::fromStdString(booked), "", 12345, "a message"));
    EXPECT_EQ(Child<QLineEdit>(e, "addAsLabel")->text().toStdString(), "from the book");
    EXPECT_TRUE(Child<QLabel>(e, "messageLabel")->isVisible());
    EXPECT_EQ(Child<QLabel>(e, "messageTextLabel")->text().toStdString(), "a message");
    const SendCoinsRecipient r = e->getValue();
    EXPECT_EQ(r.amount, 12345);
    EXPECT_EQ(r.message.toStdString(), "a message");
    EXPECT_FALSE(r.fSubtractFeeFromAmount);

    e->setValue(SendCoinsRecipient(QString::fromStdString(booked), "mine", 1, ""));
    EXPECT_EQ(Child<QLineEdit>(e, "addAsLabel")->text().toStdString(), "mine");
    EXPECT_FALSE(Child<QLabel>(e, "messageLabel")->isVisible());

    e->clear();
    EXPECT_TRUE(e->isClear());
    EXPECT_FALSE(Child<QLabel>(e, "messageTextLabel")->isVisible());
}

// Payment requests: the entry shows them on their own pages, hands back
// the record it was given and validates it without checks; the send pays
// the request's outputs.
TEST_F(SendCoinsDialogTest, PaymentRequestsArePaidAsGiven)
{
    const std::string a = NewAddress();
    payments::PaymentDetails details;
    details.set_time(GetTime());
    payments::Output* out = details.add_outputs();
    out->set_amount(40000000);
    const CScript script = GetScriptForDestination(CKorvaneAddress(a).Get());
    out->set_script(std::string(script.begin(), script.end()));
    payments::PaymentRequest request;
    request.set_serialized_payment_details(details.SerializeAsString());

    SendCoinsRecipient rcp;
    ASSERT_TRUE(rcp.paymentRequest.parse(QByteArray::fromStdString(request.SerializeAsString())));
    rcp.address = QString::fromStdString(a);
    rcp.amount = 40000000;
    rcp.message = "memo";

    const struct {
        QString merchant;
        const char* page;
        const char* payTo;
        QString shown;
    } cases[] = {
        {"", "SendCoins_UnauthenticatedPaymentRequest", "payTo_is", QString::fromStdString(a)},
        {"Shop & Co", "SendCoins_AuthenticatedPaymentRequest", "payTo_s", "Shop & Co"},
    };
    for (const auto& c : cases) {
        page->clear();
        QCoreApplication::processEvents();
        rcp.authenticatedMerchant = c.merchant;
        EXPECT_TRUE(page->handlePaymentRequest(rcp));
        SendCoinsEntry* e = Entry(0);
        ASSERT_EQ(EntryCount(), 1);
        EXPECT_EQ(e->currentWidget()->objectName().toStdString(), c.page);
        EXPECT_EQ(Child<QLabel>(e, c.payTo)->text(), c.shown);
        EXPECT_FALSE(e->isClear());
        EXPECT_TRUE(e->validate()); // the plain page's empty fields do not count
        const SendCoinsRecipient back = e->getValue();
        EXPECT_TRUE(back.paymentRequest.IsInitialized());
        EXPECT_EQ(back.address, rcp.address);
        EXPECT_EQ(back.authenticatedMerchant, c.merchant);
    }

    // The authenticated one is sent; the question names the merchant.
    const std::set<uint256> before = WalletTxs();
    QString question;
    ASSERT_TRUE(Send([&](QMessageBox* box) {
        question = box->text();
        WaitAndConfirm(box);
    }));
    EXPECT_TRUE(question.contains("</b> to Shop &amp; Co")) << question.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).text.toStdString();
    const uint256 hash = NewTx(before);
    LOCK(wallet->cs_wallet);
    const CWalletTx& wtx = wallet->mapWallet.at(hash);
    bool paid = false;
    for (const CTxOut& o : wtx.tx->vout) paid |= (o.scriptPubKey == script && o.nValue == 40000000);
    EXPECT_TRUE(paid);
    // A request's payee never goes into the address book.
    EXPECT_EQ(wallet->mapAddressBook.count(CKorvaneAddress(a).Get()), 0u);
}

// The summary labels' context menus copy the figure: amounts up to the
// first space, without the approximation sign.
TEST_F(SendCoinsDialogTest, SummaryLabelsCopyTheirFigure)
{
    const QString approx = QString::fromUtf8("\u2248");
    const struct {
        const char* label;
        QString text;
        QString copied;
    } cases[] = {
        {"labelCoinControlQuantity", "3", "3"},
        {"labelCoinControlAmount", "12.5", "12.5"}, // no space: the whole text
        {"labelCoinControlAmount", approx + "1.00000000 VT", approx + "1.00000000"},
        {"labelCoinControlFee", approx + "0.00022600 VT", "0.00022600"},
        {"labelCoinControlAfterFee", approx + "0.99977400 VT", "0.99977400"},
        {"labelCoinControlBytes", approx + "226", "226"},
        {"labelCoinControlLowOutput", "no", "no"},
        {"labelCoinControlChange", approx + "22.0 VT", "22.0"},
    };
    for (const auto& c : cases) {
        QLabel* l = Child<QLabel>(page.get(), c.label);
        l->setText(c.text);
        ASSERT_EQ(l->actions().size(), 1) << c.label;
        QApplication::clipboard()->clear();
        l->actions()[0]->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied) << c.label;
    }
}

} // namespace
