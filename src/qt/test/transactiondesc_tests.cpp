// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The details text of each kind of wallet transaction, read back against
// the wallet's own report (gettransaction): ids, net amounts, fees, debits
// and sizes; outside texts escaped; the status line by depth, pool, lock
// time, request count and conflict; the debug section; and the details
// dialog over the history table.

#include <qt/transactiondesc.h>

#include <common/base58.h>
#include <consensus/validationstate.h>
#include <key/key.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/paymentserver.h>
#include <qt/test/util/qtapp.h>
#include <qt/transactiondescdialog.h>
#include <qt/transactionrecord.h>
#include <qt/transactiontablemodel.h>
#include <qt/walletmodel.h>
#include <rpc/parameters.h>
#include <rpc/register.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/python.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/tempdir.h>
#include <test/helpers/walletchain.h>
#include <util/logging.h>
#include <util/random.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <QRegularExpression>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>

namespace {

// The (label, value) pairs of every "<b>label:</b> value<br>" line, in order.
std::vector<std::pair<QString, QString>> Lines(const QString& html)
{
    std::vector<std::pair<QString, QString>> out;
    static const QRegularExpression re("<b>([^<]*):</b> (.*?)<br>");
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out.emplace_back(m.captured(1), m.captured(2));
    }
    return out;
}

std::vector<QString> Values(const QString& html, const QString& label)
{
    std::vector<QString> v;
    for (const auto& line : Lines(html))
        if (line.first == label) v.push_back(line.second);
    return v;
}

// An amount as the details write it (HTML spans, thin-space groups, unit).
CAmount ParseAmount(QString text)
{
    text.remove(QRegularExpression("<[^>]*>"));
    text.remove(QRegularExpression("[\\s\\x{2009}]"));
    EXPECT_TRUE(text.endsWith("VT")) << text.toStdString();
    text.chop(2);
    CAmount amount = 0;
    EXPECT_TRUE(KorvaneUnits::parse(KorvaneUnits::VT, text, &amount)) << text.toStdString();
    return amount;
}

std::vector<CAmount> Amounts(const QString& html, const QString& label)
{
    std::vector<CAmount> v;
    for (const QString& s : Values(html, label)) v.push_back(ParseAmount(s));
    return v;
}

class TransactionDescTest : public WalletChainTest
{
protected:
    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
        RegisterRpcTablesOnce({RegisterBlockchainRPCCommands, RegisterWalletRPCCommands});
        pwalletMain = wallet.get();
        FollowChain();
    }
    void TearDown() override
    {
        fDebug = false;
        SetMockTime(0);
        pwalletMain = nullptr;
        WalletChainTest::TearDown();
    }

    void Add(const CMutableTransaction& mtx, const mapValue_t& notes = {},
             const std::vector<std::pair<std::string, std::string>>& orderForm = {})
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
        wtx.mapValue = notes;
        wtx.vOrderEntries = orderForm;
        wtx.fSentByMe = true;
        ASSERT_TRUE(wallet->AddToWallet(wtx));
    }

    // The description of record `n` of the transaction.
    QString Desc(const uint256& hash, int n = 0)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        CWalletTx* wtx = &wallet->mapWallet.at(hash);
        QList<TransactionRecord> recs = TransactionRecord::decomposeTransaction(wallet.get(), *wtx);
        EXPECT_LT(n, recs.size());
        if (n >= recs.size()) return QString();
        return TransactionDesc::toHTML(wallet.get(), *wtx, &recs[n], KorvaneUnits::VT);
    }

    QString Status(const uint256& hash)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        return TransactionDesc::FormatTxStatus(wallet->mapWallet.at(hash));
    }

    // The description against gettransaction: id, net amount (amount plus
    // the negative fee), the fee line, the size, and every debit line of a
    // spend the wallet funded alone against the sent outputs it reports.
    void CheckAgainstRpc(const uint256& hash, const QString& html)
    {
        const UniValue tx = CallRpc("gettransaction", ParamsFromJson("[\"" + hash.GetHex() + "\", true]"));
        EXPECT_EQ(Values(html, "Transaction ID"), std::vector<QString>{QString::fromStdString(tx["txid"].get_str())});
        const CAmount fee = tx.exists("fee") ? SignedAmountFromRpc(tx["fee"]) : 0;
        EXPECT_EQ(Amounts(html, "Net amount"), std::vector<CAmount>{SignedAmountFromRpc(tx["amount"]) + fee});
        if (fee < 0)
            EXPECT_EQ(Amounts(html, "Transaction fee"), std::vector<CAmount>{fee});
        else
            EXPECT_TRUE(Values(html, "Transaction fee").empty());
        EXPECT_EQ(Values(html, "Transaction total size"),
                  std::vector<QString>{QString("%1 bytes").arg(tx["hex"].get_str().size() / 2)});
        if (tx.exists("fee")) {
            std::multiset<CAmount> sent, debits;
            for (const UniValue& d : tx["details"].getValues())
                if (d["category"].get_str() == "send") sent.insert(SignedAmountFromRpc(d["amount"]));
            for (CAmount a : Amounts(html, "Debit")) debits.insert(a);
            EXPECT_EQ(debits, sent);
        }
    }
};

TEST_F(TransactionDescTest, EachKindAgainstTheWallet)
{
    const COutPoint cb2 = chain->CoinbaseOutpoint(2), cb3 = chain->CoinbaseOutpoint(3);
    const CAmount in = chain->OutputFor(cb2).nValue;
    const CAmount fee = 100000;
    const CAmount ten = 10 * DORNIELS_PER_COIN;
    const CTxDestination bob = ForeignDest();
    const CTxDestination mine = chain->Key().GetPubKey().GetID();
    const std::string bobText = CKorvaneAddress(bob).ToString();
    const std::string mineText = CKorvaneAddress(mine).ToString();
    {
        LOCK(wallet->cs_wallet);
        wallet->SetAddressBook(bob, "Bob <b>&\"co\"", "send");
    }

    // A mature coinbase: generated, credited, with the maturity note.
    const uint256 cbMature = chain->CoinbaseOutpoint(1).hash;
    QString html = Desc(cbMature);
    CheckAgainstRpc(cbMature, html);
    EXPECT_EQ(Values(html, "Source"), std::vector<QString>{"Generated"});
    EXPECT_EQ(Amounts(html, "Credit"), std::vector<CAmount>{chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue});
    EXPECT_TRUE(html.contains("Generated coins must mature 11 blocks before they can be spent."));
    EXPECT_TRUE(html.contains("its state will change to \"not accepted\""));
    EXPECT_TRUE(html.startsWith("<html><font face='verdana, arial, helvetica, sans-serif'>"));
    EXPECT_TRUE(html.endsWith("</font></html>"));

    // An immature one: the credit still to come and the blocks left.
    const uint256 cbYoung = chain->CoinbaseOutpoint(12).hash;
    html = Desc(cbYoung);
    const std::vector<QString> credit = Values(html, "Credit");
    ASSERT_EQ(credit.size(), 1u);
    EXPECT_TRUE(credit[0].endsWith(" (matures in 10 more block(s))")) << credit[0].toStdString();
    EXPECT_EQ(ParseAmount(credit[0].left(credit[0].indexOf(" ("))),
              chain->OutputFor(chain->CoinbaseOutpoint(12)).nValue);
    EXPECT_EQ(Amounts(html, "Net amount"), std::vector<CAmount>{0});

    // A spend to Bob with change: Bob's line with his escaped label, one
    // debit and the fee; the change output is left out.
    const CMutableTransaction send =
        chain->Spend({cb2}, {CTxOut(ten, GetScriptForDestination(bob)), CTxOut(in - ten - fee, chain->Script())});
    Add(send, {{"comment", "<script>alert(1)</script>\nsecond line"}, {"message", "a&b"}});
    html = Desc(send.GetHash());
    CheckAgainstRpc(send.GetHash(), html);
    EXPECT_EQ(Values(html, "To"), std::vector<QString>{"Bob &lt;b&gt;&amp;&quot;co&quot; " +
                                                       QString::fromStdString(bobText)});
    EXPECT_EQ(Amounts(html, "Debit"), std::vector<CAmount>{-ten});
    EXPECT_EQ(Amounts(html, "Transaction fee"), std::vector<CAmount>{-fee});
    EXPECT_TRUE(Values(html, "Credit").empty());
    EXPECT_TRUE(html.contains("<br><b>Comment:</b><br>&lt;script&gt;alert(1)&lt;/script&gt;<br>\nsecond line<br>"));
    EXPECT_TRUE(html.contains("<br><b>Message:</b><br>a&amp;b<br>"));
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_FALSE(html.contains("<b>&"));
    EXPECT_EQ(Values(html, "Output index"), std::vector<QString>{"0"});

    // To oneself: totals and the fee, no per-output lines. The output pays
    // a key outside the address book, so the wallet counts it as change and
    // the totals (credit less change) are zero.
    const CMutableTransaction self = chain->Spend({cb3}, {CTxOut(in - fee, chain->Script())});
    Add(self);
    html = Desc(self.GetHash());
    CheckAgainstRpc(self.GetHash(), html);
    EXPECT_TRUE(Values(html, "To").empty());
    EXPECT_TRUE(Values(html, "Debit").empty());
    EXPECT_EQ(Amounts(html, "Total debit"), std::vector<CAmount>{0});
    EXPECT_EQ(Amounts(html, "Total credit"), std::vector<CAmount>{0});
    EXPECT_EQ(Amounts(html, "Net amount"), std::vector<CAmount>{-fee});

    // Received from outside on a labelled own address; the notes "from"
    // and "to" take their place, escaped.
    const CMutableTransaction parent = chain->Spend({chain->CoinbaseOutpoint(4)}, {CTxOut(in - fee, GetScriptForDestination(bob))});
    Add(parent);
    CMutableTransaction recv;
    recv.vin.push_back(CTxIn(COutPoint(parent.GetHash(), 0)));
    recv.vout.push_back(CTxOut(in - 2 * fee, chain->Script()));
    Add(recv);
    {
        LOCK(wallet->cs_wallet);
        wallet->SetAddressBook(mine, "Savings <i>", "receive");
    }
    html = Desc(recv.GetHash());
    CheckAgainstRpc(recv.GetHash(), html);
    EXPECT_EQ(Values(html, "From"), std::vector<QString>{"unknown"});
    EXPECT_EQ(Values(html, "To"),
              std::vector<QString>{QString::fromStdString(mineText) + " (own address, label: Savings &lt;i&gt;)"});
    EXPECT_EQ(Amounts(html, "Credit"), std::vector<CAmount>{in - 2 * fee});
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->mapWallet.at(recv.GetHash()).mapValue = {{"from", "Eve <x>"}, {"to", bobText}};
    }
    html = Desc(recv.GetHash());
    EXPECT_EQ(Values(html, "From"), std::vector<QString>{"Eve &lt;x&gt;"});
    EXPECT_EQ(Values(html, "To"), std::vector<QString>{"Bob &lt;b&gt;&amp;&quot;co&quot; " +
                                                       QString::fromStdString(bobText)});

    // Mixed inputs: the wallet's own input as a debit, no fee line.
    CMutableTransaction mixed;
    mixed.vin = {CTxIn(chain->CoinbaseOutpoint(5)), CTxIn(COutPoint(GetRandHash(), 0))};
    mixed.vout.push_back(CTxOut(in, GetScriptForDestination(bob)));
    Add(mixed);
    html = Desc(mixed.GetHash());
    EXPECT_EQ(Amounts(html, "Debit"), std::vector<CAmount>{-chain->OutputFor(chain->CoinbaseOutpoint(5)).nValue});
    EXPECT_TRUE(Values(html, "Transaction fee").empty());
    EXPECT_TRUE(Values(html, "To").empty());
    EXPECT_EQ(Amounts(html, "Net amount"), std::vector<CAmount>{-in});
}

TEST_F(TransactionDescTest, WatchOnlyInputListsChange)
{
    // A watch-only coin spent to Bob with change back to the watched script.
    CKey watched;
    watched.MakeNewKey(true);
    const CScript watchScript = GetScriptForDestination(watched.GetPubKey().GetID());
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddWatchOnly(watchScript, 0));
    }
    const CAmount in = chain->OutputFor(chain->CoinbaseOutpoint(2)).nValue;
    const CMutableTransaction fund = chain->Spend({chain->CoinbaseOutpoint(2)}, {CTxOut(in - 100000, watchScript)});
    Add(fund);
    CMutableTransaction spend;
    spend.vin.push_back(CTxIn(COutPoint(fund.GetHash(), 0)));
    spend.vout.push_back(CTxOut(DORNIELS_PER_COIN, GetScriptForDestination(ForeignDest())));
    spend.vout.push_back(CTxOut(in - 200000 - DORNIELS_PER_COIN, watchScript));
    Add(spend);
    const QString html = Desc(spend.GetHash());
    EXPECT_EQ(Values(html, "From"), std::vector<QString>{"watch-only"});
    const std::vector<QString> to = Values(html, "To");
    ASSERT_EQ(to.size(), 2u);
    EXPECT_FALSE(to[0].endsWith(")"));
    EXPECT_TRUE(to[1].endsWith(" (watch-only)"));
    EXPECT_EQ(Amounts(html, "Debit"), (std::vector<CAmount>{-DORNIELS_PER_COIN, -(in - 200000 - DORNIELS_PER_COIN)}));
    EXPECT_EQ(Amounts(html, "Credit"), std::vector<CAmount>{in - 200000 - DORNIELS_PER_COIN});
    EXPECT_EQ(Amounts(html, "Transaction fee"), std::vector<CAmount>{-100000});
}

TEST_F(TransactionDescTest, StatusLine)
{
    const int64_t now = GetTime();
    SetMockTime(now);
    const CMutableTransaction pending = Pay(2);
    Add(pending);
    const uint256 h = pending.GetHash();

    // Fresh and not pooled; the request count decides the broadcast note.
    EXPECT_EQ(Status(h), "0/unconfirmed, not in memory pool");
    struct RequestCase {
        int count; // -1: not tracked
        int64_t age;
        QString status;
        QString note;
    };
    const std::vector<RequestCase> cases = {
        {-1, 121, "0/unconfirmed, not in memory pool", ""},
        {0, 120, "0/unconfirmed, not in memory pool", ", has not been successfully broadcast yet"},
        {0, 121, "0/offline", ", has not been successfully broadcast yet"},
        {3, 121, "0/unconfirmed, not in memory pool", ", broadcast through 3 node(s)"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.count);
        {
            LOCK2(cs_main, wallet->cs_wallet);
            wallet->mapRequestCounts.erase(h);
            if (c.count >= 0) wallet->mapRequestCounts[h] = c.count;
            wallet->mapWallet.at(h).nReceivedTime = (unsigned int)(now - c.age);
        }
        EXPECT_EQ(Status(h), c.status);
        const std::vector<QString> line = Values(Desc(h), "Status");
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(line[0], c.status + c.note);
    }
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->mapRequestCounts.erase(h);
        wallet->mapWallet.at(h).nReceivedTime = (unsigned int)now;
    }

    // In the pool, then abandoned once out of it.
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(wallet->mapWallet.at(h).AcceptToMemoryPool(maxTxFee, state)) << state.GetRejectReason();
    }
    EXPECT_EQ(Status(h), "0/unconfirmed, in memory pool");
    {
        LOCK(mempool.cs);
        mempool.clear();
    }
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_TRUE(wallet->AbandonTransaction(h));
    }
    EXPECT_EQ(Status(h), "0/unconfirmed, not in memory pool, abandoned");

    // Confirmations: 5 still unconfirmed, 6 confirmed.
    const CMutableTransaction mined = Pay(3);
    Add(mined);
    chain->Mine({mined});
    chain->MineEmpty(4);
    EXPECT_EQ(Status(mined.GetHash()), "5/unconfirmed");
    chain->MineEmpty(1);
    EXPECT_EQ(Status(mined.GetHash()), "6 confirmations");
    EXPECT_EQ(Values(Desc(mined.GetHash()), "Status")[0], "6 confirmations");

    // A spend whose coin a mined transaction took is conflicted.
    const CMutableTransaction loser = Pay(4, 200000);
    Add(loser);
    chain->Mine({Pay(4, 300000)});
    EXPECT_EQ(Status(loser.GetHash()), "conflicted with a transaction with 1 confirmations");

    // Not final: a height below the threshold, a time from it on.
    struct LockCase {
        uint32_t nLockTime;
        QString status;
    };
    const int height = chainActive.Height();
    for (const LockCase& c :
         std::vector<LockCase>{{499999999, QString("Open for %1 more block(s)").arg(499999999 - height)},
                               {2500000000u, "Open until " + GUIUtil::dateTimeStr((qint64)2500000000u)}}) {
        SCOPED_TRACE(c.nLockTime);
        CMutableTransaction mtx = Pay(5);
        mtx.nLockTime = c.nLockTime;
        mtx.vin[0].nSequence = 0;
        chain->Sign(mtx, 0, chain->OutputFor(chain->CoinbaseOutpoint(5)));
        Add(mtx);
        EXPECT_EQ(Status(mtx.GetHash()), c.status);
        LOCK(wallet->cs_wallet);
        std::vector<uint256> zap{mtx.GetHash()}, removed;
        wallet->ZapSelectTx(zap, removed);
    }
}

TEST_F(TransactionDescTest, OrderFormAndDebugSection)
{
    const CTxDestination mine = chain->Key().GetPubKey().GetID();
    {
        LOCK(wallet->cs_wallet);
        wallet->SetAddressBook(mine, "Me & <you>", "receive");
    }
    const CMutableTransaction tx = Pay(2);
    Add(tx, {}, {{"Message", "first <one>"}, {"PaymentRequest", "not a request"}, {"Message", "second\nline"}});

    // Two URI messages, two blocks; a request that does not parse names no
    // merchant. Without -debug there is no debug section.
    QString html = Desc(tx.GetHash());
    EXPECT_TRUE(html.contains("<br><b>Message:</b><br>first &lt;one&gt;<br>"));
    EXPECT_TRUE(html.contains("<br><b>Message:</b><br>second<br>\nline<br>"));
    EXPECT_TRUE(Values(html, "Merchant").empty());
    EXPECT_FALSE(html.contains("Debug information"));

    // The input's coin is still unspent in the coins cache, so it is listed
    // with the wallet's label for its address.
    fDebug = true;
    html = Desc(tx.GetHash());
    EXPECT_TRUE(html.contains("<hr><br>Debug information<br><br>"));
    const CAmount in = chain->OutputFor(chain->CoinbaseOutpoint(2)).nValue;
    const QString li = "<ul><li>Me &amp; &lt;you&gt; " + QString::fromStdString(CKorvaneAddress(mine).ToString()) +
                       " Amount=" + KorvaneUnits::formatHtmlWithUnit(KorvaneUnits::VT, in) +
                       " IsMine=true IsWatchOnly=false</li></ul>";
    EXPECT_TRUE(html.contains(li)) << html.toStdString();
    EXPECT_TRUE(html.contains("<br><b>Transaction:</b><br>" +
                              GUIUtil::HtmlEscape(CTransaction(tx).ToString(), true)));
    // Debug debit and credit lines repeat what the wallet owns.
    EXPECT_EQ(Amounts(html, "Debit"), std::vector<CAmount>{-in});
    EXPECT_EQ(Amounts(html, "Credit"), std::vector<CAmount>{in - 100000});

    // Once mined, the coin it spent is gone: nothing listed.
    chain->Mine({tx});
    html = Desc(tx.GetHash());
    EXPECT_TRUE(html.contains("<b>Inputs:</b><ul></ul>"));
}

TEST_F(TransactionDescTest, MerchantOfAPaidRequest)
{
    // Signed requests and their root from the payment request fixtures
    // (openssl, python3-cryptography, protoc's Python classes).
    TempDir dir;
    const std::string qtDir = std::string(VESTRALON_TEST_PY_DIR) + "/../../qt";
    RunPython("../../qt/test/py/payreq_fixture.py", "", {qtDir, dir.Path()});
    auto read = [&](const std::string& name) {
        std::ifstream f(dir.Path() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    const std::string good = read("good.req"), tampered = read("tampered.req");
    ASSERT_FALSE(good.empty());
    SetArg("-rootcertificates", dir.Path() + "/root.pem");
    PaymentServer::LoadRootCAs();

    const CMutableTransaction tx = Pay(2);
    Add(tx, {}, {{"PaymentRequest", tampered}, {"PaymentRequest", good}});
    // Only the request whose signature holds names its merchant.
    EXPECT_EQ(Values(Desc(tx.GetHash()), "Merchant"), std::vector<QString>{"merchant.example"});

    PaymentServer::LoadRootCAs(X509_STORE_new());
    EXPECT_TRUE(Values(Desc(tx.GetHash()), "Merchant").empty());
}

TEST_F(TransactionDescTest, DialogOverTheTable)
{
    const CMutableTransaction tx = Pay(2);
    Add(tx);
    WalletModel walletModel(nullptr, wallet.get(), nullptr);
    TransactionTableModel* model = walletModel.getTransactionTableModel();
    ASSERT_NE(model, nullptr);
    int row = -1;
    for (int i = 0; i < model->rowCount(); i++)
        if (model->index(i, 0).data(TransactionTableModel::TxHashRole).toString() ==
            QString::fromStdString(tx.GetHash().GetHex()))
            row = i;
    ASSERT_GE(row, 0);
    const QModelIndex idx = model->index(row, TransactionTableModel::Amount);

    TransactionDescDialog first(idx);
    const QString txid = QString::fromStdString(tx.GetHash().GetHex());
    EXPECT_EQ(first.windowTitle(), "Details for " + txid);
    QTextEdit* pane = first.findChild<QTextEdit*>("detailText");
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isReadOnly());
    EXPECT_EQ(pane->toolTip(), "This pane shows a detailed description of the transaction");
    EXPECT_TRUE(pane->toPlainText().contains("Transaction ID: " + txid)) << pane->toPlainText().toStdString();
    EXPECT_EQ(first.size(), QSize(620, 250));

    // The text is taken once: a second dialog opened after a change shows
    // the new status while the first keeps the old one.
    const QString before = pane->toPlainText();
    {
        LOCK2(cs_main, wallet->cs_wallet);
        wallet->mapRequestCounts[tx.GetHash()] = 2;
    }
    TransactionDescDialog second(idx);
    EXPECT_EQ(pane->toPlainText(), before);
    EXPECT_TRUE(second.findChild<QTextEdit*>("detailText")->toPlainText().contains("broadcast through 2 node(s)"));

    // Gone from the wallet (before the table hears of it): an empty pane.
    {
        LOCK(wallet->cs_wallet);
        std::vector<uint256> zap{tx.GetHash()}, removed;
        wallet->ZapSelectTx(zap, removed);
    }
    TransactionDescDialog third(idx);
    EXPECT_EQ(third.windowTitle(), "Details for " + txid);
    EXPECT_TRUE(third.findChild<QTextEdit*>("detailText")->toPlainText().isEmpty());
}

} // namespace
