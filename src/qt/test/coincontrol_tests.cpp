// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The coin control dialog on a regression-test wallet: its summary figures
// against an independent computation (coincontrol_ref.py) over coins of
// every input kind, recipients, fee settings and dust rates; spent coins
// dropped from the selection; and the list itself: modes, grouping by
// origin with change, amounts and dates shown whole in every unit, sorting,
// locking, select all, keys, copying and the settings kept between
// openings.

#include <qt/coincontroldialog.h>
#include <qt/coincontroltreewidget.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <qt/platformstyle.h>
#include <qt/walletmodel.h>

#include <common/base58.h>
#include <key/key.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <qt/test/util/qtapp.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/walletchain.h>
#include <util/random.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace {

// The mark in front of estimated figures. The expected label texts are built with it, and the copy
// checks make sure it is stripped again, so both sides must use this same string.
const QString ASYMP = QString::fromUtf8(ASYMP_UTF8);

// Builds expected text in VT with its unit, so comparisons against it hold only while the options
// model's display unit is VT. SetUp clears the settings before it creates that model.
QString Fmt(CAmount amount) { return KorvaneUnits::formatWithUnit(KorvaneUnits::VT, amount); }

// The summary labels: the coin control dialog's own, or a bare dialog that
// also has the send page's insufficient-funds label.
QLabel* L(QDialog& d, const char* name) { return d.findChild<QLabel*>(name); }

// Fixture for the dialog's tests. The selection, the payments and the fee settings live in statics
// and globals rather than in a dialog, so they outlive each test; SetUp and TearDown both reset
// the selection, and TearDown also resets the fee settings that the tests change.
class CoinControlTest : public WalletChainTest
{
protected:
    std::unique_ptr<OptionsModel> options;
    // Built on raw pointers to the wallet and to options, so it has to go before either of them.
    // Declaring it after options gives the right order on plain destruction too.
    std::unique_ptr<WalletModel> model;
    std::unique_ptr<const PlatformStyle> style;
    CFeeRate savedDust;

    void SetUp() override
    {
        // The application comes before any widget or model, and the settings are emptied before
        // the options model and any dialog can read them. The list tests depend on this: without
        // stored values the dialog opens in list mode sorted by amount.
        QtTestApp();
        QSettings().clear();
        WalletChainTest::SetUp();
        FollowChain();
        // Saved because the summary cases overwrite this global once per case; TearDown writes it
        // back so that later tests see the rate they started with.
        savedDust = ::dustRelayFee;
        options.reset(new OptionsModel());
        model.reset(new WalletModel(nullptr, wallet.get(), options.get()));
        style.reset(PlatformStyle::instantiate("other"));
        ResetSelection();
    }
    void TearDown() override
    {
        // Clears the selection before the model and the wallet go, so no outpoint of this test's
        // wallet stays chosen in the static coin control object.
        ResetSelection();
        model.reset();
        options.reset();
        // Unlike the dust rate this is not saved beforehand: it goes back to a fixed zero, meaning
        // no rate chosen by the user.
        payTxFee = CFeeRate(0);
        ::dustRelayFee = savedDust;
        fSendFreeTransactions = DEFAULT_SEND_FREE_TRANSACTIONS;
        QSettings().clear();
        WalletChainTest::TearDown();
    }

    // Empties the three static inputs the summary is computed from. It is also called between the
    // cases of one test, since choosing coins adds to the selection and coins of the previous case
    // would otherwise be counted again.
    static void ResetSelection()
    {
        CoinControlDialog::coinControl->ResetCoinControl();
        CoinControlDialog::payAmounts.clear();
        CoinControlDialog::fSubtractFeeFromAmount = false;
    }

    // Makes a key the wallet owns. The flag sets the public key's length, 33 bytes compressed or
    // 65 uncompressed, and thereby the size of an input that spends from it. The check is an
    // EXPECT because gtest's ASSERT macros need a function returning void.
    CPubKey NewKey(bool fCompressed)
    {
        CKey key;
        key.MakeNewKey(fCompressed);
        LOCK(wallet->cs_wallet);
        EXPECT_TRUE(wallet->AddKey(key));
        return key.GetPubKey();
    }

    // An unconfirmed wallet transaction from a made-up input paying `script`.
    COutPoint AddCoin(CAmount value, const CScript& script)
    {
        CMutableTransaction mtx;
        // The random previous hash makes every transaction unique. Two coins with the same value
        // and script would otherwise share a transaction id and count as one outpoint.
        mtx.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        mtx.vout.push_back(CTxOut(value, script));
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
        // Takes cs_main before cs_wallet, the order used wherever this file needs both; the
        // reverse order could deadlock against code that follows it.
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(wallet->AddToWallet(wtx));
        return COutPoint(wtx.GetHash(), 0);
    }

    std::string Address(const CTxDestination& d) { return CKorvaneAddress(d).ToString(); }
};

// A selected coin and how the reference sees it.
struct Coin {
    CAmount value;
    // In the case table this is a key of the scripts map, so sh and nokey appear as well; both are
    // turned into other when the reference's input is written. A kind missing from that map makes
    // at() throw.
    std::string kind; // pkh, pkh_u, wit, other
};

// One row of the summary test. The fields are either copied into the dialog's statics and the fee
// globals or written to the reference's input, so both sides work from the same numbers.
struct SummaryCase {
    const char* name;
    std::vector<Coin> coins;
    // A QList so that it can be assigned to payAmounts as it is. Zero and negative entries are
    // allowed, and one case uses them.
    QList<CAmount> pay;
    bool fSubtract;
    // A total for the whole transaction in dorniels, not a rate like the two fields after it.
    CAmount nMinFee;
    CAmount nPayRate;  // payTxFee per 1000 bytes
    CAmount nDustRate; // dustRelayFee per 1000 bytes
};

// Works in two passes. The first adds the coins of all cases to the wallet and writes one JSON
// line per case, so Python runs only once; the second replays each case through updateLabels and
// compares the labels with the matching line of the answer. Coins of other cases stay in the
// wallet but are not selected.
TEST_F(CoinControlTest, SummaryMatchesReference)
{
    const CScript pkh = GetScriptForDestination(NewKey(true).GetID());
    const CScript pkhU = GetScriptForDestination(NewKey(false).GetID());
    const CKeyID witKey = NewKey(true).GetID();
    // A version 0 witness program: OP_0 followed by the 20-byte hash of a compressed key the
    // wallet holds.
    const CScript wit = CScript() << OP_0 << std::vector<unsigned char>(witKey.begin(), witKey.end());
    // The wallet is given the key but never the script behind this hash, so it cannot work out how
    // the coin would be signed. The reference therefore gets it as other.
    const CScript sh = GetScriptForDestination(CScriptID(pkh));
    // Never added to the wallet. AddToWallet still accepts the transaction paying it, so the coin
    // can be selected although its public key is unknown here.
    CKey foreign;
    foreign.MakeNewKey(true);
    const CScript unknownKey = GetScriptForDestination(foreign.GetPubKey().GetID());
    const std::map<std::string, const CScript*> scripts = {
        {"pkh", &pkh}, {"pkh_u", &pkhU}, {"wit", &wit}, {"sh", &sh}, {"nokey", &unknownKey}};

    const CAmount COIN_ = DORNIELS_PER_COIN;
    const CAmount dust0 = DUST_RELAY_TX_FEE;
    // The amounts sit on the edges of the rules. At 1000 per 1000 bytes a key-hash output is dust
    // below 3 * (34 + 148) = 546, hence the payments of 545 and 546. With a minimum fee of
    // 1000000, a coin of COIN_ + 1000001 paying COIN_ leaves one dorniel of change, and one of
    // COIN_ + 1999999 leaves 999999, just under a cent. Keep the last row a single coin of 1 VT:
    // the send page check after the loop reuses its coin.
    const std::vector<SummaryCase> cases = {
        {"nothing selected", {}, {COIN_}, false, 0, 0, dust0},
        {"one key-hash coin, one payment", {{2 * COIN_, "pkh"}}, {COIN_}, false, 0, 0, dust0},
        {"two payments", {{2 * COIN_, "pkh"}}, {COIN_, COIN_ / 2}, false, 0, 0, dust0},
        {"no payment", {{2 * COIN_, "pkh"}}, {}, false, 0, 0, dust0},
        {"witness coin", {{2 * COIN_, "wit"}}, {COIN_}, false, 0, 0, dust0},
        {"uncompressed key", {{2 * COIN_, "pkh_u"}}, {COIN_}, false, 0, 0, dust0},
        {"script hash and a key the wallet lacks", {{COIN_, "sh"}, {COIN_, "nokey"}}, {COIN_}, false, 0, 0, dust0},
        {"mixed kinds", {{COIN_, "wit"}, {COIN_, "pkh_u"}, {COIN_, "pkh"}}, {COIN_, 3 * COIN_ / 4}, false, 0,
         250000, dust0},
        {"fee from the amount, exact match", {{COIN_, "pkh"}}, {COIN_}, true, 0, 0, dust0},
        {"fee from the amount, change left", {{2 * COIN_, "pkh"}}, {COIN_}, true, 0, 0, dust0},
        {"one dorniel of change goes to the fee", {{COIN_ + 1000000 + 1, "pkh"}}, {COIN_}, false, 1000000, 0, dust0},
        {"one dorniel of change raised to dust", {{COIN_ + 1, "pkh"}}, {COIN_}, true, 0, 0, dust0},
        {"change just below a cent, not dust", {{COIN_ + 1000000 + 999999, "pkh"}}, {COIN_}, false, 1000000, 0,
         dust0},
        {"a cent of change is never tested", {{COIN_ + 1000000 + 1000000, "pkh"}}, {COIN_}, false, 1000000, 0,
         1000000000},
        {"dust payment", {{COIN_, "pkh"}}, {545}, false, 0, 0, 1000},
        {"payment at the dust threshold", {{COIN_, "pkh"}}, {546}, false, 0, 0, 1000},
        {"zero and negative payments count in the total", {{COIN_, "pkh"}}, {0, -5, COIN_ / 2}, false, 0, 0,
         dust0},
        {"fee raised to the minimum", {{2 * COIN_, "pkh"}}, {COIN_}, false, 3000000, 0, dust0},
        {"fee above the minimum", {{2 * COIN_, "pkh"}}, {COIN_}, false, 1000, 0, dust0},
        {"chosen rate", {{2 * COIN_, "pkh"}, {COIN_, "wit"}}, {COIN_}, false, 0, 300000, dust0},
        {"not enough", {{COIN_, "pkh"}}, {COIN_}, false, 0, 0, dust0},
    };

    std::string input;
    // Outpoints per case, in table order, kept because the second pass has to select the very
    // coins whose values the reference was given.
    std::vector<std::vector<COutPoint>> selections;
    for (const SummaryCase& c : cases) {
        std::vector<COutPoint> sel;
        std::ostringstream js;
        js << "{\"coins\": [";
        for (size_t i = 0; i < c.coins.size(); i++) {
            sel.push_back(AddCoin(c.coins[i].value, *scripts.at(c.coins[i].kind)));
            // The reference knows no separate kinds for these two: in both the wallet lacks what
            // it needs to size the input.
            const std::string kind = c.coins[i].kind == "sh" || c.coins[i].kind == "nokey" ? "other" : c.coins[i].kind;
            js << (i ? "," : "") << "{\"value\": " << c.coins[i].value << ", \"kind\": \"" << kind
               << "\", \"depth\": 0}";
        }
        selections.push_back(sel);
        js << "], \"pay\": [";
        for (int i = 0; i < c.pay.size(); i++) js << (i ? "," : "") << c.pay[i];
        // One confirmation target for both estimates below. The reference receives the node's
        // estimates as inputs and so checks how they are used, not how they are made.
        const int target = int(nTxConfirmTarget);
        // GetFee(1000) turns each rate into a whole number of dorniels per 1000 bytes. The free
        // flag is fixed to false in every case; fee-free sending has its own test further down.
        js << "], \"subtract\": " << (c.fSubtract ? "true" : "false") << ", \"minfee\": " << c.nMinFee
           << ", \"rates\": {\"pay\": " << c.nPayRate << ", \"mintx\": " << CWallet::minTxFee.GetFee(1000)
           << ", \"minrelay\": " << ::minRelayTxFee.GetFee(1000) << ", \"fallback\": "
           << CWallet::fallbackFee.GetFee(1000) << ", \"estimate\": " << mempool.estimateSmartFee(target).GetFee(1000)
           << ", \"dust\": " << c.nDustRate << "}, \"maxfee\": " << maxTxFee
           << ", \"free\": false, \"priority_estimate\": " << mempool.estimateSmartPriority(target)
           << ", \"target\": " << target << "}\n";
        input += js.str();
    }
    const std::vector<std::string> ref = SplitLines(RunPython("coincontrol_ref.py", input));
    // Fatal on purpose: with fewer answer lines than cases, ref[n] in the loop below would read
    // past the end.
    ASSERT_EQ(ref.size(), cases.size());

    CoinControlDialog dlg(style.get());
    dlg.setModel(model.get());
    for (size_t n = 0; n < cases.size(); n++) {
        const SummaryCase& c = cases[n];
        SCOPED_TRACE(c.name);
        ResetSelection();
        for (const COutPoint& o : selections[n]) CoinControlDialog::coinControl->Choose(o);
        // Set in every case, zero included, so that a minimum from the case before cannot carry
        // over.
        CoinControlDialog::coinControl->nMinFeeTotal = c.nMinFee;
        CoinControlDialog::payAmounts = c.pay;
        CoinControlDialog::fSubtractFeeFromAmount = c.fSubtract;
        payTxFee = CFeeRate(c.nPayRate);
        ::dustRelayFee = CFeeRate(c.nDustRate);
        // Called by hand because the statics and globals were changed directly, without any signal
        // that would make the dialog recompute.
        CoinControlDialog::updateLabels(model.get(), &dlg);

        std::istringstream rs(ref[n]);
        long long q, amount, fee, after, bytes, dust, change, approxFee, approxChange;
        // Kept as text and put into the tooltip as it comes, so the number's formatting is
        // compared along with its value.
        std::string vary;
        rs >> q >> amount >> fee >> after >> bytes >> dust >> change >> approxFee >> approxChange >> vary;
        // A plain sum that includes zero and negative payments: 0, -5 and half a coin of 50000000
        // give 49999995. Whether this total is above zero decides if the change and dust labels
        // are enabled.
        CAmount nPay = 0;
        for (CAmount a : c.pay) nPay += a;

        EXPECT_EQ(L(dlg, "labelCoinControlQuantity")->text(), QString::number(q));
        EXPECT_EQ(L(dlg, "labelCoinControlAmount")->text(), Fmt(amount));
        // One flag covers both this label and the amount after the fee: the second is derived from
        // the fee, so it is an estimate whenever the fee is.
        EXPECT_EQ(L(dlg, "labelCoinControlFee")->text(), (approxFee ? ASYMP : "") + Fmt(fee));
        EXPECT_EQ(L(dlg, "labelCoinControlAfterFee")->text(), (approxFee ? ASYMP : "") + Fmt(after));
        // A size is always an estimate and carries the mark, except for zero, which stands for no
        // transaction and is shown bare.
        EXPECT_EQ(L(dlg, "labelCoinControlBytes")->text(), bytes ? ASYMP + QString::number(bytes) : QString("0"));
        EXPECT_EQ(L(dlg, "labelCoinControlLowOutput")->text(), dust ? "yes" : "no");
        EXPECT_EQ(L(dlg, "labelCoinControlLowOutput")->styleSheet(), dust ? "color:red;" : "");
        EXPECT_EQ(L(dlg, "labelCoinControlChange")->text(), (approxChange ? ASYMP : "") + Fmt(change));
        for (const char* name : {"labelCoinControlLowOutputText", "labelCoinControlLowOutput",
                                 "labelCoinControlChangeText", "labelCoinControlChange"}) {
            // Change and dust only mean something once something is paid. In the case without
            // payments the total is 0, and all four labels must be greyed out even though a coin
            // is selected.
            EXPECT_EQ(L(dlg, name)->isEnabled(), nPay > 0) << name;
        }
        const QString tip = QString("Can vary +/- %1 dorniel(s) per input.").arg(QString::fromStdString(vary));
        EXPECT_EQ(L(dlg, "labelCoinControlFee")->toolTip(), tip);
        EXPECT_EQ(L(dlg, "labelCoinControlFeeText")->toolTip(), tip);
        EXPECT_EQ(L(dlg, "labelCoinControlChangeText")->toolTip(), tip);
        EXPECT_TRUE(L(dlg, "labelCoinControlBytesText")->toolTip().isEmpty());
    }

    // The send page's copy of the labels also shows or hides its
    // insufficient-funds warning; the dialog itself has none.
    QDialog page;
    // The labels are found by object name, so a bare dialog with the same names can stand in for
    // the send page. The page is their parent and deletes them.
    for (const char* name : {"labelCoinControlQuantity", "labelCoinControlAmount", "labelCoinControlFee",
                             "labelCoinControlAfterFee", "labelCoinControlBytes", "labelCoinControlLowOutput",
                             "labelCoinControlChange", "labelCoinControlLowOutputText", "labelCoinControlChangeText",
                             "labelCoinControlFeeText", "labelCoinControlAfterFeeText", "labelCoinControlBytesText",
                             "labelCoinControlInsuffFunds"}) {
        (new QLabel(&page))->setObjectName(name);
    }
    // isVisible() is false for any child of a hidden window, so without this the case that expects
    // the warning could not pass.
    page.show();
    // Paying the full 1 VT leaves nothing for the fee, so the warning shows; paying half leaves
    // enough. The short case runs first so that the second pass also proves the warning is hidden
    // again.
    for (bool fShort : {true, false}) {
        ResetSelection();
        // Depends on the last row of the case table holding exactly one coin of 1 VT.
        CoinControlDialog::coinControl->Choose(selections.back()[0]); // one coin of 1 VT
        CoinControlDialog::payAmounts = {fShort ? DORNIELS_PER_COIN : DORNIELS_PER_COIN / 2};
        CoinControlDialog::updateLabels(model.get(), &page);
        EXPECT_EQ(L(page, "labelCoinControlInsuffFunds")->isVisible(), fShort);
    }
}

// Old enough coins with free transactions allowed: no fee.
TEST_F(CoinControlTest, FreeTransactionOfOldCoins)
{
    CoinControlDialog dlg(style.get());
    dlg.setModel(model.get());
    // A confirmed coinbase rather than a coin from AddCoin: priority grows with value times depth,
    // and an unconfirmed coin has no depth to count.
    CoinControlDialog::coinControl->Choose(chain->CoinbaseOutpoint(1));
    CoinControlDialog::payAmounts = {DORNIELS_PER_COIN};
    fSendFreeTransactions = true;
    CoinControlDialog::updateLabels(model.get(), &dlg);
    EXPECT_EQ(L(dlg, "labelCoinControlFee")->text(), Fmt(0));
    // The same selection with only the flag turned off must cost something, which shows that the
    // zero above came from the flag and not from an empty or failed calculation.
    fSendFreeTransactions = false;
    CoinControlDialog::updateLabels(model.get(), &dlg);
    EXPECT_NE(L(dlg, "labelCoinControlFee")->text(), Fmt(0));
}

// A selected coin spent elsewhere since is dropped and not counted.
TEST_F(CoinControlTest, SpentCoinLeavesTheSelection)
{
    const CScript script = GetScriptForDestination(NewKey(true).GetID());
    const COutPoint a = AddCoin(DORNIELS_PER_COIN, script);
    const COutPoint b = AddCoin(2 * DORNIELS_PER_COIN, script);
    CoinControlDialog::coinControl->Choose(a);
    CoinControlDialog::coinControl->Choose(b);
    {
        // Added after both coins were chosen, so the selection still names a coin the wallet now
        // counts as spent. The output returns to the same script and becomes a new wallet coin,
        // which must not slip into the selection.
        CMutableTransaction spend;
        spend.vin.push_back(CTxIn(a));
        spend.vout.push_back(CTxOut(DORNIELS_PER_COIN / 2, script));
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(spend));
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddToWallet(wtx));
    }
    CoinControlDialog dlg(style.get());
    // No call to updateLabels follows: setting the model must itself drop the spent coin and
    // refresh the figures, leaving the 2 VT coin alone.
    dlg.setModel(model.get());
    EXPECT_EQ(L(dlg, "labelCoinControlQuantity")->text(), "1");
    EXPECT_EQ(L(dlg, "labelCoinControlAmount")->text(), Fmt(2 * DORNIELS_PER_COIN));
    EXPECT_FALSE(CoinControlDialog::coinControl->IsChosen(a));
    EXPECT_TRUE(CoinControlDialog::coinControl->IsChosen(b));
}

// The list over confirmed coins: origin groups with change, sorting,
// locking, select all, keys, copying and the settings.
class CoinListTest : public CoinControlTest
{
protected:
    CPubKey bob;    // labelled "Bob", two coins
    CPubKey change; // not in the book: change of coinbase 1
    // Outputs 0, 1 and 2 of the one transaction mined in SetUp: 0.9 VT, 10 VT and the remainder of
    // the coinbase.
    COutPoint small, big, changeCoin;

    void SetUp() override
    {
        CoinControlTest::SetUp();
        bob = NewKey(true);
        change = NewKey(true);
        // Only Bob gets an address book entry. The change address is left out, which is what makes
        // its coin show up as change instead of under a label.
        ASSERT_TRUE(wallet->SetAddressBook(bob.GetID(), "Bob", "receive"));
        const COutPoint cb1 = chain->CoinbaseOutpoint(1);
        const CAmount v = chain->OutputFor(cb1).nValue;
        // Splits the coinbase into 90000000 and 1000000000 for Bob, together the 1090000000
        // subtracted from the third output, and leaves 1000000 as the fee. The order of the
        // outputs fixes the indexes used below.
        CMutableTransaction mtx = chain->Spend(
            {cb1}, {CTxOut(90000000, GetScriptForDestination(bob.GetID())),
                    CTxOut(1000000000, GetScriptForDestination(bob.GetID())),
                    CTxOut(v - 1090000000 - 1000000, GetScriptForDestination(change.GetID()))});
        // Mined so that the coins have exactly one confirmation, which the list test reads back
        // from the row.
        chain->Mine({mtx});
        const uint256 h = CTransaction(mtx).GetHash();
        small = COutPoint(h, 0);
        big = COutPoint(h, 1);
        changeCoin = COutPoint(h, 2);
    }

    static QTreeWidget* Tree(CoinControlDialog& d) { return d.findChild<QTreeWidget*>("treeWidget"); }

    static std::vector<QString> Column(QTreeWidget* t, int column, QTreeWidgetItem* parent = nullptr)
    {
        std::vector<QString> texts;
        const int n = parent ? parent->childCount() : t->topLevelItemCount();
        for (int i = 0; i < n; i++) texts.push_back((parent ? parent->child(i) : t->topLevelItem(i))->text(column));
        return texts;
    }

    // Finds a coin by the hidden transaction id and output index columns. The iterator also walks
    // child rows, so this works in both modes. Filling the list again replaces its rows, so look a
    // row up anew afterwards instead of keeping the pointer. Returns null for a coin that is not
    // listed.
    static QTreeWidgetItem* RowOf(QTreeWidget* t, const COutPoint& o)
    {
        QTreeWidgetItemIterator it(t);
        for (; *it; ++it) {
            if ((*it)->text(CoinControlDialog::COLUMN_TXHASH) == QString::fromStdString(o.hash.GetHex()) &&
                (*it)->text(CoinControlDialog::COLUMN_VOUT_INDEX) == QString::number(o.n)) {
                return *it;
            }
        }
        return nullptr;
    }

    // Calls the dialog's slot by name, as a click on the header would, without needing the dialog
    // to be shown or laid out. Both live in one thread, so the slot has finished when this
    // returns.
    static void ClickHeader(CoinControlDialog& d, int column)
    {
        QMetaObject::invokeMethod(&d, "headerSectionClicked", Q_ARG(int, column));
    }

    // Opens the row's context menu, notes which lock actions were enabled
    // and triggers the action named `trigger` (none when empty).
    static std::pair<bool, bool> ContextMenu(CoinControlDialog& d, QTreeWidgetItem* item, const QString& trigger)
    {
        std::pair<bool, bool> lockUnlock{false, false};
        // Queued before the menu opens, because showMenu returns only once the menu has closed;
        // the timer fires inside the menu's own event loop. For the same reason the lambda may
        // capture locals by reference.
        QTimer::singleShot(0, [&] {
            QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->text() == "Lock unspent") lockUnlock.first = a->isEnabled();
                if (a->text() == "Unlock unspent") lockUnlock.second = a->isEnabled();
                if (a->text() == trigger) chosen = a;
            }
            // Without closing the menu its event loop would go on and showMenu would never return.
            menu->close();
            if (chosen) chosen->trigger();
        });
        QTreeWidget* t = Tree(d);
        // The position comes from the row's rectangle on screen, so the row must be visible:
        // callers show the dialog first and, in tree mode, expand the groups.
        QMetaObject::invokeMethod(&d, "showMenu", Q_ARG(QPoint, t->visualItemRect(item).center()));
        return lockUnlock;
    }
};

TEST_F(CoinListTest, ListModeSortsNumericallyAndByHeader)
{
    CoinControlDialog dlg(style.get());
    dlg.setModel(model.get());
    QTreeWidget* t = Tree(dlg);
    // List mode, largest amount first, with no settings stored.
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("radioListMode")->isChecked());
    EXPECT_EQ(t->header()->sortIndicatorSection(), int(CoinControlDialog::COLUMN_AMOUNT));
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Read from the number stored under UserRole, not from the text, which depends on the unit and
    // the digit grouping.
    std::vector<qlonglong> amounts;
    for (int i = 0; i < t->topLevelItemCount(); i++) {
        amounts.push_back(t->topLevelItem(i)->data(CoinControlDialog::COLUMN_AMOUNT, Qt::UserRole).toLongLong());
    }
    ASSERT_GE(amounts.size(), 4u);
    // Ascending when read from the back means descending from the top; equal amounts may stand in
    // either order.
    EXPECT_TRUE(std::is_sorted(amounts.rbegin(), amounts.rend()));
    // 0.9 VT before 10 VT when ascending: by number, not by text.
    ClickHeader(dlg, CoinControlDialog::COLUMN_AMOUNT);
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(t->indexOfTopLevelItem(RowOf(t, small)), 0);
    EXPECT_LT(t->indexOfTopLevelItem(RowOf(t, small)), t->indexOfTopLevelItem(RowOf(t, big)));

    // A label column starts ascending, the date newest first, then flips.
    ClickHeader(dlg, CoinControlDialog::COLUMN_LABEL);
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(dlg, CoinControlDialog::COLUMN_DATE);
    EXPECT_EQ(t->header()->sortIndicatorSection(), int(CoinControlDialog::COLUMN_DATE));
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(dlg, CoinControlDialog::COLUMN_DATE);
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // The check column is no sort column.
    ClickHeader(dlg, CoinControlDialog::COLUMN_CHECKBOX);
    // Still the column and order that the two clicks on the date left behind.
    EXPECT_EQ(t->header()->sortIndicatorSection(), int(CoinControlDialog::COLUMN_DATE));
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::AscendingOrder);

    // List mode labels every coin: Bob's by name, change as change.
    EXPECT_EQ(RowOf(t, small)->text(CoinControlDialog::COLUMN_LABEL), "Bob");
    EXPECT_EQ(RowOf(t, small)->text(CoinControlDialog::COLUMN_ADDRESS),
              QString::fromStdString(Address(bob.GetID())));
    EXPECT_EQ(RowOf(t, changeCoin)->text(CoinControlDialog::COLUMN_LABEL), "(change)");
    EXPECT_EQ(RowOf(t, small)->text(CoinControlDialog::COLUMN_CONFIRMATIONS), "1");
    // Hidden but filled: RowOf relies on their text to identify a coin.
    EXPECT_TRUE(t->isColumnHidden(CoinControlDialog::COLUMN_TXHASH));
    EXPECT_TRUE(t->isColumnHidden(CoinControlDialog::COLUMN_VOUT_INDEX));
}

TEST_F(CoinListTest, AmountsAndDatesShowWhole)
{
    // A dornel and the premine's change of about 2,250,000 VT; in both
    // modes and every unit, every amount and date of the list (groups
    // opened) is shown whole, the amount as the coin's or group's full
    // figure.
    AddCoin(1, GetScriptForDestination(bob.GetID()));
    // List mode runs first. The mode chosen in one dialog is remembered for the next, so a tree
    // pass before it would make the list passes open as trees.
    for (const bool tree : {false, true}) {
        for (const int unit : {0, 1, 2}) {
            options->setDisplayUnit(unit);
            CoinControlDialog dlg(style.get());
            dlg.setModel(model.get());
            if (tree) dlg.findChild<QRadioButton*>("radioTreeMode")->click();
            dlg.show();
            QTreeWidget* t = Tree(dlg);
            t->expandAll();
            // Lets pending layout work finish, so that the column widths measured below are the
            // ones a user would see.
            QCoreApplication::processEvents();
            // Qt's item delegate keeps this margin on both sides of the text, so the room for text
            // is the column width less twice the margin.
            const int margin = t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1;
            CAmount widest = 0;
            int rows = 0;
            for (QTreeWidgetItemIterator it(t); *it; ++it, ++rows) {
                const qlonglong value = (*it)->data(CoinControlDialog::COLUMN_AMOUNT, Qt::UserRole).toLongLong();
                widest = std::max<CAmount>(widest, value);
                // One grouping and right alignment for the whole column.
                EXPECT_EQ((*it)->text(CoinControlDialog::COLUMN_AMOUNT),
                          KorvaneUnits::format(unit, value, false, KorvaneUnits::GroupAlways));
                EXPECT_EQ((*it)->textAlignment(CoinControlDialog::COLUMN_AMOUNT), int(Qt::AlignRight | Qt::AlignVCenter));
                for (const int column : {(int)CoinControlDialog::COLUMN_AMOUNT, (int)CoinControlDialog::COLUMN_DATE}) {
                    const QString text = (*it)->text(column);
                    // Applies the view's own shortening to the text at the available width. If the
                    // column is too narrow the result contains an ellipsis and differs from the
                    // full text.
                    const QString shown =
                        t->fontMetrics().elidedText(text, t->textElideMode(), t->columnWidth(column) - 2 * margin);
                    EXPECT_EQ(shown.toStdString(), text.toStdString())
                        << (tree ? "tree" : "list") << ", unit " << unit << ", column " << column;
                }
            }
            // These two guard against an empty pass: the loop must have met the split coins and
            // the tiny one, and also the very large amount that needs the widest column.
            EXPECT_GE(rows, 5);
            EXPECT_GT(widest, 2000000 * DORNIELS_PER_COIN);
        }
    }
}

TEST_F(CoinListTest, TreeModeGroupsByOrigin)
{
    CoinControlDialog dlg(style.get());
    dlg.setModel(model.get());
    dlg.findChild<QRadioButton*>("radioTreeMode")->click();
    QTreeWidget* t = Tree(dlg);
    const QString bobText = QString::fromStdString(Address(bob.GetID()));
    const QString minerText = QString::fromStdString(Address(chain->Key().GetPubKey().GetID()));

    QTreeWidgetItem* bobGroup = nullptr;
    QTreeWidgetItem* minerGroup = nullptr;
    // In tree mode the top-level rows are address groups, and a group is recognised by its address
    // column.
    for (int i = 0; i < t->topLevelItemCount(); i++) {
        if (t->topLevelItem(i)->text(CoinControlDialog::COLUMN_ADDRESS) == bobText) bobGroup = t->topLevelItem(i);
        if (t->topLevelItem(i)->text(CoinControlDialog::COLUMN_ADDRESS) == minerText) minerGroup = t->topLevelItem(i);
    }
    ASSERT_NE(bobGroup, nullptr);
    ASSERT_NE(minerGroup, nullptr);
    EXPECT_EQ(bobGroup->text(CoinControlDialog::COLUMN_CHECKBOX), "(2)");
    EXPECT_EQ(bobGroup->text(CoinControlDialog::COLUMN_LABEL), "Bob");
    EXPECT_EQ(bobGroup->text(CoinControlDialog::COLUMN_AMOUNT),
              KorvaneUnits::format(KorvaneUnits::VT, 1090000000, false, KorvaneUnits::GroupAlways));
    // The raw sum of Bob's two coins, 90000000 + 1000000000, kept next to the formatted text so
    // that groups can be sorted by number.
    EXPECT_EQ(bobGroup->data(CoinControlDialog::COLUMN_AMOUNT, Qt::UserRole).toLongLong(), 1090000000);
    // Coins at the group's own address show neither address nor label.
    EXPECT_TRUE(RowOf(t, small)->text(CoinControlDialog::COLUMN_ADDRESS).isEmpty());
    EXPECT_TRUE(RowOf(t, small)->text(CoinControlDialog::COLUMN_LABEL).isEmpty());

    // The change of coinbase 1 sits under the miner's address it came from.
    QTreeWidgetItem* c = RowOf(t, changeCoin);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->parent(), minerGroup);
    EXPECT_EQ(minerGroup->text(CoinControlDialog::COLUMN_LABEL), "(no label)");
    EXPECT_EQ(c->text(CoinControlDialog::COLUMN_LABEL), "(change)");
    EXPECT_EQ(c->toolTip(CoinControlDialog::COLUMN_LABEL), "change from (no label) (" + minerText + ")");
    EXPECT_EQ(c->text(CoinControlDialog::COLUMN_ADDRESS), QString::fromStdString(Address(change.GetID())));

    // Copy label and address of a coin without its own take the group's.
    dlg.show();
    // Child rows of a closed group have no rectangle on screen, and the context menu helper needs
    // one to hit the row.
    t->expandAll();
    ContextMenu(dlg, RowOf(t, small), "Copy label");
    EXPECT_EQ(QApplication::clipboard()->text(), "Bob");
    ContextMenu(dlg, RowOf(t, small), "Copy address");
    EXPECT_EQ(QApplication::clipboard()->text(), bobText);
    // On a group row the coin actions are off.
    const std::pair<bool, bool> onGroup = ContextMenu(dlg, bobGroup, "");
    EXPECT_FALSE(onGroup.first);
    EXPECT_FALSE(onGroup.second);

    // Checking the group checks its coins, except a locked one.
    model->lockCoin(big);
    dlg.setModel(model.get()); // refilled
    // Fetched again because the refill replaced the rows and the earlier pointer no longer refers
    // to one.
    bobGroup = RowOf(t, small)->parent();
    bobGroup->setCheckState(CoinControlDialog::COLUMN_CHECKBOX, Qt::Checked);
    EXPECT_TRUE(CoinControlDialog::coinControl->IsChosen(small));
    EXPECT_FALSE(CoinControlDialog::coinControl->IsChosen(big));
    EXPECT_EQ(RowOf(t, big)->checkState(CoinControlDialog::COLUMN_CHECKBOX), Qt::Unchecked);
    // One of the two coins is checked and the locked one cannot be, so the group settles on partly
    // checked although it was set to checked.
    EXPECT_EQ(bobGroup->checkState(CoinControlDialog::COLUMN_CHECKBOX), Qt::PartiallyChecked);
    EXPECT_EQ(L(dlg, "labelCoinControlQuantity")->text(), "1");
    // Refilled, the partly checked group comes up open.
    dlg.findChild<QRadioButton*>("radioListMode")->click();
    // Each switch of mode fills the list anew, so going to list mode and back rebuilds the group
    // from the stored selection alone.
    dlg.findChild<QRadioButton*>("radioTreeMode")->click();
    EXPECT_TRUE(RowOf(t, small)->parent()->isExpanded());
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->UnlockCoin(big);
    }
}

TEST_F(CoinListTest, LockSelectAllKeysAndCopies)
{
    CoinControlDialog dlg(style.get());
    dlg.setModel(model.get());
    dlg.show();
    QTreeWidget* t = Tree(dlg);
    QLabel* locked = L(dlg, "labelLocked");
    EXPECT_FALSE(locked->isVisible());

    // Locking a checked coin unchecks and disables it, with the lock icon.
    RowOf(t, big)->setCheckState(CoinControlDialog::COLUMN_CHECKBOX, Qt::Checked);
    EXPECT_TRUE(CoinControlDialog::coinControl->IsChosen(big));
    // The pair tells whether Lock and Unlock were enabled when the menu opened, so it describes
    // the state before the action ran.
    const std::pair<bool, bool> before = ContextMenu(dlg, RowOf(t, big), "Lock unspent");
    EXPECT_TRUE(before.first);
    EXPECT_FALSE(before.second);
    EXPECT_TRUE(model->isLockedCoin(big.hash, big.n));
    EXPECT_FALSE(CoinControlDialog::coinControl->IsChosen(big));
    EXPECT_TRUE(RowOf(t, big)->isDisabled());
    EXPECT_FALSE(RowOf(t, big)->icon(CoinControlDialog::COLUMN_CHECKBOX).isNull());
    EXPECT_TRUE(locked->isVisible());
    EXPECT_EQ(locked->text(), "(1 locked)");

    // Select all leaves the locked coin out; pressed again it clears all.
    QPushButton* all = dlg.findChild<QPushButton*>("pushButtonSelectAll");
    all->click();
    std::vector<COutPoint> chosen;
    CoinControlDialog::coinControl->ListChosen(chosen);
    // In list mode each top-level row is one coin, so the expected count is all rows less the
    // single locked one.
    EXPECT_EQ(chosen.size(), size_t(t->topLevelItemCount() - 1));
    EXPECT_FALSE(CoinControlDialog::coinControl->IsChosen(big));
    EXPECT_EQ(L(dlg, "labelCoinControlQuantity")->text(), QString::number(chosen.size()));
    CoinControlDialog::coinControl->Choose(COutPoint(GetRandHash(), 7)); // not listed: cleared too
    // Everything that can be checked is checked by now, so this press clears. The selection object
    // itself must end up empty, including the coin that has no row.
    all->click();
    EXPECT_FALSE(CoinControlDialog::coinControl->HasChosen());
    EXPECT_EQ(L(dlg, "labelCoinControlQuantity")->text(), "0");

    // Unlocking the last locked coin hides the count; the row stays unchecked.
    const std::pair<bool, bool> after = ContextMenu(dlg, RowOf(t, big), "Unlock unspent");
    EXPECT_FALSE(after.first);
    EXPECT_TRUE(after.second);
    EXPECT_FALSE(model->isLockedCoin(big.hash, big.n));
    EXPECT_FALSE(RowOf(t, big)->isDisabled());
    EXPECT_EQ(RowOf(t, big)->checkState(CoinControlDialog::COLUMN_CHECKBOX), Qt::Unchecked);
    EXPECT_FALSE(locked->isVisible());

    // A coin selected and then locked by someone else is dropped on refill.
    CoinControlDialog::coinControl->Choose(small);
    // Locked through the model rather than the dialog's menu, so the dialog learns of it only when
    // it is filled again.
    model->lockCoin(small);
    dlg.setModel(model.get());
    EXPECT_FALSE(CoinControlDialog::coinControl->IsChosen(small));
    EXPECT_EQ(RowOf(t, small)->checkState(CoinControlDialog::COLUMN_CHECKBOX), Qt::Unchecked);
    model->unlockCoin(small);

    // Space toggles the current row; copy actions.
    dlg.setModel(model.get());
    // Set after the refill, since the rows and with them the current item were replaced. The space
    // key acts on the current row, not on a clicked one.
    t->setCurrentItem(RowOf(t, small));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(t, &space);
    EXPECT_TRUE(CoinControlDialog::coinControl->IsChosen(small));
    QApplication::sendEvent(t, &space);
    EXPECT_FALSE(CoinControlDialog::coinControl->IsChosen(small));

    ContextMenu(dlg, RowOf(t, big), "Copy amount");
    EXPECT_EQ(QApplication::clipboard()->text(), "10.00000000");
    ContextMenu(dlg, RowOf(t, big), "Copy transaction ID");
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(big.hash.GetHex()));

    // The figures' copies: number without unit or mark; bytes without mark.
    RowOf(t, big)->setCheckState(CoinControlDialog::COLUMN_CHECKBOX, Qt::Checked);
    // Pays 1 VT from the 10 VT coin, so there is change and every figure copied below has a value
    // that can be worked out by hand.
    CoinControlDialog::payAmounts = {DORNIELS_PER_COIN};
    CoinControlDialog::updateLabels(model.get(), &dlg);
    ASSERT_TRUE(L(dlg, "labelCoinControlFee")->text().startsWith(ASYMP));
    // One input with a compressed key takes 148 bytes, the payment and the change 34 each and the
    // rest of the transaction 10: 148 + 68 + 10 = 226.
    ASSERT_EQ(L(dlg, "labelCoinControlBytes")->text(), ASYMP + "226");
    QMetaObject::invokeMethod(&dlg, "clipboardBytes");
    EXPECT_EQ(QApplication::clipboard()->text(), "226");
    QMetaObject::invokeMethod(&dlg, "clipboardFee");
    // 226 bytes at 2000000 dorniels per 1000 bytes make 452000. The change checked below follows
    // from it: 1000000000 - 100000000 - 452000 = 899548000.
    EXPECT_EQ(QApplication::clipboard()->text(), KorvaneUnits::format(KorvaneUnits::VT, 452000));
    QMetaObject::invokeMethod(&dlg, "clipboardAmount");
    EXPECT_EQ(QApplication::clipboard()->text(), "10.00000000");
    QMetaObject::invokeMethod(&dlg, "clipboardChange");
    EXPECT_EQ(QApplication::clipboard()->text(),
              KorvaneUnits::format(KorvaneUnits::VT, 10 * DORNIELS_PER_COIN - DORNIELS_PER_COIN - 452000));
    QMetaObject::invokeMethod(&dlg, "clipboardLowOutput");
    EXPECT_EQ(QApplication::clipboard()->text(), "no");

    // Escape closes the dialog as accepted.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the tree, which has the focus in normal use. A plain QDialog would treat Escape as a
    // rejection; here the selection has already taken effect, so the result must be accepted.
    QApplication::sendEvent(t, &escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
}

TEST_F(CoinListTest, ModeAndSortKeptBetweenOpenings)
{
    {
        CoinControlDialog dlg(style.get());
        dlg.setModel(model.get());
        // The inner scope destroys this dialog before the settings are read, so the checks below
        // see what it leaves behind once it is gone.
        dlg.findChild<QRadioButton*>("radioTreeMode")->click();
        ClickHeader(dlg, CoinControlDialog::COLUMN_ADDRESS);
    }
    QSettings settings;
    // True stands for list mode and false for tree mode. A missing key would read as false as
    // well, so the reopened dialog's radio button below is the stronger check: with nothing stored
    // it would come up in list mode.
    EXPECT_FALSE(settings.value("nCoinControlMode").toBool());
    EXPECT_EQ(settings.value("nCoinControlSortColumn").toInt(), int(CoinControlDialog::COLUMN_ADDRESS));
    EXPECT_EQ(settings.value("nCoinControlSortOrder").toInt(), int(Qt::AscendingOrder));

    CoinControlDialog again(style.get());
    // Checked before the model is set: the constructor alone restores the mode, and filling the
    // list then follows it.
    EXPECT_TRUE(again.findChild<QRadioButton*>("radioTreeMode")->isChecked());
    again.setModel(model.get());
    QTreeWidget* t = Tree(again);
    EXPECT_EQ(t->header()->sortIndicatorSection(), int(CoinControlDialog::COLUMN_ADDRESS));
    EXPECT_EQ(t->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Only a group has children; in list mode the first row would be a coin with none.
    EXPECT_GT(t->topLevelItem(0)->childCount(), 0); // groups
}

} // namespace
