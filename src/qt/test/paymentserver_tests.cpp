// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The payment server in process: holding and dispatching URIs and files,
// the hand-over socket (items written byte by byte as Python packs them,
// clients that send nothing, a huge or odd length, a stale and a live socket
// file), fetching from an independent merchant (py/payserver_merchant.py:
// HTTPS on 127.0.0.1 with a certificate of its own test CA, which becomes
// the only trusted root through -rootcertificates, an untrusted HTTPS
// server and plain HTTP) with every rejection the user is shown, and paying:
// the merchant decodes the posted Payment with protoc's Python classes.

#include <qt/test/util/guitest.h>
#include <qt/test/util/merchant.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <key/key.h>
#include <key/pubkey.h>
#include <qt/optionsmodel.h>
#include <qt/paymentserver.h>
#include <script/standard.h>
#include <util/args.h>
#include <util/random.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <google/protobuf/stubs/common.h>

#include <memory>

namespace {

// What a server told the user or the send page, in order: "R:" and the
// recipient's address, amount, message and merchant, or "M:" and a
// message's title, text and style.
struct Events {
    // Tests compare this list as a whole, so a wrong order or an extra event fails them just as a
    // wrong text does.
    QStringList list;
    // The lambdas capture this and are tied only to the sender, so an Events object has to outlive
    // the server it is attached to. The tests declare it before the server for that reason: locals
    // are destroyed in reverse order.
    void attach(PaymentServer* s)
    {
        QObject::connect(s, &PaymentServer::receivedPaymentRequest, [this](const SendCoinsRecipient& r) {
            // The label is not recorded: "?amount=1.5&label=Shop" gives "R:address|150000000||". A
            // request without a verified merchant ends in an empty fourth field, hence the
            // trailing bar in many expected strings.
            list << QString("R:%1|%2|%3|%4").arg(r.address).arg(r.amount).arg(r.message).arg(r.authenticatedMerchant);
        });
        QObject::connect(s, &PaymentServer::message, [this](const QString& title, const QString& text, unsigned int style) {
            list << QString("M:%1|%2|%3").arg(title, text).arg(style);
        });
    }
    // Waits until at least n events arrived, then a little for any extra.
    bool wait(int n, int ms = 8000)
    {
        // qWait runs the event loop, so sockets, timers and replies make progress while this polls
        // in 20 ms steps. With n = 0 the loop is skipped and only the final 100 ms pass, which is
        // how tests check that nothing arrives. More than n events also return true; the exact
        // count is left to the comparison of the list.
        QElapsedTimer t;
        t.start();
        while (list.size() < n && t.elapsed() < ms) QTest::qWait(20);
        QTest::qWait(100);
        return list.size() >= n;
    }
};

// Plain decimal, the same form that attach gives the style, so expected strings can be built by
// joining.
QString Style(unsigned int s) { return QString::number(s); }

QByteArray ReadFile(const QString& path)
{
    // A file that cannot be opened reads as empty, so Requests simply finds no records while the
    // merchant has not written its log yet.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& data)
{
    // WriteOnly truncates, so a data-driven test can write the same file again for each row.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// "vestralon:?r=" and the URL, percent-encoded as the open-URI dialog does.
QString RUri(const QString& url) { return "vestralon:?r=" + QString(QUrl::toPercentEncoding(url)); }

// A request built here (the merchant builds the fetched ones).
QByteArray MakeRequest(const std::string& script, uint64_t amount, const std::string& paymentUrl)
{
    payments::PaymentDetails d;
    // Has to be the network the tests run on; a request for another one is rejected, as the "main
    // network" row of fetched shows.
    d.set_network("regtest");
    d.set_time(uint64_t(GetTime()));
    d.set_memo("file memo");
    payments::Output* o = d.add_outputs();
    o->set_amount(amount);
    o->set_script(script);
    // Left unset when empty, not set to an empty string: the "no payment_url" row of payFailures
    // needs a request that has no such field.
    if (!paymentUrl.empty()) d.set_payment_url(paymentUrl);
    payments::PaymentRequest r;
    // The details travel as serialized bytes inside the outer message. Nothing else is set on it,
    // so the request is unsigned and the recipient comes out without a merchant name.
    r.set_serialized_payment_details(d.SerializeAsString());
    return QByteArray::fromStdString(r.SerializeAsString());
}

// A wallet on the file "wallet.dat" of the test's data directory (its key
// pool needs a file to write to); each one starts with an empty address book.
struct FileWallet {
    // Held by pointer because the database file must exist before the wallet is constructed and
    // the wallet must be gone before the database is flushed.
    std::unique_ptr<CWallet> wallet;
    FileWallet()
    {
        { CWalletDB create("wallet.dat", "cr+"); }
        // The block above has already closed the handle that created the file, so the wallet opens
        // an existing database that nothing else here holds open.
        wallet.reset(new CWallet("wallet.dat"));
    }
    ~FileWallet()
    {
        // Destroy the wallet first, so that it no longer uses the file when the environment is
        // flushed.
        wallet.reset();
        bitdb.Flush(false);
    }
};

} // namespace

// Qt Test calls initTestCase first, then the slots in the order they are declared, with those that
// have a _data partner run once per row, and cleanupTestCase last. One merchant process, one
// temporary directory and one request log serve them all. The log only grows, so tests compare
// counts before and after, or use a path no other test posts to.
class PaymentServerTests : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    // Shared by the servers of all tests; it is released in cleanupTestCase, when the servers,
    // which are local to the tests, are gone.
    std::unique_ptr<OptionsModel> options;
    std::unique_ptr<ECCVerifyHandle> ecc;
    QProcess merchant;
    // Filled from the merchant's start-up; 0 means it did not come up.
    int httpsPort = 0, untrustedPort = 0, httpPort = 0;
    // The merchant is started with this key hash and MakeRequest's callers build their scripts
    // from it, so fetched and local requests both pay payeeAddress.
    CKeyID payee;
    QString payeeAddress;

    // Gives a server that is past uiReady, so items are dispatched at once. Events are attached
    // before uiReady so that nothing it emits is missed. Pass listen = true when the test needs
    // the hand-over socket.
    std::unique_ptr<PaymentServer> ReadyServer(Events& ev, bool listen = false)
    {
        std::unique_ptr<PaymentServer> s(new PaymentServer(nullptr, listen));
        s->setOptionsModel(options.get());
        // Short limits keep the failure cases quick. The second one, 1500 ms, is what the "never
        // answers" row sees as "no reply within 1.5 seconds".
        s->setTimeouts(300, 1500);
        ev.attach(s.get());
        s->uiReady();
        return s;
    }
    QString Url(int port, const QString& path, const QString& scheme = "https") const
    {
        return QString("%1://127.0.0.1:%2%3").arg(scheme).arg(port).arg(path);
    }
    // The merchant's records of requests to `path`.
    QList<QJsonObject> Requests(const QString& path)
    {
        // The log is read afresh on each call because another process appends to it. A line that
        // is empty or only half written does not parse, gives an empty object and is left out
        // until a later call.
        QList<QJsonObject> out;
        for (const QByteArray& line : ReadFile(tmp.path() + "/merchant/requests.jsonl").split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (!o.isEmpty() && o.value("path").toString() == path) out << o;
        }
        return out;
    }
    QString GoodRecipient() const
    {
        // The merchant's memo contains markup, and the expected text holds it escaped. The last
        // field is empty because the request is unsigned.
        return QString("R:%1|100000000|&lt;b&gt;Order&lt;/b&gt; 42 &amp; more|").arg(payeeAddress);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // Keys can only be made and signatures checked once this and the verify handle exist, so
        // both come before MakeNewKey. cleanupTestCase undoes them in the opposite order.
        ECC_Start();
        ecc.reset(new ECCVerifyHandle());
        options.reset(new OptionsModel(nullptr, true));

        CKey key;
        key.MakeNewKey(true);
        payee = key.GetPubKey().GetID();
        payeeAddress = QString::fromStdString(CKorvaneAddress(payee).ToString());

        const MerchantPorts ports =
            StartMerchant(merchant, tmp.path() + "/merchant", QString::fromStdString(HexStr(payee.begin(), payee.end())));
        // A failure here makes Qt Test skip the test functions, which would otherwise all run
        // against port 0.
        QVERIFY(ports.https);
        httpsPort = ports.https;
        untrustedPort = ports.untrusted;
        httpPort = ports.http;

        // The test CA is the only trusted root, for requests and for TLS.
        ForceSetArg("-rootcertificates", (tmp.path() + "/merchant/ca.pem").toStdString());
        // The roots are read from the argument set just above, so each change of -rootcertificates
        // in these tests is followed by another call.
        PaymentServer::LoadRootCAs();
    }
    void cleanupTestCase()
    {
        StopMerchant(merchant);
        options.reset();
        // A new, empty store takes the place of the one with the test CA before the crypto and
        // protobuf libraries are shut down.
        PaymentServer::LoadRootCAs(X509_STORE_new());
        ecc.reset();
        ECC_Stop();
        // Must stay last: no protobuf message may be used after it.
        google::protobuf::ShutdownProtobufLibrary();
    }

    // Items arriving before uiReady wait and then go out in arrival order.
    void heldUntilReady()
    {
        Events ev;
        // Built by hand and not by ReadyServer, which would already have called uiReady.
        PaymentServer s(nullptr, false);
        s.setOptionsModel(options.get());
        ev.attach(&s);
        s.handleURIOrFile("vestralon:" + payeeAddress + "?amount=2");
        s.handleURIOrFile("vestralon:notanaddress");
        s.handleURIOrFile("vestralon:" + payeeAddress + "?label=third");
        QTest::qWait(50);
        // The 50 ms in the event loop would have brought out an item that was merely queued and
        // not held.
        QVERIFY(ev.list.isEmpty());
        s.uiReady();
        // There is no wait before this, so uiReady has to deliver the held items before it
        // returns. The invalid address in the middle yields a message and does not stop the third
        // item; without an amount that one reports 0.
        QCOMPARE(ev.list, QStringList({QString("R:%1|200000000||").arg(payeeAddress),
                                       "M:URI handling|Invalid payment address notanaddress|" + Style(STYLE_MSG_ERROR),
                                       QString("R:%1|0||").arg(payeeAddress)}));
    }

    void urisAndFiles_data()
    {
        // Rows only put strings together; urisAndFiles writes the files they name. An empty
        // "expected" means that no event may arrive at all.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("expected");
        const QString dir = tmp.path();
        // Used for items given as plain paths. The same file given as a URL takes the fetch path
        // instead, which names the URL and the reason.
        const QString unread = "M:Payment request file handling|Payment request file cannot be read! This can be "
                               "caused by an invalid payment request file.|" + Style(STYLE_ICON_WARNING);
        const QString invalidUrl = "M:URI handling|Payment request fetch URL is invalid: %1|" + Style(STYLE_ICON_WARNING);
        // The upper-case scheme checks that it is matched without regard to case. 1.5 coins are
        // 150000000 base units.
        QTest::newRow("address and amount") << "VESTRALON:" + payeeAddress + "?amount=1.5&label=Shop"
                                            << QString("R:%1|150000000||").arg(payeeAddress);
        QTest::newRow("markup in the address is escaped")
            << "vestralon:%3Cb%3Ex%3C%2Fb%3E" << "M:URI handling|Invalid payment address &lt;b&gt;x&lt;/b&gt;|" + Style(STYLE_MSG_ERROR);
        QTest::newRow("unknown required parameter")
            << "vestralon:" + payeeAddress + "?req-foo=1"
            << "M:URI handling|URI cannot be parsed! This can be caused by an invalid Vestralon address or malformed URI "
               "parameters.|" + Style(STYLE_ICON_WARNING);
        QTest::newRow("ftp") << RUri("ftp://127.0.0.1/x.req") << invalidUrl.arg("ftp://127.0.0.1/x.req");
        QTest::newRow("qrc") << RUri("qrc:/icons/send") << invalidUrl.arg("qrc:/icons/send");
        QTest::newRow("data") << RUri("data:application/octet-stream;base64,AAAA")
                              << invalidUrl.arg("data:application/octet-stream;base64,AAAA");
        // RUri encodes the "&" as %26, so it stays inside the r parameter and does not start
        // another one. In the message it must come back as "&amp;".
        QTest::newRow("outside text in a bad URL is escaped")
            << RUri("gopher://127.0.0.1/a&b") << invalidUrl.arg("gopher://127.0.0.1/a&amp;b");
        QTest::newRow("good file") << dir + "/good.req" << QString("R:%1|100000000|file memo|").arg(payeeAddress);
        QTest::newRow("good file by URL") << RUri(QUrl::fromLocalFile(dir + "/good.req").toString())
                                          << QString("R:%1|100000000|file memo|").arg(payeeAddress);
        // One byte over the limit of 50000.
        QTest::newRow("50001-byte file") << dir + "/big.req" << unread;
        QTest::newRow("50001-byte file by URL")
            << RUri(QUrl::fromLocalFile(dir + "/big.req").toString())
            << "M:Payment request rejected|Payment request " + QUrl::fromLocalFile(dir + "/big.req").toString() +
                   " is too large (50001 bytes, allowed 50000 bytes).|" + Style(STYLE_MSG_ERROR);
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here. The server has to refuse it by its type, or the test would hang.
        QTest::newRow("FIFO") << dir + "/fifo" << unread;
        QTest::newRow("FIFO by URL") << RUri(QUrl::fromLocalFile(dir + "/fifo").toString())
                                     << "M:Payment request error|Error communicating with " +
                                            QUrl::fromLocalFile(dir + "/fifo").toString() +
                                            ": not a regular file|" + Style(STYLE_MSG_ERROR);
        QTest::newRow("folder") << dir << unread;
        QTest::newRow("no such file") << dir + "/missing.req" << "";
    }
    void urisAndFiles()
    {
        QFETCH(QString, item);
        QFETCH(QString, expected);
        // The standard key-hash script: three bytes, the 20-byte hash, two bytes, 25 in all. The
        // hash may contain zero bytes, so it is added as a string built from a range and not from
        // a C string.
        const std::string script = "\x76\xa9\x14" + std::string(payee.begin(), payee.end()) + "\x88\xac";
        QVERIFY(WriteFile(tmp.path() + "/good.req", MakeRequest(script, 100000000, "")));
        QByteArray big = MakeRequest(script, 100000000, "");
        // Pads with zero bytes to exactly 50001: a request of 100 bytes gets 49901 of them.
        // Whether the result would still parse does not matter, since its size alone must get it
        // refused.
        big.append(QByteArray(50001 - big.size(), '\0'));
        QVERIFY(WriteFile(tmp.path() + "/big.req", big));
        // The temporary directory is shared by all rows, so the FIFO is made by the first one and
        // found by the others.
        if (!QFile::exists(tmp.path() + "/fifo")) {
            bool ok = false;
            GuiTest::RunPython("payserver_local.py", {"fifo", tmp.path() + "/fifo"}, {}, &ok);
            QVERIFY(ok);
        }

        Events ev;
        auto s = ReadyServer(ev);
        s->handleURIOrFile(item);
        // For an empty expectation this waits only the 100 ms in which an unwanted event could
        // show up.
        ev.wait(expected.isEmpty() ? 0 : 1, 3000);
        QCOMPARE(ev.list, expected.isEmpty() ? QStringList() : QStringList{expected});
    }

    // A request signed under a trusted root carries its merchant; with
    // authentication off the same request is accepted as unauthenticated.
    void signedFile()
    {
        bool ok = false;
        GuiTest::RunPython("payreq_fixture.py", {VESTRALON_QT_SOURCE_DIR, tmp.path() + "/signed"}, {}, &ok);
        QVERIFY(ok);
        // The fixture's request pays a key hash of twenty 0x11 bytes, not the payee of the other
        // tests.
        const QString address = QString::fromStdString(CKorvaneAddress(CKeyID(uint160(std::vector<unsigned char>(20, 0x11)))).ToString());
        // First pass: the fixture's root is trusted and the merchant is "merchant.example". Second
        // pass: an empty argument turns authentication off, and the same file must give the same
        // recipient with an empty merchant.
        for (const QString& roots : {tmp.path() + "/signed/root.pem", QString()}) {
            ForceSetArg("-rootcertificates", roots.toStdString());
            PaymentServer::LoadRootCAs();
            Events ev;
            auto s = ReadyServer(ev);
            s->handleURIOrFile(tmp.path() + "/signed/good.req");
            QCOMPARE(ev.list, QStringList{QString("R:%1|150000000|Order 42|%2")
                                              .arg(address, roots.isEmpty() ? QString() : QString("merchant.example"))});
        }
        // Put the merchant's CA back; the HTTPS fetches in the tests that follow depend on it.
        ForceSetArg("-rootcertificates", (tmp.path() + "/merchant/ca.pem").toStdString());
        PaymentServer::LoadRootCAs();
    }

    void fetched_data()
    {
        // The merchant behind each path is shared, so rows may hit the same path more than once;
        // fetched counts relative to what was there before.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // a regular expression
        // The bars are escaped because they separate fields in an event but mean alternatives in a
        // regular expression. Literal text put in for %1 is escaped where it holds special
        // characters.
        const QString rejected = "M:Payment request rejected\\|%1\\|" + Style(STYLE_MSG_ERROR);
        const QString error = "M:Payment request error\\|%1\\|" + Style(STYLE_MSG_ERROR);
        const QString good = QRegularExpression::escape(GoodRecipient());
        QTest::newRow("good") << Url(httpsPort, "/good") << good;
        QTest::newRow("plain http") << Url(httpPort, "/good", "http") << good;
        QTest::newRow("exactly 50000 bytes") << Url(httpsPort, "/exact") << "R:" + payeeAddress + "\\|100000000\\|.*";
        QTest::newRow("50001 bytes") << Url(httpsPort, "/over")
                                     << rejected.arg(QRegularExpression::escape(
                                            "Payment request " + Url(httpsPort, "/over") +
                                            " is too large (50001 bytes, allowed 50000 bytes)."));
        // The number of bytes received when the server gives up depends on how the data arrives,
        // so any count is accepted here, unlike the fixed 50001 above.
        QTest::newRow("64 MiB stream")
            << Url(httpsPort, "/stream")
            << rejected.arg(QRegularExpression::escape("Payment request " + Url(httpsPort, "/stream") + " is too large (") +
                            "\\d+ bytes, allowed 50000 bytes\\)\\.");
        QTest::newRow("never answers") << Url(httpsPort, "/never")
                                       << error.arg(QRegularExpression::escape("Error communicating with " +
                                                                              Url(httpsPort, "/never") +
                                                                              ": no reply within 1.5 seconds"));
        // The text after the colon comes from the network layer and may differ between systems; it
        // only must not be empty.
        QTest::newRow("not found") << Url(httpPort, "/nothing", "http")
                                   << error.arg(QRegularExpression::escape("Error communicating with " +
                                                                          Url(httpPort, "/nothing", "http") + ": ") + ".+");
        QTest::newRow("garbage") << Url(httpsPort, "/garbage") << error.arg("Payment request cannot be parsed!");
        // The redirect reply itself is taken as the answer, and its body is not a payment request.
        // That the target stays unvisited is checked in fetched.
        QTest::newRow("redirect not followed") << Url(httpsPort, "/redirect") << error.arg("Payment request cannot be parsed!");
        QTest::newRow("main network") << Url(httpsPort, "/mainnet")
                                      << rejected.arg("Payment request network doesn't match client network\\.");
        QTest::newRow("expired") << Url(httpsPort, "/expired") << rejected.arg("Payment request expired\\.");
        QTest::newRow("unsigned to a custom script")
            << Url(httpsPort, "/custom")
            << rejected.arg("Unverified payment requests to custom payment scripts are unsupported\\.");
        // 0.00000100 is 100 base units, as 100000000 make one whole coin.
        QTest::newRow("dust") << Url(httpsPort, "/dust")
                              << error.arg(QRegularExpression::escape(
                                     "Requested payment amount of 0.00000100 VT is too small (considered dust)."));
        // Two messages are expected in this order: the TLS errors first, then the failed request.
        QTest::newRow("untrusted certificate")
            << Url(untrustedPort, "/good")
            << "M:Network request error\\|.+<br>\n.*\\|" + Style(STYLE_MSG_ERROR) + "\n" +
                   error.arg(QRegularExpression::escape("Error communicating with " + Url(untrustedPort, "/good") + ": ") + ".+");
    }
    void fetched()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        const QString path = QUrl(url).path();
        // Taken before the server exists, as earlier rows and tests may have left records for the
        // same path.
        const int before = Requests(path).size();
        const int goodBefore = Requests("/good").size();
        Events ev;
        auto s = ReadyServer(ev);
        s->handleURIOrFile(RUri(url));
        ev.wait(expected.count('\n') + 1);
        // The events are joined with newlines, so the dot must match those as well. The anchors
        // make an unexpected event fail any row whose pattern has no wildcard to absorb it.
        const QRegularExpression re("^" + expected + "$", QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(re.match(ev.list.join('\n')).hasMatch(), qPrintable(ev.list.join('\n') + "\n !~ \n" + expected));

        const QList<QJsonObject> got = Requests(path);
        // The client breaks off during the TLS handshake, so there is no HTTP request to log and
        // no headers to look at.
        if (QUrl(url).port() == untrustedPort) {
            QCOMPARE(got.size(), before); // the request never left the handshake
            return;
        }
        QCOMPARE(got.size(), before + 1);
        const QJsonObject headers = got.last().value("headers").toObject();
        QCOMPARE(got.last().value("method").toString(), QString("GET"));
        QCOMPARE(headers.value("Accept").toString(), QString("application/vestralon-paymentrequest"));
        QCOMPARE(headers.value("User-Agent").toString(), QString("VestralonCore"));
        if (path == "/redirect") QCOMPARE(Requests("/good").size(), goodBefore); // not followed
        if (path == "/stream") {
            // The transfer stopped long before the 64 MiB were written.
            QElapsedTimer t;
            t.start();
            while (!Requests(path).last().contains("streamed") && t.elapsed() < 10000) QTest::qWait(50);
            // This counts what the merchant managed to write, including data still in socket
            // buffers that the client never read. The bound is therefore 16 MiB, a quarter of the
            // stream, and not something close to 50000 bytes.
            const double streamed = Requests(path).last().value("streamed").toDouble();
            QVERIFY2(streamed > 0 && streamed < 16 * 1024 * 1024, qPrintable(QString::number(streamed)));
        }
        if (path == "/good") {
            // The address shown is the key hash the merchant was given.
            bool ok = false;
            const QByteArray decoded = GuiTest::RunPython("b58check.py", {}, payeeAddress.toUtf8() + "\n", &ok).trimmed();
            QVERIFY(ok);
            // The decoded bytes have a version prefix in front of the hash, hence endsWith.
            // Decoding in Python keeps the check independent of the address code under test.
            QVERIFY2(decoded.endsWith(QByteArray::fromStdString(HexStr(payee.begin(), payee.end()))), decoded.constData());
        }
    }

    // A paid request: the payment posted to the merchant carries the
    // transaction sent and one refund output to a new key-hash address of
    // the wallet labelled "Refund from " (the request is unsigned); a second
    // payment reuses that address; the acknowledgement's markup is escaped.
    void payAndAcknowledge()
    {
        // Declared before the server, so the wallet is destroyed after it.
        FileWallet fileWallet;
        CWallet& wallet = *fileWallet.wallet;
        Events ev;
        auto s = ReadyServer(ev, true);
        s->handleURIOrFile(RUri(Url(httpsPort, "/good")));
        QVERIFY(ev.wait(1));
        QCOMPARE(ev.list, QStringList{GoodRecipient()});

        // Take the recipient again, as the send page would get it.
        SendCoinsRecipient recipient;
        QObject::connect(s.get(), &PaymentServer::receivedPaymentRequest,
                         [&recipient](const SendCoinsRecipient& r) { recipient = r; });
        s->handleURIOrFile(RUri(Url(httpsPort, "/good")));
        // The list still holds the first event, so the second fetch is complete at two.
        QVERIFY(ev.wait(2));
        // The recipient has to carry the request itself, as fetchPaymentACK takes the payment URL
        // and merchant data from there.
        QVERIFY(recipient.paymentRequest.IsInitialized());

        // Arbitrary bytes, not a complete transaction: the server passes them on unparsed, and the
        // test checks that they arrive unchanged.
        const QByteArray tx = QByteArray::fromHex("0100000001aabbccdd");
        ev.list.clear();
        s->fetchPaymentACK(&wallet, recipient, tx);
        QVERIFY(ev.wait(1));
        QCOMPARE(ev.list, QStringList{"M:Payment acknowledged|&lt;b&gt;Thanks&lt;/b&gt; &amp; &lt;i&gt;goodbye&lt;/i&gt;|" +
                                      Style(STYLE_MODAL)});

        QList<QJsonObject> posts = Requests("/pay");
        // An absolute count works because no other test in this class posts to /pay.
        QCOMPARE(posts.size(), 1);
        const QJsonObject headers = posts[0].value("headers").toObject();
        QCOMPARE(headers.value("Content-Type").toString(), QString("application/vestralon-payment"));
        QCOMPARE(headers.value("Accept").toString(), QString("application/vestralon-paymentack"));
        QCOMPARE(headers.value("User-Agent").toString(), QString("VestralonCore"));
        const QJsonObject payment = posts[0].value("payment").toObject();
        QCOMPARE(payment.value("transactions").toArray(), QJsonArray{QString(tx.toHex())});
        // The merchant logs bytes as hex, so "order-42" appears as 6f726465722d3432. It comes from
        // the request and must be returned untouched.
        QCOMPARE(payment.value("merchant_data").toString(), QString(QByteArray("order-42").toHex()));
        QVERIFY(!payment.value("has_memo").toBool());
        const QJsonArray refunds = payment.value("refund_to").toArray();
        QCOMPARE(refunds.size(), 1);
        QVERIFY(!refunds[0].toObject().value("has_amount").toBool());

        CKeyID refundKey;
        {
            // The inner block releases the wallet lock before the second payment is made and the
            // event loop runs again.
            LOCK(wallet.cs_wallet);
            QCOMPARE(int(wallet.mapAddressBook.size()), 1);
            const auto& entry = *wallet.mapAddressBook.begin();
            QCOMPARE(entry.second.name, std::string("Refund from "));
            QCOMPARE(entry.second.purpose, std::string("refund"));
            // GetKeyID fails for an address that is not a key hash, so this also settles the kind
            // of address.
            QVERIFY(CKorvaneAddress(entry.first).GetKeyID(refundKey));
            QVERIFY(wallet.HaveKey(refundKey));
        }
        const QString p2pkh = "76a914" + QString::fromStdString(HexStr(refundKey.begin(), refundKey.end())) + "88ac";
        QCOMPARE(refunds[0].toObject().value("script").toString(), p2pkh);

        // The second payment to the same (unnamed) merchant: the same address.
        ev.list.clear();
        s->fetchPaymentACK(&wallet, recipient, tx);
        QVERIFY(ev.wait(1));
        posts = Requests("/pay");
        QCOMPARE(posts.size(), 2);
        // The label is made from the merchant's name, which is empty in both payments, so the
        // second finds the first one's entry. The same script and an address book still at one
        // entry show that no further key was used.
        QCOMPARE(posts[1].value("payment").toObject().value("refund_to").toArray()[0].toObject().value("script").toString(), p2pkh);
        LOCK(wallet.cs_wallet);
        QCOMPARE(int(wallet.mapAddressBook.size()), 1);
    }

    // Payments that go nowhere or get a bad answer leave the wallet alone.
    void payFailures_data()
    {
        // An empty "expected" means the payment is dropped silently: a request without a payment
        // URL asks for no Payment message.
        QTest::addColumn<QString>("paymentUrl");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no payment_url") << "" << "";
        QTest::newRow("ftp payment_url")
            << "ftp://127.0.0.1/pay"
            << "M:Payment request error|Error communicating with ftp://127.0.0.1/pay: payments are only sent over http "
               "and https|" + Style(STYLE_MSG_ERROR);
        QTest::newRow("file payment_url")
            << "file:///tmp/pay"
            << "M:Payment request error|Error communicating with file:///tmp/pay: payments are only sent over http and "
               "https|" + Style(STYLE_MSG_ERROR);
        QTest::newRow("bad acknowledgement") << Url(httpPort, "/badack", "http")
                                             << "M:Payment request error|Bad response from server " +
                                                    Url(httpPort, "/badack", "http") + "|" + Style(STYLE_MSG_ERROR);
    }
    void payFailures()
    {
        QFETCH(QString, paymentUrl);
        QFETCH(QString, expected);
        // A new wallet for each row, so the address book count below starts from zero.
        FileWallet fileWallet;
        CWallet& wallet = *fileWallet.wallet;
        Events ev;
        auto s = ReadyServer(ev, true);
        SendCoinsRecipient recipient;
        const std::string script = "\x76\xa9\x14" + std::string(payee.begin(), payee.end()) + "\x88\xac";
        // The request is parsed directly into the recipient, so its payment URL can be one the
        // merchant would not offer, and nothing is fetched.
        QVERIFY(recipient.paymentRequest.parse(MakeRequest(script, 100000000, paymentUrl.toStdString())));
        const int posted = Requests("/badack").size();
        s->fetchPaymentACK(&wallet, recipient, QByteArray("tx"));
        ev.wait(expected.isEmpty() ? 0 : 1, 3000);
        QCOMPARE(ev.list, expected.isEmpty() ? QStringList() : QStringList{expected});
        LOCK(wallet.cs_wallet);
        // Only the "bad acknowledgement" URL starts with http. There the refund address is already
        // stored when the payment goes out, and it stays although the answer is bad: one entry and
        // one post. The other rows stop earlier and leave both counts as they were.
        QCOMPARE(int(wallet.mapAddressBook.size()), paymentUrl.startsWith("http") ? 1 : 0);
        QCOMPARE(Requests("/badack").size(), posted + (paymentUrl.startsWith("http") ? 1 : 0));
    }

    // File-open events: a file or a URL is handled, an empty one swallowed.
    void fileOpenEvents()
    {
        // The server watches its parent for file-open events, so the events are sent to the
        // parent. It is declared first so that the server is destroyed before it; otherwise the
        // parent would delete a child that lives on the stack.
        QObject parent;
        Events ev;
        PaymentServer s(&parent, false);
        s.setOptionsModel(options.get());
        ev.attach(&s);
        s.uiReady();
        QFileOpenEvent empty{QString()};
        // A plain QObject does not handle this event, so a true result shows that the server took
        // it, even though the empty one produces nothing.
        QVERIFY(QCoreApplication::sendEvent(&parent, &empty));
        QFileOpenEvent url{QUrl("vestralon:" + payeeAddress)};
        QVERIFY(QCoreApplication::sendEvent(&parent, &url));
        QCOMPARE(ev.list, QStringList{QString("R:%1|0||").arg(payeeAddress)});
    }

    // An item written as Python packs it reaches the server; clients that
    // send nothing, a huge or an odd length are dropped without holding up
    // the others.
    void handOverSocket()
    {
        Events ev;
        auto s = ReadyServer(ev, true);
        const QString name = PaymentServer::ipcServerName();
        QVERIFY(name.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + "/VestralonQt"));
        // Nobody else may reach the socket.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        // Only the owner's bits may be set, on the socket and on the folder that holds it.
        QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
        QCOMPARE(QFileInfo(QFileInfo(name).path()).permissions() & others, QFile::Permissions());

        bool ok = false;
        // The script prints the packed item as hex, so the bytes survive standard output. The
        // accented letter checks text beyond ASCII.
        const QByteArray item = QByteArray::fromHex(
            GuiTest::RunPython("payserver_local.py", {"item", "vestralon:" + payeeAddress + "?label=Caf\u00e9"}, {}, &ok).trimmed());
        QVERIFY(ok);

        QLocalSocket silent, huge, odd, good;
        silent.connectToServer(name);
        QVERIFY(silent.waitForConnected(1000));
        huge.connectToServer(name);
        QVERIFY(huge.waitForConnected(1000));
        // The first four bytes are a length, most significant first: 7ffffff0 announces 2147483632
        // bytes, of which 1000 follow. The server must refuse on the length and not wait for the
        // rest.
        huge.write(QByteArray::fromHex("7ffffff0") + QByteArray(1000, 'a'));
        odd.connectToServer(name);
        QVERIFY(odd.waitForConnected(1000));
        // Length 3 and exactly three bytes: the item is complete, so it can only be refused for
        // its odd length.
        odd.write(QByteArray::fromHex("00000003616263"));
        good.connectToServer(name);
        QVERIFY(good.waitForConnected(1000));
        // Five bytes are the length and one byte of the text. The pause lets the server see the
        // incomplete item, which it must keep and join with the rest.
        good.write(item.left(5));
        QTest::qWait(50);
        good.write(item.mid(5));
        QVERIFY(ev.wait(1));
        QCOMPARE(ev.list, QStringList{QString("R:%1|0||").arg(payeeAddress)});
        QTRY_COMPARE_WITH_TIMEOUT(huge.state(), QLocalSocket::UnconnectedState, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(odd.state(), QLocalSocket::UnconnectedState, 2000);
        // The silent one goes at its deadline.
        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(ev.list.size(), 1);

        // A client that leaves half-way is dropped too; the next one works.
        QLocalSocket partial;
        partial.connectToServer(name);
        QVERIFY(partial.waitForConnected(1000));
        partial.write(item.left(item.size() - 2));
        // Make sure the bytes have left before the disconnect, so that the server really sees an
        // item cut short by two bytes.
        partial.waitForBytesWritten(1000);
        partial.disconnectFromServer();
        QTest::qWait(200);
        QCOMPARE(ev.list.size(), 1);
        QLocalSocket again;
        again.connectToServer(name);
        QVERIFY(again.waitForConnected(1000));
        again.write(item);
        // The first good item is still in the list, so this one is the second.
        QVERIFY(ev.wait(2));
    }

    // A live socket of another instance is left alone (and a start that
    // finds one neither listens nor complains); a stale file (no
    // one answers) is removed, so this instance can listen.
    void staleAndLiveSockets()
    {
        const QString name = PaymentServer::ipcServerName();
        {
            QLocalServer live;
            QVERIFY(live.listen(name));
            { PaymentServer other(nullptr, true); } // no box: the name is served
            // Connecting after the other instance is gone shows that neither its start nor its
            // destructor removed the live socket.
            QLocalSocket c;
            c.connectToServer(name);
            QVERIFY(c.waitForConnected(1000));
        }
        // QLocalServer removes its file when it closes, so the stale file made next is known to
        // come from the script.
        QVERIFY(!QFile::exists(name));
        bool ok = false;
        GuiTest::RunPython("payserver_local.py", {"stale", name}, {}, &ok);
        QVERIFY(ok);
        QVERIFY(QFile::exists(name));
        Events ev;
        auto s = ReadyServer(ev, true);
        QLocalSocket c;
        c.connectToServer(name);
        // Being able to connect proves that the server replaced the dead file and listens under
        // the same name.
        QVERIFY(c.waitForConnected(1000));
    }

    // The command line: options skipped, URIs and existing files collected
    // and handed over in order; a regression-test start keeps its network
    // even for main- and test-network addresses.
    void commandLineHandOver()
    {
        Events ev;
        auto s = ReadyServer(ev, true);
        CKey key;
        key.MakeNewKey(true);
        // The address text depends on the selected network, so main is selected just to encode it
        // and regtest is restored at once.
        SelectParams(CBaseChainParams::MAIN);
        const QString mainAddress = QString::fromStdString(CKorvaneAddress(key.GetPubKey().GetID()).ToString());
        SelectParams(CBaseChainParams::REGTEST);
        const QString mainUri = "vestralon:" + mainAddress;
        const QString testUri = "vestralon:" + payeeAddress + "?amount=3";
        QByteArray a0("vestralon-qt"), a1("-regtest"), a2 = mainUri.toUtf8(), a3("-foo=vestralon:x"),
            a4 = testUri.toUtf8(), a5 = (tmp.path() + "/nothing-here").toUtf8();
        // Two of the six are collected: the program name and the options are skipped,
        // "-foo=vestralon:x" too although it contains a URI, and the last names no existing file.
        // The pointers lead into the byte arrays above, which must stay alive as long as argv is
        // used.
        char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), a5.data()};
        PaymentServer::ipcParseCommandLine(6, argv);
        QCOMPARE(QString::fromStdString(Params().NetworkIDString()), QString("regtest"));
        // Sender and receiver are in the same process here; the items reach the server only once
        // wait runs the event loop.
        QVERIFY(PaymentServer::ipcSendCommandLine());
        QVERIFY(ev.wait(2));
        // The main-network address is handed over like any other and refused by the receiving
        // server, which is on regtest. The amount of 3 becomes 300000000.
        QCOMPARE(ev.list, QStringList({"M:URI handling|Invalid payment address " + mainAddress + "|" + Style(STYLE_MSG_ERROR),
                                       QString("R:%1|300000000||").arg(payeeAddress)}));

        // Nobody listening: nothing is delivered.
        s.reset();
        // With the server gone nothing answers on the socket; false tells the caller that no other
        // instance took the items.
        QVERIFY(!PaymentServer::ipcSendCommandLine());
    }
};

// The test class is declared in a source file and uses Q_OBJECT, so the moc output has to be
// included after it.
VESTRALON_QTEST_MAIN(PaymentServerTests)
#include "paymentserver_tests.moc"
