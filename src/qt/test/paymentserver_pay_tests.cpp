// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Paying a fetched payment request from a regression-test wallet with coins:
// the payment server fetches the request from the Python merchant
// (src/qt/test/py/payserver_merchant.py, HTTPS under its test CA as the only
// trusted root), the wallet model sends to the recipient, and its coinsSent
// reaches the server as in the program; the merchant decodes the posted
// Payment with protoc's classes. The transaction posted is the one the
// wallet committed and pays the merchant's key hash; the refund goes to a
// key-hash address of the wallet labelled "Refund from " with purpose
// "refund"; the acknowledgement is shown escaped.

#include <qt/optionsmodel.h>
#include <qt/paymentserver.h>
#include <qt/walletmodel.h>
#include <qt/walletmodeltransaction.h>

#include <common/base58.h>
#include <primitives/transaction.h>
#include <qt/test/util/merchant.h>
#include <qt/test/util/qtapp.h>
#include <script/standard.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <util/args.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/version.h>
#include <wallet/wallet.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

void Spin(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class PaymentServerPayTest : public WalletChainTest
{
protected:
    QTemporaryDir tmp;
    QProcess merchant;
    MerchantPorts ports;
    CKeyID merchantKey;

    void SetUp() override
    {
        QtTestApp();
        WalletChainTest::SetUp();
        FollowChain();
        ASSERT_TRUE(wallet->TopUpKeyPool());
        merchantKey = boost::get<CKeyID>(ForeignDest());
        ports = StartMerchant(merchant, tmp.path() + "/merchant",
                              QString::fromStdString(HexStr(merchantKey.begin(), merchantKey.end())));
        ASSERT_NE(ports.https, 0);
        ForceSetArg("-rootcertificates", (tmp.path() + "/merchant/ca.pem").toStdString());
        PaymentServer::LoadRootCAs();
    }
    void TearDown() override
    {
        StopMerchant(merchant);
        PaymentServer::LoadRootCAs(X509_STORE_new());
        ForceSetArg("-rootcertificates", "-system-");
        WalletChainTest::TearDown();
    }

    QList<QJsonObject> Posts()
    {
        QList<QJsonObject> out;
        QFile f(tmp.path() + "/merchant/requests.jsonl");
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value("method").toString() == "POST") out << o;
        }
        return out;
    }
};

TEST_F(PaymentServerPayTest, FetchedRequestPaidFromTheWallet)
{
    OptionsModel options(nullptr, true);
    PaymentServer server(nullptr, true);
    server.setOptionsModel(&options);
    WalletModel model(nullptr, wallet.get(), &options);
    QObject::connect(&model, &WalletModel::coinsSent, &server, &PaymentServer::fetchPaymentACK);
    QStringList messages;
    QObject::connect(&server, &PaymentServer::message,
                     [&messages](const QString& title, const QString& text, unsigned int) { messages << title + "|" + text; });
    std::vector<SendCoinsRecipient> received;
    QObject::connect(&server, &PaymentServer::receivedPaymentRequest,
                     [&received](const SendCoinsRecipient& r) { received.push_back(r); });
    server.uiReady();

    const QString url = QString("https://127.0.0.1:%1/good").arg(ports.https);
    server.handleURIOrFile("vestralon:?r=" + QString(QUrl::toPercentEncoding(url)));
    Spin([&] { return !received.empty() || !messages.isEmpty(); });
    ASSERT_EQ(received.size(), 1u) << messages.join("\n").toStdString();
    EXPECT_EQ(received[0].amount, 100000000);
    EXPECT_EQ(received[0].address.toStdString(), CKorvaneAddress(merchantKey).ToString());

    WalletModelTransaction tx({received[0]});
    ASSERT_EQ(model.prepareTransaction(tx).status, WalletModel::OK);
    ASSERT_EQ(model.sendCoins(tx).status, WalletModel::OK);
    const uint256 sentHash = tx.getTransaction()->GetHash();
    Spin([&] { return !messages.isEmpty(); });
    ASSERT_EQ(messages, QStringList{"Payment acknowledged|&lt;b&gt;Thanks&lt;/b&gt; &amp; &lt;i&gt;goodbye&lt;/i&gt;"});

    const QList<QJsonObject> posts = Posts();
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(posts[0].value("path").toString().toStdString(), "/pay");
    const QJsonObject payment = posts[0].value("payment").toObject();
    const QJsonArray txs = payment.value("transactions").toArray();
    ASSERT_EQ(txs.size(), 1);

    // The transaction posted is the wallet's and pays the merchant.
    const std::vector<unsigned char> raw = ParseHex(txs[0].toString().toStdString());
    CDataStream ss(raw, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CMutableTransaction posted;
    ss >> posted;
    EXPECT_TRUE(ss.empty());
    EXPECT_EQ(CTransaction(posted).GetHash(), sentHash);
    bool paysMerchant = false;
    for (const CTxOut& out : posted.vout) {
        paysMerchant |= out.nValue == 100000000 && out.scriptPubKey == GetScriptForDestination(merchantKey);
    }
    EXPECT_TRUE(paysMerchant);
    EXPECT_EQ(payment.value("merchant_data").toString().toStdString(), HexStr(std::string("order-42")));

    // The refund goes to a new key-hash address of the wallet.
    const QJsonArray refunds = payment.value("refund_to").toArray();
    ASSERT_EQ(refunds.size(), 1);
    EXPECT_FALSE(refunds[0].toObject().value("has_amount").toBool());
    const std::vector<unsigned char> script = ParseHex(refunds[0].toObject().value("script").toString().toStdString());
    CTxDestination dest;
    ASSERT_TRUE(ExtractDestination(CScript(script.begin(), script.end()), dest));
    ASSERT_NE(boost::get<CKeyID>(&dest), nullptr);
    EXPECT_EQ(CScript(script.begin(), script.end()), GetScriptForDestination(dest));
    LOCK(wallet->cs_wallet);
    EXPECT_TRUE(wallet->HaveKey(boost::get<CKeyID>(dest)));
    const auto it = wallet->mapAddressBook.find(dest);
    ASSERT_NE(it, wallet->mapAddressBook.end());
    EXPECT_EQ(it->second.name, "Refund from ");
    EXPECT_EQ(it->second.purpose, "refund");
}

} // namespace
