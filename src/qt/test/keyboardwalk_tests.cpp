// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The main window on a regression-test wallet that holds mature coins,
// worked with the keys alone, the way a user without a mouse goes: turn on
// coin control in the options, ask to be paid (the request's window opens
// and Escape closes it), send a payment with a chosen coin and a custom fee
// (the wallet's transaction spends that coin and pays that fee rate), sign
// a message and verify the signature. Every step checks where the focus
// is: a key only ever reaches the field or button the user sees focused.

#include <qt/clientmodel.h>
#include <qt/coincontroldialog.h>
#include <qt/korvanegui.h>
#include <qt/networkstyle.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/receiverequestdialog.h>
#include <qt/signverifymessagedialog.h>
#include <qt/test/util/guitest.h>
#include <qt/test/util/keyboard.h>
#include <qt/test/util/qtapp.h>
#include <qt/walletmodel.h>

#include <common/base58.h>
#include <node/policy/policy.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QWidget* Focus() { return QApplication::focusWidget(); }
QString FocusName() { return GuiTest::NameOf(Focus()); }

// A key to the focused widget (or the active window when none has the
// focus), then the events it caused.
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget* to = Focus() ? Focus() : QApplication::activeWindow();
    ASSERT_TRUE(to);
    QTest::keyClick(to, Qt::Key(key), mods);
    QCoreApplication::processEvents();
}
// A button's letter clicks it as a mouse would, drawn pressed for 100 ms
// first: the click (and whatever it opens) comes within the wait.
void Alt(char letter)
{
    Key(QChar(letter).toUpper().unicode(), Qt::AltModifier);
    QTest::qWait(250);
}
void Type(const QString& text)
{
    ASSERT_TRUE(Focus());
    QTest::keyClicks(Focus(), text);
    QCoreApplication::processEvents();
}

// The offscreen platform activates a window that opens, or the one a
// closed dialog leaves, only when asked (a window manager does it by
// itself): waits for `w` to be active, asking if need be.
void Active(QWidget* w)
{
    if (!QTest::qWaitForWindowActive(w, 300)) w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w)) << GuiTest::NameOf(w).toStdString();
    // (Its window can be active while the application's widget side has no
    // active window, after a dialog closed that deletes itself.)
    if (QApplication::activeWindow() != w) QApplication::setActiveWindow(w);
    // The window's focus widget gets the focus as the activation is handled.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->isAncestorOf(Focus()); }, 2000))
        << GuiTest::NameOf(w).toStdString() << " focus " << FocusName().toStdString() << " its own "
        << GuiTest::NameOf(w->focusWidget()).toStdString() << " active " << GuiTest::NameOf(QApplication::activeWindow()).toStdString();
}

// The names of the windows shown, for a failure's message.
std::string Shown()
{
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) names << GuiTest::NameOf(w) + " \"" + w->windowTitle() + "\"";
    return names.join(", ").toStdString();
}
void ActiveAgain()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("KorvaneGUI")) Active(w);
}

// Whether the focus is on the widget named `name` (or inside it) of a
// window of class `windowClass`.
bool FocusOn(const char* name, const char* windowClass)
{
    for (QWidget* w = Focus(); w; w = w->parentWidget()) {
        if (w->objectName() == name) return Focus()->window()->inherits(windowClass);
    }
    return false;
}

class KeyboardWalkTest : public WalletChainTest
{
protected:
    std::unique_ptr<const PlatformStyle> style;
    std::unique_ptr<const NetworkStyle> network;
    std::unique_ptr<OptionsModel> options;
    std::unique_ptr<ClientModel> client;
    std::unique_ptr<WalletModel> model;
    std::unique_ptr<KorvaneGUI> gui;

    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
        FollowChain();
        ASSERT_TRUE(wallet->TopUpKeyPool());
        style.reset(PlatformStyle::instantiate("other"));
        network.reset(NetworkStyle::instantiate("regtest"));
        options.reset(new OptionsModel(nullptr, true));
        client.reset(new ClientModel(options.get()));
        model.reset(new WalletModel(style.get(), wallet.get(), options.get()));
        gui.reset(new KorvaneGUI(style.get(), network.get()));
        gui->setClientModel(client.get());
        ASSERT_TRUE(gui->addWallet("~Default", model.get()));
        ASSERT_TRUE(gui->setCurrentWallet("~Default"));
        gui->show();
        gui->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(gui.get()));
    }
    void TearDown() override
    {
        gui->removeAllWallets();
        gui->setClientModel(nullptr);
        gui.reset();
        model.reset();
        client.reset();
        options.reset();
        WalletChainTest::TearDown();
    }
};

TEST_F(KeyboardWalkTest, RequestSendSignVerifyAndAnOption)
{
    // The wallet is behind the chain's clock: the sync overlay is up and
    // holds the focus; Tab to its Hide, Space, and the focus is on the page.
    ASSERT_TRUE(gui->isAncestorOf(Focus())) << FocusName().toStdString();
    for (int i = 0; i < 4 && !FocusOn("closeButton", "KorvaneGUI"); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("closeButton", "KorvaneGUI")) << FocusName().toStdString();
    Key(Qt::Key_Space);
    ASSERT_FALSE(FocusOn("ModalOverlay", "KorvaneGUI")) << FocusName().toStdString();
    ASSERT_TRUE(gui->isAncestorOf(Focus())) << FocusName().toStdString();

    // Options: Settings, Options..., the Wallet tab, coin control on, OK.
    bool optionsSeen = false;
    GuiTest::OnNextModal([&](QWidget* dlg) {
        optionsSeen = dlg->inherits("OptionsDialog");
        Active(dlg);
        EXPECT_TRUE(dlg->isAncestorOf(Focus())) << FocusName().toStdString();
        Alt('a');
        EXPECT_EQ(dlg->findChild<QTabWidget*>()->currentIndex(), 1);
        Alt('f');
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->findChild<QAbstractButton*>("coinControlFeatures")->isChecked(); }, 1000));
        Alt('o');
    });
    Alt('s');
    ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_O);
    QCoreApplication::processEvents();
    EXPECT_TRUE(optionsSeen);
    EXPECT_TRUE(options->getCoinControlFeatures());
    ActiveAgain();

    // On every page of the window each Alt letter has one control.
    for (char page : {'1', '2', '3', '4'}) {
        Alt(page);
        const QStringList faults = GuiTest::CheckAltKeys(gui.get());
        EXPECT_TRUE(faults.isEmpty()) << "page " << page << ": " << faults.join("; ").toStdString();
    }

    // A payment request: the Receive page, its label and amount, Request.
    Alt('3');
    Alt('l');
    ASSERT_TRUE(FocusOn("reqLabel", "KorvaneGUI")) << FocusName().toStdString();
    Type("rent");
    Alt('a');
    ASSERT_TRUE(FocusOn("reqAmount", "KorvaneGUI")) << FocusName().toStdString();
    Type("1.5");
    Alt('r');
    QWidget* request = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("ReceiveRequestDialog") && w->isVisible()) request = w;
        return request != nullptr;
    }, 3000);
    ASSERT_TRUE(request) << Shown();
    Active(request);
    ASSERT_TRUE(request->isAncestorOf(Focus())) << FocusName().toStdString();
    Key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !request->isVisible(); }, 3000));
    ActiveAgain();

    // A payment: the Send page, address, amount, one coin chosen, a fee of
    // our own, Send, then Yes once it can be pressed.
    const std::string payee = CKorvaneAddress(ForeignDest()).ToString();
    Alt('2');
    Alt('t');
    ASSERT_TRUE(FocusOn("payTo", "KorvaneGUI")) << FocusName().toStdString();
    Type(QString::fromStdString(payee));
    Alt('m');
    ASSERT_TRUE(FocusOn("payAmount", "KorvaneGUI")) << FocusName().toStdString();
    Type("2");
    COutPoint chosen;
    GuiTest::OnNextModal([&](QWidget* dlg) {
        Active(dlg);
        EXPECT_TRUE(dlg->isAncestorOf(Focus())) << FocusName().toStdString();
        // Tab to the list of coins; the first one, chosen with Space.
        for (int i = 0; i < 4 && !FocusOn("treeWidget", "CoinControlDialog"); ++i) Key(Qt::Key_Tab);
        EXPECT_TRUE(FocusOn("treeWidget", "CoinControlDialog")) << FocusName().toStdString();
        Key(Qt::Key_Down);
        Key(Qt::Key_Space);
        std::vector<COutPoint> selected;
        CoinControlDialog::coinControl->ListChosen(selected);
        EXPECT_EQ(selected.size(), 1u);
        if (!selected.empty()) chosen = selected[0];
        Key(Qt::Key_Escape); // from the list: closes as OK
    });
    Alt('i');
    ASSERT_FALSE(chosen.IsNull());
    ActiveAgain();
    Alt('o'); // Choose... opens the fee section
    // To the fee choice, which Tab reaches at its checked button, then the
    // arrow to "Custom", Tab to the per-kilobyte choice and on to the amount.
    for (int i = 0; i < 20 && !FocusOn("radioSmartFee", "KorvaneGUI"); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("radioSmartFee", "KorvaneGUI")) << FocusName().toStdString();
    Key(Qt::Key_Down);
    ASSERT_TRUE(FocusOn("radioCustomFee", "KorvaneGUI")) << FocusName().toStdString();
    for (int i = 0; i < 4 && !FocusOn("customFee", "KorvaneGUI"); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("customFee", "KorvaneGUI")) << FocusName().toStdString();
    Key(Qt::Key_A, Qt::ControlModifier);
    Type("0.002");
    bool confirmed = false;
    GuiTest::OnNextModal([&](QWidget* dlg) {
        auto* box = qobject_cast<QMessageBox*>(dlg);
        ASSERT_TRUE(box);
        Active(dlg);
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        ASSERT_TRUE(QTest::qWaitFor([&] { return yes->isEnabled(); }, 6000));
        // Cancel is the default and has the focus; Shift+Tab goes to Yes.
        EXPECT_TRUE(box->isAncestorOf(Focus()));
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(Focus(), yes);
        confirmed = true;
        Key(Qt::Key_Space);
    });
    const size_t before = wallet->mapWallet.size();
    Alt('e');
    ASSERT_TRUE(confirmed);
    ActiveAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wallet->mapWallet.size() > before; }, 3000));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        const CWalletTx* sent = nullptr;
        for (const auto& item : wallet->mapWallet)
            if (item.second.IsFromMe(ISMINE_ALL) && !item.second.IsCoinBase()) sent = &item.second;
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->tx->vin.size(), 1u);
        EXPECT_EQ(sent->tx->vin[0].prevout, chosen);
        const CAmount fee = sent->GetDebit(ISMINE_ALL) - sent->tx->GetValueOut();
        // 0.002 VT per kilobyte of the signed size (which the wallet
        // estimates before signing, a signature's byte either way).
        const int64_t bytes = GetVirtualTransactionSize(*sent->tx);
        EXPECT_GE(fee, CFeeRate(200000).GetFee(bytes - 2));
        EXPECT_LE(fee, CFeeRate(200000).GetFee(bytes + 2));
        bool paid = false;
        for (const CTxOut& out : sent->tx->vout) paid |= out.scriptPubKey == GetScriptForDestination(CKorvaneAddress(payee).Get()) && out.nValue == 2 * DORNIELS_PER_COIN;
        EXPECT_TRUE(paid);
    }

    // A message signed with one of the wallet's addresses, then verified.
    CPubKey own;
    {
        LOCK(wallet->cs_wallet);
        own = wallet->GenerateNewKey();
    }
    const QString address = QString::fromStdString(CKorvaneAddress(own.GetID()).ToString());
    Alt('f');
    ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_M);
    QWidget* signing = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("SignVerifyMessageDialog") && w->isVisible()) signing = w;
    ASSERT_TRUE(signing) << Shown();
    Active(signing);
    ASSERT_TRUE(FocusOn("addressIn_SM", "SignVerifyMessageDialog")) << FocusName().toStdString();
    Type(address);
    // On past the address book and paste buttons.
    for (int i = 0; i < 4 && !FocusOn("messageIn_SM", "SignVerifyMessageDialog"); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("messageIn_SM", "SignVerifyMessageDialog")) << FocusName().toStdString();
    Type("meet at noon");
    Key(Qt::Key_Tab); // on to the signature, no tab typed into the message
    EXPECT_FALSE(FocusOn("messageIn_SM", "SignVerifyMessageDialog"));
    EXPECT_EQ(signing->findChild<QPlainTextEdit*>("messageIn_SM")->toPlainText(), QString("meet at noon"));
    Alt('m');
    const QString signature = signing->findChild<QLineEdit*>("signatureOut_SM")->text();
    ASSERT_FALSE(signature.isEmpty());
    Alt('v');
    EXPECT_EQ(signing->findChild<QTabWidget*>()->currentIndex(), 1);
    for (int i = 0; i < 12 && !FocusOn("addressIn_VM", "SignVerifyMessageDialog"); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("addressIn_VM", "SignVerifyMessageDialog")) << FocusName().toStdString();
    Type(address);
    for (int i = 0; i < 4 && !FocusOn("messageIn_VM", "SignVerifyMessageDialog"); ++i) Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("messageIn_VM", "SignVerifyMessageDialog")) << FocusName().toStdString();
    Type("meet at noon");
    Key(Qt::Key_Tab);
    ASSERT_TRUE(FocusOn("signatureIn_VM", "SignVerifyMessageDialog")) << FocusName().toStdString();
    Type(signature);
    Alt('m');
    QLabel* status = signing->findChild<QLabel*>("statusLabel_VM");
    EXPECT_TRUE(status->text().contains("Message verified.")) << status->text().toStdString();
    Key(Qt::Key_Escape);
}

} // namespace
