// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The payment server's hand-over between program starts, its dispatch of
// URIs and files, the static request checks and the trusted root store. The
// network half is paymentserver_net.cpp.

#include <qt/paymentserver.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <qt/guiutil.h>
#include <qt/paymenturi.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>
#include <util/time.h>
#include <util/ui_interface.h>

#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QUrlQuery>
#include <QtEndian>

#include <boost/filesystem.hpp>
#include <google/protobuf/stubs/common.h>

#include <memory>

namespace {

// URIs and file names collected before there is a server object to take
// them (the command line) or while it holds them (until uiReady).
QStringList savedPaymentRequests;

// How long the hand-over waits to connect and to write one item.
const int IPC_CONNECT_TIMEOUT_MS = 1000;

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

// Removes the socket file `name` only when nobody accepts a connection on
// it: a live instance keeps its socket even when this process goes on to
// fail (on the data-directory lock, for example). True when an instance
// answered.
bool RemoveStaleServer(const QString& name)
{
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(IPC_CONNECT_TIMEOUT_MS)) {
        probe.abort();
        return true;
    }
    if (probe.error() == QLocalSocket::ConnectionRefusedError) QLocalServer::removeServer(name);
    return false;
}

} // namespace

QString PaymentServer::ipcServerName(bool* dataDirFailed)
{
    if (dataDirFailed) *dataDirFailed = false;
    // Qt's runtime folder is XDG_RUNTIME_DIR, or /tmp/runtime-<user> made
    // 0700 when that is unset; Qt refuses a folder the user does not own
    // and corrects its permission bits to 0700.
    const QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtimeDir.isEmpty()) return {};
    // The name only has to be stable on this machine: both processes hash
    // the same data directory path with the same function.
    QString dataDir;
    try {
        dataDir = GUIUtil::boostPathToQString(GetDataDir(true));
    } catch (const boost::filesystem::filesystem_error& e) {
        // The network's folder cannot be made: the node will say so itself.
        qWarning() << "PaymentServer::ipcServerName:" << e.what();
        if (dataDirFailed) *dataDirFailed = true;
        return {};
    }
    return runtimeDir + "/VestralonQt" + QString::number(qHash(dataDir, 0));
}

void PaymentServer::ipcParseCommandLine(int argc, char* argv[])
{
    // A start on the regression-test network stays there: its addresses
    // are also valid test-network addresses.
    const bool keepNetwork = Params().NetworkIDString() == CBaseChainParams::REGTEST;
    std::string network;
    for (int i = 1; i < argc; i++) {
        const QString arg = QString::fromUtf8(argv[i]);
        if (arg.startsWith("-")) continue;

        if (arg.startsWith(KORVANE_IPC_PREFIX, Qt::CaseInsensitive)) {
            savedPaymentRequests.append(arg);
            SendCoinsRecipient r;
            if (GUIUtil::parseKorvaneURI(arg, &r) && !r.address.isEmpty()) {
                const CKorvaneAddress address(r.address.toStdString());
                if (address.IsValid(Params(CBaseChainParams::MAIN))) {
                    network = CBaseChainParams::MAIN;
                } else if (address.IsValid(Params(CBaseChainParams::TESTNET))) {
                    network = CBaseChainParams::TESTNET;
                }
            }
        } else if (QFile::exists(arg)) {
            savedPaymentRequests.append(arg);
            PaymentRequestPlus request;
            if (readPaymentRequestFromFile(arg, request)) {
                const std::string& n = request.getPaymentDetails().network();
                if (n == CBaseChainParams::MAIN || n == CBaseChainParams::TESTNET) network = n;
            }
        } else {
            qWarning().noquote() << "PaymentServer::ipcSendCommandLine: Payment request file does not exist: " + arg;
        }
    }
    if (!keepNetwork && !network.empty() && network != Params().NetworkIDString()) {
        SelectParams(network);
        // The network's data directory (and so the socket name) changed.
        ClearDatadirCache();
    }
}

bool PaymentServer::ipcSendCommandLine()
{
    if (savedPaymentRequests.isEmpty()) return false;
    const QString name = ipcServerName();
    if (name.isEmpty()) return false;
    for (const QString& r : savedPaymentRequests) {
        QLocalSocket socket;
        socket.connectToServer(name, QIODevice::WriteOnly);
        if (!socket.waitForConnected(IPC_CONNECT_TIMEOUT_MS)) return false;

        QByteArray block;
        QDataStream out(&block, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_0);
        out << r;
        if (socket.write(block) != block.size()) return false;
        socket.flush();
        socket.waitForBytesWritten(IPC_CONNECT_TIMEOUT_MS);
        socket.disconnectFromServer();
        if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(IPC_CONNECT_TIMEOUT_MS);
    }
    return true;
}

PaymentServer::PaymentServer(QObject* parent, bool startLocalServer) : QObject(parent)
{
    // The generated message code must match the protobuf library. The
    // library itself is shut down once at program end, not here: recipients
    // elsewhere may still hold messages when this object goes.
    GOOGLE_PROTOBUF_VERIFY_VERSION;

    if (parent) parent->installEventFilter(this);

    bool dataDirFailed = false;
    const QString name = ipcServerName(&dataDirFailed);
    const bool otherInstance = !name.isEmpty() && RemoveStaleServer(name);

    if (startLocalServer && dataDirFailed) {
        // An unusable data directory (read-only, another user's): the
        // node's start-up refuses it in one message that names the folder
        // and the reason, and a box about the handler would only come
        // first with neither.
        qWarning() << "PaymentServer: no hand-over without a usable data directory";
    } else if (startLocalServer && otherInstance) {
        // The name belongs to this data directory, so the instance that
        // answers holds its lock as well and this start is about to fail on
        // it; a second box about the click-to-pay handler would add nothing.
        qWarning() << "PaymentServer: another instance serves" << name << "; no hand-over here";
    } else if (startLocalServer) {
        uriServer = new QLocalServer(this);
        uriServer->setSocketOptions(QLocalServer::UserAccessOption);
        if (name.isEmpty() || !uriServer->listen(name)) {
            QMessageBox::critical(nullptr, tr("Payment request error"), tr("Cannot start vestralon: click-to-pay handler"));
        } else {
            connect(uriServer, &QLocalServer::newConnection, this, &PaymentServer::handleURIConnection);
            connect(this, &PaymentServer::receivedPaymentACK, this, &PaymentServer::handlePaymentACK);
        }
    }
}

PaymentServer::~PaymentServer()
{
    // The connections and replies refer to this object's tables: they go
    // first.
    delete uriServer;
    uriServer = nullptr;
    delete netManager;
    netManager = nullptr;
}

void PaymentServer::setOptionsModel(OptionsModel* _optionsModel) { optionsModel = _optionsModel; }

void PaymentServer::setTimeouts(int ipcReadMs, int networkMs)
{
    ipcReadTimeoutMs = ipcReadMs;
    networkTimeoutMs = networkMs;
}

bool PaymentServer::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        QFileOpenEvent* fileEvent = static_cast<QFileOpenEvent*>(event);
        if (!fileEvent->file().isEmpty()) {
            handleURIOrFile(fileEvent->file());
        } else if (!fileEvent->url().isEmpty()) {
            handleURIOrFile(fileEvent->url().toString());
        }
        return true;
    }
    return QObject::eventFilter(object, event);
}

void PaymentServer::uiReady()
{
    initNetManager();
    saveURIs = false;
    const QStringList held = savedPaymentRequests;
    savedPaymentRequests.clear();
    for (const QString& s : held) handleURIOrFile(s);
}

void PaymentServer::handleURIConnection()
{
    while (uriServer && uriServer->hasPendingConnections()) {
        QLocalSocket* socket = uriServer->nextPendingConnection();
        ipcBuffers.insert(socket, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readIPCItem(socket); });
        // A client that goes away before its item is complete is dropped.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            readIPCItem(socket);
            ipcBuffers.remove(socket);
            socket->deleteLater();
        });
        // Nor may a client that sends nothing hold its connection open.
        QTimer::singleShot(ipcReadTimeoutMs, socket, [this, socket] {
            if (ipcBuffers.remove(socket)) qWarning() << "PaymentServer::handleURIConnection: hand-over timed out";
            socket->abort();
            socket->deleteLater();
        });
        readIPCItem(socket);
    }
}

void PaymentServer::readIPCItem(QLocalSocket* socket)
{
    auto it = ipcBuffers.find(socket);
    if (it == ipcBuffers.end()) return; // read or dropped already
    QByteArray& buffer = it.value();
    // Never more than one item's worth is taken from the socket.
    const qint64 room = qint64(4) + IPC_MAX_ITEM_BYTES - buffer.size();
    if (room > 0) buffer += socket->read(room);
    if (buffer.size() < 4) return;

    const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(buffer.constData()));
    QString item;
    bool drop = false;
    if (length == 0xFFFFFFFF) {
        drop = true; // a null string: nothing to handle
    } else if (length > IPC_MAX_ITEM_BYTES || length % 2) {
        qWarning() << "PaymentServer::handleURIConnection: bad hand-over length" << length;
        drop = true;
    } else if (quint32(buffer.size()) < 4 + length) {
        return; // more to come
    } else {
        QDataStream in(buffer);
        in.setVersion(QDataStream::Qt_4_0);
        in >> item;
        drop = in.status() != QDataStream::Ok;
    }
    ipcBuffers.erase(it);
    socket->abort();
    socket->deleteLater();
    if (!drop) handleURIOrFile(item);
}

void PaymentServer::handleURIOrFile(const QString& s)
{
    if (saveURIs) {
        savedPaymentRequests.append(s);
        return;
    }

    if (s.startsWith(KORVANE_IPC_PREFIX, Qt::CaseInsensitive)) {
        const QUrl uri(s, QUrl::TolerantMode);
        const QUrlQuery uriQuery(uri);
        if (uriQuery.hasQueryItem("r")) {
            const QByteArray temp = uriQuery.queryItemValue("r").toUtf8();
            const QUrl fetchUrl(QUrl::fromPercentEncoding(temp), QUrl::StrictMode);
            // Only the schemes a payment request may come from; others
            // (ftp:, qrc:, data:, ...) would read the program's own
            // resources or reach services nobody meant.
            const QString scheme = fetchUrl.scheme().toLower();
            if (fetchUrl.isValid() && (scheme == "http" || scheme == "https" || scheme == "file")) {
                qDebug() << "PaymentServer::handleURIOrFile: fetchRequest(" << fetchUrl << ")";
                fetchRequest(fetchUrl);
            } else {
                qWarning() << "PaymentServer::handleURIOrFile: Invalid URL: " << fetchUrl;
                Q_EMIT message(tr("URI handling"),
                               tr("Payment request fetch URL is invalid: %1").arg(GUIUtil::HtmlEscape(fetchUrl.toString())),
                               STYLE_ICON_WARNING);
            }
            return;
        }

        SendCoinsRecipient recipient;
        if (!GUIUtil::parseKorvaneURI(s, &recipient)) {
            Q_EMIT message(tr("URI handling"),
                           tr("URI cannot be parsed! This can be caused by an invalid Vestralon address or malformed URI parameters."),
                           STYLE_ICON_WARNING);
        } else if (!CKorvaneAddress(recipient.address.toStdString()).IsValid()) {
            Q_EMIT message(tr("URI handling"), tr("Invalid payment address %1").arg(GUIUtil::HtmlEscape(recipient.address)),
                           STYLE_MSG_ERROR);
        } else {
            Q_EMIT receivedPaymentRequest(recipient);
        }
        return;
    }

    if (QFile::exists(s)) {
        PaymentRequestPlus request;
        SendCoinsRecipient recipient;
        if (!readPaymentRequestFromFile(s, request)) {
            Q_EMIT message(tr("Payment request file handling"),
                           tr("Payment request file cannot be read! This can be caused by an invalid payment request file."),
                           STYLE_ICON_WARNING);
        } else if (processPaymentRequest(request, recipient)) {
            Q_EMIT receivedPaymentRequest(recipient);
        }
    }
}

bool PaymentServer::ReadRequestFile(const QString& filename, QByteArray& data, qint64& size, QString& error)
{
    // A FIFO or a device would block the GUI thread or never end.
    const QFileInfo info(filename);
    QFile f(filename);
    if (!info.isFile()) {
        error = tr("not a regular file");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // One byte more than allowed tells a file that is too large.
    data = f.read(MAX_PAYMENT_REQUEST_SIZE + 1);
    size = qMax(f.size(), qint64(data.size()));
    return true;
}

bool PaymentServer::readPaymentRequestFromFile(const QString& filename, PaymentRequestPlus& request)
{
    QByteArray data;
    qint64 size = 0;
    QString error;
    if (!ReadRequestFile(filename, data, size, error)) {
        qWarning().noquote() << QString("PaymentServer::%1: Failed to open %2").arg("readPaymentRequestFromFile").arg(filename);
        return false;
    }
    if (!verifySize(size)) return false;
    return request.parse(data);
}

bool PaymentServer::verifyNetwork(const payments::PaymentDetails& requestDetails)
{
    const std::string clientNetwork = Params().NetworkIDString();
    if (requestDetails.network() != clientNetwork) {
        qWarning().noquote() << QString("PaymentServer::%1: Payment request network \"%2\" doesn't match client network \"%3\".")
                                    .arg("verifyNetwork")
                                    .arg(QString::fromStdString(requestDetails.network()))
                                    .arg(QString::fromStdString(clientNetwork));
        return false;
    }
    return true;
}

bool PaymentServer::verifyExpired(const payments::PaymentDetails& requestDetails)
{
    const bool fVerified = requestDetails.has_expires() && int64_t(requestDetails.expires()) < GetTime();
    if (fVerified) {
        const QString requestExpires =
            QString::fromStdString(DateTimeStrFormat("%Y-%m-%d %H:%M:%S", int64_t(requestDetails.expires())));
        qWarning().noquote() << QString("PaymentServer::%1: Payment request expired \"%2\".").arg("verifyExpired").arg(requestExpires);
    }
    return fVerified;
}

bool PaymentServer::verifySize(qint64 requestSize)
{
    const bool fVerified = requestSize <= MAX_PAYMENT_REQUEST_SIZE;
    if (!fVerified) {
        qWarning().noquote() << QString("PaymentServer::%1: Payment request too large (%2 bytes, allowed %3 bytes).")
                                    .arg("verifySize")
                                    .arg(requestSize)
                                    .arg(MAX_PAYMENT_REQUEST_SIZE);
    }
    return fVerified;
}

bool PaymentServer::verifyAmount(const CAmount& requestAmount)
{
    const bool fVerified = AmountInRange(requestAmount);
    if (!fVerified) {
        qWarning().noquote() << QString("PaymentServer::%1: Payment request amount out of allowed range (%2, allowed 0 - %3).")
                                    .arg("verifyAmount")
                                    .arg(requestAmount)
                                    .arg(MAX_MONEY);
    }
    return fVerified;
}

void PaymentServer::LoadRootCAs(X509_STORE* store)
{
    if (store) {
        certStore.reset(store);
        return;
    }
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
        if (file.open(QIODevice::ReadOnly)) certList = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        // The HTTPS fetches of payment requests trust exactly these roots.
        QSslConfiguration sslConfig = QSslConfiguration::defaultConfiguration();
        sslConfig.setCaCertificates(certList);
        QSslConfiguration::setDefaultConfiguration(sslConfig);
    } else {
        certList = QSslConfiguration::systemCaCertificates();
    }

    int nRootCerts = 0;
    const QDateTime currentTime = QDateTime::currentDateTime();
    for (const QSslCertificate& cert : certList) {
        if (cert.isNull()) continue;
        if (currentTime < cert.effectiveDate() || currentTime > cert.expiryDate() || cert.isBlacklisted()) {
            ReportInvalidCertificate(cert);
            continue;
        }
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

X509_STORE* PaymentServer::getCertStore() { return certStore.get(); }
