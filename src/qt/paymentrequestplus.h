// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PAYMENTREQUESTPLUS_H
#define VESTRALON_QT_PAYMENTREQUESTPLUS_H

#include <script/script.h>
#include <util/amount.h>

#include "paymentrequest.pb.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <openssl/x509.h>

#include <stdexcept>
#include <string>

// Protocol constants of payment requests.
static const char* const QEP71_MIMETYPE_PAYMENTREQUEST = "application/vestralon-paymentrequest";
static const char* const QEP71_MIMETYPE_PAYMENT = "application/vestralon-payment";
static const char* const QEP71_MIMETYPE_PAYMENTACK = "application/vestralon-paymentack";
static const char* const QEP70_MESSAGE_PAYMENTREQUEST = "PaymentRequest";
static const char* const QEP70_MESSAGE_PAYMENTACK = "PaymentACK";

// A payment request (file or reply) may have at most this many bytes.
static const qint64 MAX_PAYMENT_REQUEST_SIZE = 50000;
// The newest payment details version this program understands.
static const quint32 PAYMENT_DETAILS_VERSION = 1;

// Raised inside getMerchant only, and caught there.
class SSLVerifyError : public std::runtime_error
{
public:
    explicit SSLVerifyError(const std::string& err) : std::runtime_error(err) {}
};

/**
 * One payment request and the details parsed from it. A value type: copies
 * are deep. A default-built object is empty (not initialised).
 *
 * Every failure is reported by the boolean result and a "GUI: " warning
 * line; nothing is shown to the user. Not thread-safe per object; objects
 * are independent. Runs on any thread (OpenSSL is called re-entrantly).
 */
class PaymentRequestPlus
{
public:
    PaymentRequestPlus() = default;

    // Parses request bytes. On failure the object is empty, except after an
    // up-version request: that one stays held (IsInitialized true) with the
    // details left as they were.
    bool parse(const QByteArray& data);
    // The held request as received, signature included (what is stored
    // with transactions and saved requests; parse reads it back).
    bool SerializeToString(std::string* output) const;
    bool IsInitialized() const;

    // Checks the certificate chain against `certStore` (trusted roots, not
    // owned; null fails) and the signature; on success `merchant` is the
    // signing certificate's common name. The trusted store is
    // PaymentServer::getCertStore(). `merchant` is cleared first and
    // stays empty on every failure.
    bool getMerchant(X509_STORE* certStore, QString& merchant) const;

    // One (script, amount) pair per output, in order. Amounts of 2^63 or
    // more become negative and so fail verifyAmount.
    QList<QPair<CScript, CAmount>> getPayTo() const;

    const payments::PaymentDetails& getPaymentDetails() const { return details; }

private:
    payments::PaymentRequest paymentRequest;
    payments::PaymentDetails details;
};

#endif // VESTRALON_QT_PAYMENTREQUESTPLUS_H
