// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <qt/paymentrequestplus.h>

#include <util/args.h>

#include <QDateTime>
#include <QDebug>
#include <QSslCertificate>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509_vfy.h>

#include <memory>
#include <vector>

// Decodes a payment request in two layers and answers questions about it. parse fills the outer
// request first and then the details, which travel inside it as a serialized byte string.
// getMerchant works on the outer request alone: it picks a digest, checks the certificate dates,
// verifies the chain against the given store, then the signature, and finally reads the signer's
// common name. getPayTo reads only the details, so it gives a useful answer only after a
// successful parse and does not depend on getMerchant having run.
bool PaymentRequestPlus::parse(const QByteArray& data)
{
    if (!paymentRequest.ParseFromArray(data.data(), data.size())) {
        qWarning() << "PaymentRequestPlus::parse: Error parsing payment request";
        return false;
    }
    // With PAYMENT_DETAILS_VERSION at 1, version 1 goes on and version 2 stops here, before
    // details is touched.
    if (paymentRequest.payment_details_version() > PAYMENT_DETAILS_VERSION) {
        // The request stays held, so a caller can still tell it was one.
        qWarning().noquote() << QString("PaymentRequestPlus::parse: Received up-version payment details, version=%1")
                                    .arg(paymentRequest.payment_details_version());
        return false;
    }
    if (!details.ParseFromString(paymentRequest.serialized_payment_details())) {
        qWarning() << "PaymentRequestPlus::parse: Error parsing payment details";
        // The outer message parsed well, so without this clear IsInitialized would still report a
        // usable request although its details are unreadable.
        paymentRequest.Clear();
        return false;
    }
    return true;
}

bool PaymentRequestPlus::SerializeToString(std::string* output) const
{
    return paymentRequest.SerializeToString(output);
}

// Protobuf's own test that the required fields are set. It says nothing about the details or the
// signature, and it stays true after parse has rejected an up-version request.
bool PaymentRequestPlus::IsInitialized() const
{
    return paymentRequest.IsInitialized();
}

namespace {
// These deleters let unique_ptr release the OpenSSL objects on the early returns and thrown errors
// of getMerchant.
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct StoreCtxFree {
    void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct StackFree {
    void operator()(STACK_OF(X509)* s) const { sk_X509_free(s); } // the certificates are owned elsewhere
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Copies OpenSSL's text for the error code held in the context, so the message does not depend on
// the context's lifetime.
std::string StoreError(X509_STORE_CTX* ctx)
{
    return X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
}
} // namespace

// Failures before the try block return directly; those inside it throw SSLVerifyError, so that one
// handler logs them and clears OpenSSL's errors. The merchant name is assigned only after the
// chain, the signature and the common name have been dealt with.
bool PaymentRequestPlus::getMerchant(X509_STORE* certStore, QString& merchant) const
{
    merchant.clear();
    if (!IsInitialized()) return false;

    const EVP_MD* digestAlgorithm = nullptr;
    // The comparison is exact, and the digest chosen here is the one the signature is checked with
    // further down. It has no influence on how the certificates themselves are verified.
    if (paymentRequest.pki_type() == "x509+sha256") {
        digestAlgorithm = EVP_sha256();
    } else if (paymentRequest.pki_type() == "x509+sha1") {
        digestAlgorithm = EVP_sha1();
    } else if (paymentRequest.pki_type() == "none") {
        qWarning() << "PaymentRequestPlus::getMerchant: Payment request: pki_type == none";
        return false;
    } else {
        qWarning().noquote() << "PaymentRequestPlus::getMerchant: Payment request: unknown pki_type " +
                                    QString::fromStdString(paymentRequest.pki_type());
        return false;
    }

    payments::X509Certificates certChain;
    if (!certChain.ParseFromString(paymentRequest.pki_data())) {
        qWarning() << "PaymentRequestPlus::getMerchant: Payment request: error parsing pki_data";
        return false;
    }

    std::vector<std::unique_ptr<X509, X509Free>> certs;
    const QDateTime currentTime = QDateTime::currentDateTime();
    for (int i = 0; i < certChain.certificate_size(); i++) {
        const std::string& der = certChain.certificate(i);
        QByteArray certData(der.data(), int(der.size()));
        QSslCertificate qCert(certData, QSsl::Der);
        // One certificate outside its validity period rejects the whole request, even if it is not
        // the signing one.
        if (currentTime < qCert.effectiveDate() || currentTime > qCert.expiryDate()) {
            qWarning().nospace() << "PaymentRequestPlus::getMerchant: Payment request: certificate expired or not yet active: " << qCert;
            return false;
        }
        if (qCert.isBlacklisted()) {
            qWarning().nospace() << "PaymentRequestPlus::getMerchant: Payment request: certificate blacklisted: " << qCert;
            return false;
        }
        // d2i_X509 advances the pointer it is given, so it gets this separate variable rather than
        // the string's own pointer.
        const unsigned char* data = reinterpret_cast<const unsigned char*>(der.data());
        X509* cert = d2i_X509(nullptr, &data, long(der.size()));
        if (cert) certs.emplace_back(cert);
    }
    if (certs.empty()) {
        qWarning() << "PaymentRequestPlus::getMerchant: Payment request: empty certificate chain";
        return false;
    }

    // The first certificate signs; the others lead towards a trusted root.
    X509* signingCert = certs[0].get();
    // The stack only borrows the pointers that certs owns. It is declared after certs and
    // therefore destroyed before them.
    std::unique_ptr<STACK_OF(X509), StackFree> chain(sk_X509_new_null());
    if (!chain) return false;
    // Index 0 is left out because the signing certificate is handed over separately. With three
    // certificates, 2 and then 1 are pushed; with one, the stack stays empty.
    for (size_t i = certs.size() - 1; i > 0; i--) {
        sk_X509_push(chain.get(), certs[i].get());
    }

    // Declared after certs and chain so that it is freed first: the context keeps pointers to
    // both.
    std::unique_ptr<X509_STORE_CTX, StoreCtxFree> storeCtx(X509_STORE_CTX_new());
    if (!storeCtx) {
        qWarning() << "PaymentRequestPlus::getMerchant: Payment request: error creating X509_STORE_CTX";
        return false;
    }

    std::string website;
    try {
        if (!certStore || !X509_STORE_CTX_init(storeCtx.get(), certStore, signingCert, chain.get())) {
            throw SSLVerifyError(StoreError(storeCtx.get()));
        }
        // Anything but 1 is a failure: 0 a chain that does not verify, a
        // negative value an error inside OpenSSL.
        if (X509_verify_cert(storeCtx.get()) != 1) {
            const int error = X509_STORE_CTX_get_error(storeCtx.get());
            // The option excuses this single error, a lone self-signed certificate that is not
            // among the trusted roots. The signature and common name checks below still apply.
            if (error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT &&
                GetBoolArg("-allowselfsignedrootcertificates", false)) {
                qDebug() << "PaymentRequestPlus::getMerchant: Allowing self signed root certificate, because "
                            "-allowselfsignedrootcertificates is true.";
            } else {
                throw SSLVerifyError(X509_verify_cert_error_string(error));
            }
        }

        // The signature covers the request with its signature field present
        // and empty.
        payments::PaymentRequest rcopy(paymentRequest);
        // Setting an empty string keeps the field's tag and zero length in the output, whereas
        // clearing the field would drop them and change the signed bytes. Working on a copy leaves
        // the real signature available for the comparison below.
        rcopy.set_signature(std::string());
        std::string dataToVerify;
        rcopy.SerializeToString(&dataToVerify);

        std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
        if (!ctx) throw SSLVerifyError("Bad signature, invalid payment request.");
        // A get0 call lends the key: it belongs to the certificate and must not be freed here.
        EVP_PKEY* pubkey = X509_get0_pubkey(signingCert);
        const std::string& sig = paymentRequest.signature();
        // The short-circuit keeps the calls in their required order and stops at the first
        // failure. Final may return 0 or a negative value, so each result is compared with 1 and
        // not merely tested for non-zero.
        if (!pubkey ||
            EVP_DigestVerifyInit(ctx.get(), nullptr, digestAlgorithm, nullptr, pubkey) != 1 ||
            EVP_DigestVerifyUpdate(ctx.get(), dataToVerify.data(), dataToVerify.size()) != 1 ||
            EVP_DigestVerifyFinal(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size()) != 1) {
            throw SSLVerifyError("Bad signature, invalid payment request.");
        }

        X509_NAME* certname = X509_get_subject_name(signingCert);
        // Without a buffer the call only reports the length, or -1 if there is no common name. A
        // name of 11 characters gets a buffer of 12, as the second call also writes a terminating
        // zero, and assign then takes just the 11.
        const int textlen = certname ? X509_NAME_get_text_by_NID(certname, NID_commonName, nullptr, 0) : -1;
        if (textlen > 0) {
            std::vector<char> website_buf(textlen + 1);
            if (X509_NAME_get_text_by_NID(certname, NID_commonName, website_buf.data(), textlen + 1) == textlen &&
                textlen > 0) {
                website.assign(website_buf.data(), textlen);
            }
        }
        if (website.empty()) throw SSLVerifyError("Bad certificate, missing common name.");
    } catch (const SSLVerifyError& err) {
        // OpenSSL queues errors per thread; entries left behind could be mistaken for the failure
        // of a later, unrelated call.
        ERR_clear_error();
        qWarning().noquote() << QString("PaymentRequestPlus::getMerchant: SSL error: ") + err.what();
        return false;
    }
    merchant = QString::fromStdString(website);
    return !merchant.isEmpty();
}

// Builds the list afresh on each call from the parsed details; without outputs it is empty.
// Amounts are converted but not range-checked, which is left to the caller.
QList<QPair<CScript, CAmount>> PaymentRequestPlus::getPayTo() const
{
    QList<QPair<CScript, CAmount>> result;
    for (int i = 0; i < details.outputs_size(); i++) {
        const std::string& s = details.outputs(i).script();
        const unsigned char* scriptStr = reinterpret_cast<const unsigned char*>(s.data());
        // The iterator pair copies the raw bytes, zeros included, so the script does not depend on
        // the message afterwards.
        CScript script(scriptStr, scriptStr + s.size());
        result.append(qMakePair(script, CAmount(details.outputs(i).amount())));
    }
    return result;
}
