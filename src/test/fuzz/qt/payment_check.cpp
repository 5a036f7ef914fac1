// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The payment server's checks of a payment request (a file or a merchant's
// reply) before it fills the send page, with an options model, as in the
// program: the network, the expiry, each output's script, amount and dust
// threshold, and the sum. The bytes are the request as it comes. A request
// that does not parse goes nowhere. One that parses is either accepted
// with no message, paying exactly its outputs' sum to the addresses of its
// outputs, on this network and not expired; or refused with exactly one
// message, one of the server's refusals.
//
// Each request that parses is checked three times more, signed by the
// harness: its own root is the one trusted root, and at the start it makes
// a merchant certificate under it ("merchant.example") and one without a
// common name (P-256 keys, SHA-256: cheap enough to sign three times an
// input). Signed by the merchant, a request that
// is accepted names the merchant; with its signature's last byte changed it
// fails the signature check; signed under the nameless certificate it fails
// the common-name read. Either failure leaves it unauthenticated.
//
// With VESTRALON_FUZZ_REACH naming a file, the harness writes there at exit
// which of these it reached ("result merchant", "result bad-signature",
// "result no-common-name"), each after a "command" line of the same name.

#include <qt/optionsmodel.h>
#include <qt/paymentrequestplus.h>
#include <qt/paymentserver.h>
#include <qt/sendcoinsrecipient.h>

#include <common/chainparams.h>
#include <node/policy/policy.h>
#include <primitives/transaction.h>
#include <script/standard.h>
#include <test/fuzz/leaks.h>
#include <test/fuzz/qt/paymentserver_setup.h>
#include <test/helpers/tempdir.h>
#include <util/amount.h>
#include <util/time.h>

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A key, a certificate it belongs to, and the certificate's DER bytes.
struct Signer {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    std::string der;
};

void Require(bool ok)
{
    if (!ok) std::abort();
}

// A certificate for a fresh P-256 key, valid from a day ago for ten
// years, signed by issuer (itself when null), with the common name cn
// (none when empty).
Signer MakeSigner(const std::string& cn, const Signer* issuer, bool ca)
{
    Signer s;
    s.key = EVP_EC_gen("P-256");
    s.cert = X509_new();
    Require(s.key && s.cert);
    static long serial = 1;
    Require(X509_set_version(s.cert, 2) == 1);
    Require(ASN1_INTEGER_set(X509_get_serialNumber(s.cert), serial++) == 1);
    Require(X509_gmtime_adj(X509_getm_notBefore(s.cert), -86400) != nullptr);
    Require(X509_gmtime_adj(X509_getm_notAfter(s.cert), 3650L * 86400) != nullptr);
    Require(X509_set_pubkey(s.cert, s.key) == 1);
    X509_NAME* name = X509_get_subject_name(s.cert);
    const std::string text = cn.empty() ? std::string("No Name Ltd") : cn;
    Require(X509_NAME_add_entry_by_txt(name, cn.empty() ? "O" : "CN", MBSTRING_ASC,
                                       reinterpret_cast<const unsigned char*>(text.c_str()), -1, -1, 0) == 1);
    Require(X509_set_issuer_name(s.cert, issuer ? X509_get_subject_name(issuer->cert) : name) == 1);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer->cert : s.cert, s.cert, nullptr, nullptr, 0);
    for (const auto& ext : {std::make_pair(NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE"),
                            std::make_pair(NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature")}) {
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, ext.first, ext.second);
        Require(e != nullptr && X509_add_ext(s.cert, e, -1) == 1);
        X509_EXTENSION_free(e);
    }
    Require(X509_sign(s.cert, issuer ? issuer->key : s.key, EVP_sha256()) > 0);
    unsigned char* out = nullptr;
    const int len = i2d_X509(s.cert, &out);
    Require(len > 0);
    s.der.assign(reinterpret_cast<const char*>(out), size_t(len));
    OPENSSL_free(out);
    return s;
}

// The request re-signed by signer (x509+sha256, its certificate alone as
// the chain), with the signature's last byte changed when spoil is set.
QByteArray SignedBy(const payments::PaymentRequest& in, const Signer& signer, bool spoil)
{
    payments::PaymentRequest r(in);
    r.set_pki_type("x509+sha256");
    payments::X509Certificates chain;
    chain.add_certificate(signer.der);
    r.set_pki_data(chain.SerializeAsString());
    r.set_signature(std::string());
    const std::string data = r.SerializeAsString();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t len = 0;
    Require(ctx && EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, signer.key) == 1 &&
            EVP_DigestSign(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1);
    std::string sig(len, '\0');
    Require(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(&sig[0]), &len,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1);
    sig.resize(len);
    if (spoil) sig.back() = char(sig.back() ^ 1);
    r.set_signature(sig);
    const std::string out = r.SerializeAsString();
    return QByteArray(out.data(), int(out.size()));
}

// What was reached (see the top), and the failures getMerchant logged.
std::set<std::string> g_reached;
std::vector<QString> g_warnings;

void NoteWarnings(QtMsgType, const QMessageLogContext&, const QString& text) { g_warnings.push_back(text); }

bool Warned(const char* what)
{
    for (const QString& w : g_warnings) {
        if (w.contains(what)) return true;
    }
    return false;
}

void WriteReach()
{
    const char* path = getenv("VESTRALON_FUZZ_REACH");
    if (path == nullptr || *path == '\0') return;
    FILE* f = fopen(path, "w");
    if (f == nullptr) return;
    for (const char* name : {"merchant", "bad-signature", "no-common-name"}) fprintf(f, "command %s\n", name);
    for (const std::string& name : g_reached) fprintf(f, "result %s\n", name.c_str());
    fclose(f);
}

struct Setup {
    std::unique_ptr<TempDir> dir;
    Signer root, merchant, nameless;
    // Never destroyed: Qt's own globals go first at exit.
    QCoreApplication* app = nullptr;
    OptionsModel* options = nullptr;
    PaymentServer* server = nullptr;
    std::vector<QString> messages;
};

Setup& Init()
{
    static Setup s;
    if (s.app) return s;
    s.dir.reset(new TempDir());
    s.app = fuzz_paymentserver::StartServerHarness(QString::fromStdString(s.dir->Path()), "fuzz_payment_check");
    QCoreApplication::setOrganizationName("VestralonFuzz");
    QCoreApplication::setApplicationName("payment_check");
    s.options = new OptionsModel(nullptr);
    s.server = new PaymentServer(nullptr, false);
    s.server->setOptionsModel(s.options);
    QObject::connect(s.server, &PaymentServer::message,
                     [](const QString&, const QString& text, unsigned int) { Init().messages.push_back(text); });
    s.root = MakeSigner("Vestralon Fuzz Root", nullptr, true);
    s.merchant = MakeSigner("merchant.example", &s.root, false);
    s.nameless = MakeSigner("", &s.root, false);
    X509_STORE* store = X509_STORE_new();
    Require(store != nullptr && X509_STORE_add_cert(store, s.root.cert) == 1);
    PaymentServer::LoadRootCAs(store);
    qInstallMessageHandler(NoteWarnings);
    std::atexit(WriteReach);
    return s;
}

bool IsRefusal(const QString& text)
{
    static const QStringList fixed = {
        "Payment request is not initialized.",
        "Payment request network doesn't match client network.",
        "Payment request expired.",
        "Unverified payment requests to custom payment scripts are unsupported.",
        "Invalid payment request.",
    };
    return fixed.contains(text) ||
           (text.startsWith("Requested payment amount of ") && text.endsWith(" is too small (considered dust)."));
}

// Runs the server's checks on one request; merchant is the name a good
// signature must yield (empty: the request is not signed by the harness).
void Check(Setup& s, const QByteArray& bytes, const QString& merchant)
{
    PaymentRequestPlus request;
    if (!request.parse(bytes)) return;
    s.messages.clear();
    g_warnings.clear();
    SendCoinsRecipient recipient;
    const bool ok = s.server->processPaymentRequest(request, recipient);

    if (!ok) {
        assert(s.messages.size() == 1);
        assert(IsRefusal(s.messages[0]));
        return;
    }
    assert(s.messages.empty());
    const payments::PaymentDetails& details = request.getPaymentDetails();
    assert(details.network() == Params().NetworkIDString());
    assert(!details.has_expires() || int64_t(details.expires()) >= GetTime());
    // Only the harness's root is trusted: a request it did not sign, or
    // signed badly, is unauthenticated; one it signed names its merchant.
    assert(recipient.authenticatedMerchant == merchant);
    if (!merchant.isEmpty()) g_reached.insert("merchant");
    CAmount sum = 0;
    int nAddresses = 0;
    for (const QPair<CScript, CAmount>& out : request.getPayTo()) {
        CTxDestination dest;
        if (ExtractDestination(out.first, dest)) {
            ++nAddresses;
        } else {
            // Custom scripts only from an authenticated merchant.
            assert(!merchant.isEmpty());
        }
        assert(AmountInRange(out.second));
        assert(!IsDust(CTxOut(out.second, out.first), dustRelayFee));
        sum += out.second;
        assert(AmountInRange(sum));
    }
    assert(recipient.amount == sum);
    if (nAddresses == 0) {
        assert(recipient.address.isEmpty());
    } else {
        assert(recipient.address.split("<br />").size() == nAddresses);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = Init();
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    Check(s, bytes, QString());
    payments::PaymentRequest parsed;
    if (!parsed.ParseFromArray(data, int(size))) return 0;
    Check(s, SignedBy(parsed, s.merchant, false), "merchant.example");
    Check(s, SignedBy(parsed, s.merchant, true), QString());
    if (Warned("Bad signature")) g_reached.insert("bad-signature");
    Check(s, SignedBy(parsed, s.nameless, false), QString());
    if (Warned("missing common name")) g_reached.insert("no-common-name");
    // What the input held goes with it (libFuzzer looks for leaks after an
    // input that allocated more than it freed).
    g_warnings = std::vector<QString>();
    s.messages = std::vector<QString>();
    return 0;
}
