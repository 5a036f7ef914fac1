// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Payment requests: parsing, the certificate chain and signature check
// against requests made and signed by an independent fixture
// (py/payreq_fixture.py: openssl, python3-cryptography and protoc's Python
// classes), the static checks at their limits, the trusted root store and
// the recipient record's stored form against bytes built with struct.

#include <qt/test/util/guitest.h>

#include <qt/paymentrequestplus.h>
#include <qt/paymentserver.h>
#include <qt/sendcoinsrecipient.h>
#include <util/amount.h>
#include <util/args.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/time.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <google/protobuf/stubs/common.h>

namespace {
// Everything Qt logs while CaptureMessages is installed. init() empties it before each test
// function and data row, and tests clear it again midway so that a match can only come from the
// step just taken.
QStringList g_log;
// Severity and source are dropped, so the tests check message text alone. While this handler is
// installed, messages land here instead of on the console.
void CaptureMessages(QtMsgType, const QMessageLogContext&, const QString& msg) { g_log << msg; }

// Matches a substring of a line, so an expected text may omit a varying tail (a certificate's
// details) or the function name in front.
bool Logged(const QString& text)
{
    for (const QString& line : g_log) {
        if (line.contains(text)) return true;
    }
    return false;
}
} // namespace

// initTestCase() fills the fixture directory once, and the tests read requests and root files from
// it. The certificate store and the arguments belong to the whole process and outlive a test, so a
// test whose result depends on the trusted roots calls LoadRoots() first.
class PaymentRequestTests : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;

    // Gives an empty array when the file cannot be opened; an empty message lacks the required
    // details field, so a missing fixture shows up as a failed parse in the caller.
    QByteArray Fixture(const QString& name)
    {
        QFile f(fixtures.path() + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
    QString Path(const QString& name) const { return fixtures.path() + "/" + name; }
    // The argument must be set before the load, which takes its source from it. The store loaded
    // here stays in use until the next load.
    void LoadRoots(const QString& arg)
    {
        ForceSetArg("-rootcertificates", arg.toStdString());
        PaymentServer::LoadRootCAs();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(fixtures.isValid());
        bool ok = false;
        GuiTest::RunPython("payreq_fixture.py", {VESTRALON_QT_SOURCE_DIR, fixtures.path()}, {}, &ok);
        // A failed check in initTestCase() makes Qt Test skip all the test functions, so none runs
        // against a half-written fixture directory.
        QVERIFY(ok);
        qInstallMessageHandler(CaptureMessages);
    }
    void init() { g_log.clear(); }
    void cleanupTestCase()
    {
        // A null handler puts Qt's default one back, so later messages no longer go to g_log.
        qInstallMessageHandler(nullptr);
        PaymentServer::LoadRootCAs(X509_STORE_new());
        // Once, at the end, when no message is left.
        google::protobuf::ShutdownProtobufLibrary();
    }

    // An empty merchant means getMerchant() must fail; an empty logLine means no particular line
    // is asked for. The "expired" row, for example, expects false, an empty name and a line
    // containing the given text, whose certificate details are left open.
    void merchantCases_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("roots"); // -rootcertificates: a fixture file or "" (authentication off)
        QTest::addColumn<bool>("allowSelfSigned");
        QTest::addColumn<QString>("merchant");
        QTest::addColumn<QString>("logLine");
        const QString pre = "PaymentRequestPlus::getMerchant: ";
        QTest::newRow("good chain") << "good" << "root.pem" << false << "merchant.example" << "";
        QTest::newRow("sha1 chain") << "sha1" << "root.pem" << false << "merchant.example" << "";
        QTest::newRow("tampered byte") << "tampered" << "root.pem" << false << ""
                                       << pre + "SSL error: Bad signature, invalid payment request.";
        QTest::newRow("signature field absent when signed")
            << "absent_signature_field" << "root.pem" << false << "" << "Bad signature, invalid payment request.";
        QTest::newRow("self-signed, option off") << "self_signed" << "root.pem" << false << ""
                                                 << pre + "SSL error: self-signed certificate";
        // The same request file as the row above; only the option differs, so the change from
        // refusal to "self.example" is due to it alone.
        QTest::newRow("self-signed, option on")
            << "self_signed" << "root.pem" << true << "self.example"
            << pre + "Allowing self signed root certificate, because -allowselfsignedrootcertificates is true.";
        QTest::newRow("expired") << "expired" << "root.pem" << false << ""
                                 << pre + "Payment request: certificate expired or not yet active: ";
        QTest::newRow("not yet valid") << "not_yet_valid" << "root.pem" << false << ""
                                       << pre + "Payment request: certificate expired or not yet active: ";
        QTest::newRow("pki none") << "pki_none" << "root.pem" << false << "" << pre + "Payment request: pki_type == none";
        QTest::newRow("pki unknown") << "pki_unknown" << "root.pem" << false << ""
                                     << pre + "Payment request: unknown pki_type x509+md5";
        QTest::newRow("bad pki_data") << "bad_pki_data" << "root.pem" << false << ""
                                      << pre + "Payment request: error parsing pki_data";
        QTest::newRow("empty chain") << "empty_chain" << "root.pem" << false << ""
                                     << pre + "Payment request: empty certificate chain";
        QTest::newRow("no common name") << "no_common_name" << "root.pem" << false << ""
                                        << "Bad certificate, missing common name.";
        // The request of the first row, which verifies there; with an empty store the chain has no
        // issuer to end at.
        QTest::newRow("root missing from store") << "good" << "" << false << ""
                                                 << pre + "SSL error: unable to get local issuer certificate";
    }
    void merchantCases()
    {
        QFETCH(QString, request);
        QFETCH(QString, roots);
        QFETCH(bool, allowSelfSigned);
        QFETCH(QString, merchant);
        QFETCH(QString, logLine);
        // Path("") would name the fixture directory itself, so an empty value has to be passed on
        // as it is to turn authentication off.
        LoadRoots(roots.isEmpty() ? QString() : Path(roots));
        ForceSetArg("-allowselfsignedrootcertificates", allowSelfSigned ? "1" : "0");
        // Loading the roots logs lines of its own. They must go, or the check below that a
        // successful verification is silent would fail on them.
        g_log.clear();

        PaymentRequestPlus req;
        QVERIFY(req.parse(Fixture(request + ".req")));
        // A value no row expects: the failing rows want an empty name, so they also prove that
        // getMerchant() clears its output when it fails.
        QString got = "stale";
        const bool ok = req.getMerchant(PaymentServer::getCertStore(), got);
        // Put back before the checks, because a failing QCOMPARE returns from the function at once
        // and would leave the option on for the rows that follow.
        ForceSetArg("-allowselfsignedrootcertificates", "0");
        QCOMPARE(got, merchant);
        QCOMPARE(ok, !merchant.isEmpty());
        if (!logLine.isEmpty()) QVERIFY2(Logged(logLine), qPrintable(g_log.join(" | ")));
        // Success with the option on is left out, since accepting a self-signed root is itself
        // logged.
        if (ok && !allowSelfSigned) QVERIFY2(g_log.isEmpty(), qPrintable(g_log.join(" | ")));

        // A copy verifies alike, and the stored bytes parse back to the same.
        PaymentRequestPlus copy = req;
        std::string a, b;
        QVERIFY(req.SerializeToString(&a));
        QVERIFY(copy.SerializeToString(&b));
        QCOMPARE(a, b);
        // The fixture's exact bytes must come back, for bad requests too: recipientBytes() depends
        // on this when it compares a stored request with its file.
        QCOMPARE(a, Fixture(request + ".req").toStdString());
    }

    void noStoreFails()
    {
        PaymentRequestPlus req;
        QVERIFY(req.parse(Fixture("good.req")));
        QString m;
        // Without a store nothing can be verified, so even the request that passes with the right
        // root must fail and give no name.
        QVERIFY(!req.getMerchant(nullptr, m));
        QVERIFY(m.isEmpty());
        // An uninitialised request fails without a log line.
        g_log.clear();
        QVERIFY(!PaymentRequestPlus().getMerchant(PaymentServer::getCertStore(), m));
        QVERIFY(g_log.isEmpty());
    }

    void parseFailures()
    {
        const QString pre = "PaymentRequestPlus::parse: ";
        PaymentRequestPlus garbage;
        // All four bytes have the continuation bit set, so the field tag they begin never ends.
        // The length is given explicitly because the bytes are not text.
        QVERIFY(!garbage.parse(QByteArray("\xff\xff\xff\xff", 4)));
        QVERIFY(Logged(pre + "Error parsing payment request"));
        QVERIFY(!garbage.IsInitialized());

        payments::PaymentDetails details;
        details.set_time(1000);
        payments::PaymentRequest r;
        r.set_serialized_payment_details(details.SerializeAsString());
        PaymentRequestPlus v1;
        QVERIFY(v1.parse(QByteArray::fromStdString(r.SerializeAsString())));
        // Neither a details version nor a network was set: the request parses all the same, and
        // the network reads as its default.
        QCOMPARE(QString::fromStdString(v1.getPaymentDetails().network()), QString("main"));

        // Newer details: the request stays held, the details stay empty.
        r.set_payment_details_version(2);
        PaymentRequestPlus v2;
        g_log.clear();
        QVERIFY(!v2.parse(QByteArray::fromStdString(r.SerializeAsString())));
        QVERIFY(Logged(pre + "Received up-version payment details, version=2"));
        QVERIFY(v2.IsInitialized());
        // The bytes do carry a time (1000), so its absence here shows that details of a newer
        // version are not read at all.
        QVERIFY(!v2.getPaymentDetails().has_time());

        // Details without their required time.
        payments::PaymentRequest noTime;
        // Written by hand because the time is to be missing: 0x0a is field 1 with a length (1 * 8
        // + 2), 4 is the length, then "main", six bytes in all.
        noTime.set_serialized_payment_details(std::string("\x0a\x04main", 6));
        PaymentRequestPlus bad;
        g_log.clear();
        QVERIFY(!bad.parse(QByteArray::fromStdString(noTime.SerializeAsString())));
        QVERIFY(Logged(pre + "Error parsing payment details"));
        // Unlike the newer version above, details that do not parse leave the whole request
        // uninitialised.
        QVERIFY(!bad.IsInitialized());

        // A request without its required details field does not parse.
        payments::PaymentRequest empty;
        empty.set_pki_type("none");
        // The partial form is needed to produce these bytes, as it skips protobuf's own check for
        // required fields.
        QVERIFY(!PaymentRequestPlus().parse(QByteArray::fromStdString(empty.SerializePartialAsString())));
    }

    void staticChecks()
    {
        const QString pre = "PaymentServer::";
        // The limit itself is still allowed; the first size refused is one byte more.
        QVERIFY(PaymentServer::verifySize(50000));
        QVERIFY(!PaymentServer::verifySize(50001));
        QVERIFY(Logged(pre + "verifySize: Payment request too large (50001 bytes, allowed 50000 bytes)."));

        QVERIFY(PaymentServer::verifyAmount(0));
        QVERIFY(PaymentServer::verifyAmount(MAX_MONEY));
        QVERIFY(!PaymentServer::verifyAmount(MAX_MONEY + 1));
        QVERIFY(!PaymentServer::verifyAmount(-1));
        QVERIFY(Logged(pre + "verifyAmount: Payment request amount out of allowed range (2500000000000001, allowed 0 - 2500000000000000)."));

        // An amount of 2^63 comes out negative and fails.
        payments::PaymentDetails d;
        d.set_time(1);
        payments::Output* out = d.add_outputs();
        // The message field is unsigned but the amount in getPayTo() is signed, so this value, one
        // above the signed maximum, turns negative. The range check catches it by its lower bound.
        out->set_amount(uint64_t(1) << 63);
        out->set_script(std::string("\x51", 1));
        payments::PaymentRequest r;
        r.set_serialized_payment_details(d.SerializeAsString());
        PaymentRequestPlus req;
        QVERIFY(req.parse(QByteArray::fromStdString(r.SerializeAsString())));
        const auto payTo = req.getPayTo();
        QCOMPARE(payTo.size(), 1);
        QVERIFY(payTo[0].second < 0);
        QVERIFY(!PaymentServer::verifyAmount(payTo[0].second));
        QCOMPARE(payTo[0].first, CScript() << OP_TRUE);

        // Expiry: absent never, 0 always, one second either side of now.
        payments::PaymentDetails e;
        e.set_time(1);
        QVERIFY(!PaymentServer::verifyExpired(e));
        // What counts is that the field is present, not that it is nonzero: an explicit 0 is the
        // moment 1970-01-01 00:00:00, long past.
        e.set_expires(0);
        QVERIFY(PaymentServer::verifyExpired(e));
        QVERIFY(Logged(pre + "verifyExpired: Payment request expired \"1970-01-01 00:00:00\"."));
        const int64_t now = GetTime();
        // 100 seconds leave room for the clock to move on between GetTime() and the check; on the
        // past side one second is enough.
        e.set_expires(uint64_t(now + 100));
        QVERIFY(!PaymentServer::verifyExpired(e));
        e.set_expires(uint64_t(now - 1));
        QVERIFY(PaymentServer::verifyExpired(e));
        // A value past 2^63 is negative as a signed number: expired.
        e.set_expires(uint64_t(1) << 63);
        QVERIFY(PaymentServer::verifyExpired(e));

        // Network: the default "main" is not the test's regtest.
        payments::PaymentDetails n;
        QVERIFY(!PaymentServer::verifyNetwork(n));
        QVERIFY(Logged(pre + "verifyNetwork: Payment request network \"main\" doesn't match client network \"regtest\"."));
        n.set_network("regtest");
        QVERIFY(PaymentServer::verifyNetwork(n));
        n.set_network("test");
        QVERIFY(!PaymentServer::verifyNetwork(n));
    }

    void rootStore()
    {
        // Authentication off: empty store, every request unauthenticated.
        LoadRoots("");
        QVERIFY(Logged("PaymentServer::LoadRootCAs: Payment request authentication via X.509 certificates disabled."));
        QVERIFY(PaymentServer::getCertStore());
        // Off means a store without certificates, not a null store, so getMerchant() can still be
        // called and fails for want of an issuer.
        QCOMPARE(sk_X509_OBJECT_num(X509_STORE_get0_objects(PaymentServer::getCertStore())), 0);

        // A file with an expired root and the good one: only the good one.
        g_log.clear();
        LoadRoots(Path("expired_root.pem"));
        QVERIFY(Logged(QString("PaymentServer::LoadRootCAs: Using \"%1\" as trusted root certificate.").arg(Path("expired_root.pem"))));
        QVERIFY(Logged("ReportInvalidCertificate: Payment server found an invalid certificate: "));
        // The expired certificate is reported and skipped without ending the load; that good.req
        // verifies below shows the one kept is its root.
        QVERIFY(Logged("PaymentServer::LoadRootCAs: Loaded 1 root certificates"));
        PaymentRequestPlus req;
        QVERIFY(req.parse(Fixture("good.req")));
        QString m;
        QVERIFY(req.getMerchant(PaymentServer::getCertStore(), m));
        QCOMPARE(m, QString("merchant.example"));

        // Missing, empty and non-PEM files: an empty store.
        QFile empty(Path("empty.pem"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        for (const QString& f : {Path("missing.pem"), Path("empty.pem"), Path("good.req")}) {
            g_log.clear();
            LoadRoots(f);
            QVERIFY2(Logged("PaymentServer::LoadRootCAs: Loaded 0 root certificates"), qPrintable(f));
            // This same request verified just before, so its failure shows that a load replaces
            // the earlier store instead of adding to it.
            QVERIFY(!req.getMerchant(PaymentServer::getCertStore(), m));
        }
        // A file name is taken literally, not as a pattern.
        g_log.clear();
        // Read as a pattern, the name would match root.pem and load at least one certificate.
        LoadRoots(fixtures.path() + "/root*.pem");
        QVERIFY2(Logged("PaymentServer::LoadRootCAs: Loaded 0 root certificates"), qPrintable(g_log.join(" | ")));

        // The system roots load (which ones is the system's business).
        g_log.clear();
        LoadRoots("-system-");
        QVERIFY(Logged("PaymentServer::LoadRootCAs: Loaded "));
        ForceSetArg("-rootcertificates", "-system-");
    }

    void recipientBytes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("merchant");
        QTest::newRow("plain") << "mwCwTceJvYV27KXBc3NJZys6CjsgsoeHmf" << "shop" << qint64(150000000) << "thanks" << ""
                               << "";
        // Text whose UTF-8 length differs from its character count: "Café ☕" has 6 characters but
        // 9 bytes.
        QTest::newRow("non-ASCII, empty fields") << "" << QString::fromUtf8("Café ☕") << qint64(0)
                                                 << QString::fromUtf8("Grüße") << "" << "";
        QTest::newRow("with request") << "x" << "" << qint64(MAX_MONEY) << "" << "good" << "merchant.example";
        QTest::newRow("negative amount") << "x" << "" << qint64(-1) << "" << "" << "";
    }
    void recipientBytes()
    {
        QFETCH(QString, address);
        QFETCH(QString, label);
        QFETCH(qint64, amount);
        QFETCH(QString, message);
        QFETCH(QString, request);
        QFETCH(QString, merchant);

        SendCoinsRecipient r(address, label, amount, message);
        QByteArray requestBytes;
        if (!request.isEmpty()) {
            requestBytes = Fixture(request + ".req");
            QVERIFY(r.paymentRequest.parse(requestBytes));
        }
        r.authenticatedMerchant = merchant;
        // Not passed to the reference script, as the flag is no part of the stored form.
        r.fSubtractFeeFromAmount = true;

        CDataStream ss(SERTYPE_DISK, 3000000);
        ss << r;
        // JSON numbers are doubles, exact for whole numbers up to 2^53 (9007199254740992); the
        // largest amount used, MAX_MONEY at 2500000000000000, lies below that.
        QJsonObject j{{"version", 1},
                      {"address", address},
                      {"label", label},
                      {"amount", double(amount)},
                      {"message", message},
                      {"request_hex", QString(requestBytes.toHex())},
                      {"merchant", merchant}};
        bool ok = false;
        QByteArray ref = GuiTest::RunPython("recipient_ref.py", {}, QJsonDocument(j).toJson(), &ok).trimmed();
        QVERIFY(ok);
        QCOMPARE(QByteArray::fromStdString(HexStr(ss.begin(), ss.end())), ref);

        SendCoinsRecipient back;
        // Set beforehand so that the check below proves reading resets it to false, rather than
        // merely leaving a default alone.
        back.fSubtractFeeFromAmount = true;
        ss >> back;
        QCOMPARE(back.address, address);
        QCOMPARE(back.label, label);
        QCOMPARE(back.amount, CAmount(amount));
        QCOMPARE(back.message, message);
        QCOMPARE(back.authenticatedMerchant, merchant);
        QCOMPARE(back.nVersion, 1);
        QVERIFY(!back.fSubtractFeeFromAmount);
        // A recipient stored without a request must read back with an uninitialised one, not fail
        // to load.
        QCOMPARE(back.paymentRequest.IsInitialized(), !request.isEmpty());
        if (!request.isEmpty()) {
            std::string s;
            QVERIFY(back.paymentRequest.SerializeToString(&s));
            QCOMPARE(QByteArray::fromStdString(s), requestBytes);
        }
    }

    void recipientTruncated()
    {
        SendCoinsRecipient r("addr", "label", 5, "msg");
        CDataStream ss(SERTYPE_DISK, 3000000);
        ss << r;
        const std::string full = ss.str();
        // Tries lengths 0, 3, 6 and so on, always short of the full size, so every cut lacks at
        // least one byte and must throw.
        for (size_t n = 0; n < full.size(); n += 3) {
            CDataStream cut(full.data(), full.data() + n, SERTYPE_DISK, 3000000);
            SendCoinsRecipient back;
            bool threw = false;
            try {
                cut >> back;
            } catch (const std::ios_base::failure&) {
                threw = true;
            }
            // The message gives the cut length, which tells where in the record a short read went
            // unnoticed.
            QVERIFY2(threw, qPrintable(QString::number(n)));
        }
    }
};

VESTRALON_QTEST_MAIN(PaymentRequestTests)
#include "paymentrequest_tests.moc"
