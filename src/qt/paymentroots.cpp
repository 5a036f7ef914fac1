// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include "qt/paymentroots.h"

#include "util/args.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

#include <memory>

namespace {
// Fills and owns one process-wide store of trusted X.509 roots. LoadRootCAs either adopts a store
// from the caller or builds one from a PEM file or the system's list, leaving out unusable
// certificates, and getCertStore lends the result. Loading has to come first, and loading again
// frees the previous store, so pointers borrowed earlier must no longer be used.
struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
std::unique_ptr<X509_STORE, StoreFree> certStore;

void ReportInvalidCertificate(const QSslCertificate& cert)
{
    qDebug().noquote() << QString("%1: Payment server found an invalid certificate: ").arg("ReportInvalidCertificate")
             << cert.serialNumber() << cert.subjectInfo(QSslCertificate::CommonName)
             << cert.subjectInfo(QSslCertificate::DistinguishedNameQualifier)
             << cert.subjectInfo(QSslCertificate::OrganizationalUnitName);
}
} // namespace

namespace PaymentRoots {

void LoadRootCAs(X509_STORE* store)
{
    // Ownership passes to certStore here, so the caller must not free the store; options and
    // system roots are not consulted.
    if (store) {
        certStore.reset(store);
        return;
    }
    // Installed before the option is read, so with authentication disabled getCertStore still
    // returns a store, just one without roots.
    certStore.reset(X509_STORE_new());

    const QString certFile = QString::fromStdString(GetArg("-rootcertificates", "-system-"));
    if (certFile.isEmpty()) {
        qDebug().noquote() << QString("PaymentServer::%1: Payment request authentication via X.509 certificates disabled.")
                        .arg("LoadRootCAs");
        return;
    }

    QList<QSslCertificate> certList;
    if (certFile != "-system-") {
        qDebug().noquote() << QString("PaymentServer::%1: Using \"%2\" as trusted root certificate.").arg("LoadRootCAs").arg(certFile);
        // Read directly: the name is a file name, never a pattern.
        QFile file(certFile);
        // fromData returns every certificate found in the PEM text. If the file cannot be opened,
        // the list stays empty and no roots are loaded.
        if (file.open(QIODevice::ReadOnly)) certList = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        // The HTTPS fetches of payment requests trust exactly these roots.
        QSslConfiguration sslConfig = QSslConfiguration::defaultConfiguration();
        sslConfig.setCaCertificates(certList);
        // This changes the default for the whole process, not just for payment requests.
        QSslConfiguration::setDefaultConfiguration(sslConfig);
    } else {
        certList = QSslConfiguration::systemCaCertificates();
    }

    int nRootCerts = 0;
    const QDateTime currentTime = QDateTime::currentDateTime();
    for (const QSslCertificate& cert : certList) {
        // A bad entry is skipped and the rest still load.
        if (cert.isNull()) continue;
        if (currentTime < cert.effectiveDate() || currentTime > cert.expiryDate()) {
            ReportInvalidCertificate(cert);
            continue;
        }
        if (cert.isBlacklisted()) {
            ReportInvalidCertificate(cert);
            continue;
        }
        // The DER bytes need a named variable, because data points into them while d2i_X509 reads.
        const QByteArray certData = cert.toDer();
        const unsigned char* data = reinterpret_cast<const unsigned char*>(certData.data());
        std::unique_ptr<X509, void (*)(X509*)> x509(d2i_X509(nullptr, &data, certData.size()), X509_free);
        // X509_STORE_add_cert takes its own reference.
        if (x509 && X509_STORE_add_cert(certStore.get(), x509.get())) {
            ++nRootCerts;
        } else {
            ReportInvalidCertificate(cert);
        }
    }
    qWarning().noquote() << QString("PaymentServer::LoadRootCAs: Loaded %1 root certificates").arg(nRootCerts);
}

// Null until LoadRootCAs has run; the caller borrows the pointer and must not free it.
X509_STORE* getCertStore()
{
    return certStore.get();
}

} // namespace PaymentRoots
