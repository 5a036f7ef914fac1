// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The payment server's network half: fetching payment requests, checking
// them into recipients, posting payments and showing acknowledgements.

#include <qt/paymentserver.h>

#include <common/base58.h>
#include <node/policy/policy.h>
#include <primitives/transaction.h>
#include <qt/guiutil.h>
#include <qt/korvaneunits.h>
#include <qt/optionsmodel.h>
#include <script/standard.h>
#include <util/clientversion.h>
#include <util/ui_interface.h>
#include <wallet/wallet.h>

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>

#include <set>
#include <string>

namespace {

// A payment is only ever posted over HTTP(S).
bool IsWebScheme(const QUrl& url)
{
    // A URL without a scheme gives an empty string here and is refused, as are file and ftp URLs.
    const QString scheme = url.scheme().toLower();
    return scheme == "http" || scheme == "https";
}

// The fixed headers of both kinds of transfer. Redirects are not followed:
// the merchant's URL is the one the user was shown.
QNetworkRequest MakeRequest(const QUrl& url, const char* kind, const char* accept, int timeoutMs)
{
    QNetworkRequest netRequest(url);
    // The tag travels with the request, and netRequestFinished reads it back to decide how the
    // body is parsed. Both kinds of transfer share one finished handler, so a request without it
    // would be dropped there in silence.
    netRequest.setAttribute(QNetworkRequest::User, kind);
    netRequest.setRawHeader("User-Agent", CLIENT_NAME);
    netRequest.setRawHeader("Accept", accept);
    netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // When this expires Qt cancels the transfer with OperationCanceledError, which
    // netRequestFinished turns into its "no reply within" text.
    netRequest.setTransferTimeout(timeoutMs);
    return netRequest;
}

} // namespace

// Builds the manager for the current proxy settings. Without an options model nothing is created,
// and fetchRequest and fetchPaymentACK send nothing over the network while netManager is null.
void PaymentServer::initNetManager()
{
    if (!optionsModel) return;
    delete netManager;
    netManager = new QNetworkAccessManager(this);

    QNetworkProxy proxy;
    if (optionsModel->getProxySettings(proxy)) {
        netManager->setProxy(proxy);
        qDebug() << "PaymentServer::initNetManager: Using SOCKS5 proxy" << proxy.hostName() << ":" << proxy.port();
    } else {
        // Set explicitly, because a manager left at its default would use the application-wide
        // proxy instead of a direct connection.
        netManager->setProxy(QNetworkProxy::NoProxy);
        qDebug() << "PaymentServer::initNetManager: No active proxy server found.";
    }

    connect(netManager, &QNetworkAccessManager::finished, this, &PaymentServer::netRequestFinished);
    connect(netManager, &QNetworkAccessManager::sslErrors, this, &PaymentServer::reportSslErrors);
}

// A local file is read, checked and processed before this returns, while a web request only starts
// here and ends in netRequestFinished. Both paths meet again in checkReplySize and
// handleRequestBody, so the same limits and messages apply.
void PaymentServer::fetchRequest(const QUrl& url)
{
    if (url.isLocalFile()) {
        // Read here rather than through the network manager, which would
        // open a FIFO (and block) and read any file whole.
        QByteArray body;
        qint64 size = 0;
        QString error;
        if (!ReadRequestFile(url.toLocalFile(), body, size, error)) {
            reportCommunicationError(url, error);
        } else if (checkReplySize(url, size)) {
            handleRequestBody(body);
        }
        return;
    }
    if (!netManager) return;
    // The reply is registered before control returns to the event loop, so its signals find their
    // entry in transfers.
    watchReply(netManager->get(MakeRequest(url, QEP70_MESSAGE_PAYMENTREQUEST, QEP71_MIMETYPE_PAYMENTREQUEST, networkTimeoutMs)));
}

void PaymentServer::watchReply(QNetworkReply* reply)
{
    // The entry lives until netRequestFinished takes it out. The handlers below look it up afresh
    // each time and treat a missing entry as a finished transfer.
    transfers.insert(reply, Transfer());
    // What Qt buffers for the reply stays small; the body is moved into the
    // transfer's own buffer as it arrives and the transfer is stopped as
    // soon as the declared or received size passes the limit.
    reply->setReadBufferSize(64 * 1024);
    // Fed with both the declared and the received size, and keeps the larger for the error
    // message. A size equal to the limit passes and one byte more aborts, so a reply that declares
    // too much is stopped before its body is collected.
    const auto overLimit = [this, reply](qint64 size) {
        auto it = transfers.find(reply);
        if (it == transfers.end() || it->tooLarge) return;
        it->sizeSeen = qMax(it->sizeSeen, size);
        if (it->sizeSeen <= MAX_PAYMENT_REQUEST_SIZE) return;
        // Set before abort(), since netRequestFinished can run inside that call and takes the flag
        // along with the entry. The flag makes it skip the remaining bytes and report the size.
        it->tooLarge = true;
        it->body.clear();
        reply->abort(); // finishes the reply: `it` may be gone after this
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, overLimit] {
        bool ok = false;
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        // Without a usable Content-Length header ok stays false, and the limit then rests on the
        // bytes received alone.
        if (ok) overLimit(declared);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, overLimit] {
        auto it = transfers.find(reply);
        if (it == transfers.end() || it->tooLarge) return;
        it->body += reply->readAll();
        overLimit(it->body.size());
    });
}

// The size passed in may be one that was only declared, so the message can name more bytes than
// ever arrived.
bool PaymentServer::checkReplySize(const QUrl& url, qint64 size)
{
    if (verifySize(size)) return true;
    Q_EMIT message(tr("Payment request rejected"),
                   tr("Payment request %1 is too large (%2 bytes, allowed %3 bytes).")
                       .arg(GUIUtil::HtmlEscape(url.toString()))
                       .arg(size)
                       .arg(MAX_PAYMENT_REQUEST_SIZE),
                   STYLE_MSG_ERROR);
    return false;
}

// Also used for unreadable local files and refused payment URLs, although the log line always
// names netRequestFinished. The text is logged plain and escaped once as a whole for the user, so
// callers must pass the error unescaped.
void PaymentServer::reportCommunicationError(const QUrl& url, const QString& error)
{
    const QString msg = tr("Error communicating with %1: %2").arg(url.toString()).arg(error);
    qWarning().noquote() << "PaymentServer::netRequestFinished: " + msg;
    Q_EMIT message(tr("Payment request error"), GUIUtil::HtmlEscape(msg), STYLE_MSG_ERROR);
}

void PaymentServer::netRequestFinished(QNetworkReply* reply)
{
    // Deferred because this slot runs from the reply's own signal and the reply is still read
    // below.
    reply->deleteLater();
    Transfer transfer = transfers.take(reply);
    if (!transfer.tooLarge) {
        // Picks up bytes that no readyRead has delivered yet, up to one past the limit, which is
        // enough to fail the size check. With 10 bytes of room left, at most 11 are read.
        transfer.body += reply->read(MAX_PAYMENT_REQUEST_SIZE + 1 - transfer.body.size());
        transfer.sizeSeen = qMax(transfer.sizeSeen, qint64(transfer.body.size()));
    }
    const QUrl url = reply->request().url();

    // Must come before the error check: a transfer aborted for its size also carries a cancel
    // error and would otherwise be reported as a time-out.
    if (!checkReplySize(url, transfer.sizeSeen)) return;

    if (reply->error() != QNetworkReply::NoError) {
        // Only the transfer time-out cancels a transfer that is not too
        // large; Qt's own text for it would just say "canceled".
        const QString error = reply->error() == QNetworkReply::OperationCanceledError
                                  ? tr("no reply within %1 seconds").arg(networkTimeoutMs / 1000.0)
                                  : reply->errorString();
        reportCommunicationError(url, error);
        return;
    }

    const QString requestType = reply->request().attribute(QNetworkRequest::User).toString();
    if (requestType == QEP70_MESSAGE_PAYMENTREQUEST) {
        handleRequestBody(transfer.body);
    } else if (requestType == QEP70_MESSAGE_PAYMENTACK) {
        payments::PaymentACK paymentACK;
        if (!paymentACK.ParseFromArray(transfer.body.constData(), transfer.body.size())) {
            const QString msg = tr("Bad response from server %1").arg(url.toString());
            qWarning().noquote() << "PaymentServer::netRequestFinished: " + msg;
            Q_EMIT message(tr("Payment request error"), GUIUtil::HtmlEscape(msg), STYLE_MSG_ERROR);
        } else {
            // Escaped here, once; handlePaymentACK passes its text on unchanged.
            Q_EMIT receivedPaymentACK(GUIUtil::HtmlEscape(paymentACK.memo()));
        }
    }
}

void PaymentServer::handleRequestBody(const QByteArray& body)
{
    PaymentRequestPlus request;
    SendCoinsRecipient recipient;
    if (!request.parse(body)) {
        qWarning() << "PaymentServer::netRequestFinished: Error parsing payment request";
        // Only a parse failure is reported here, because processPaymentRequest emits its own
        // reason when it returns false.
        Q_EMIT message(tr("Payment request error"), tr("Payment request cannot be parsed!"), STYLE_MSG_ERROR);
    } else if (processPaymentRequest(request, recipient)) {
        Q_EMIT receivedPaymentRequest(recipient);
    }
}

void PaymentServer::reportSslErrors(QNetworkReply* reply, const QList<QSslError>& errs)
{
    Q_UNUSED(reply);
    QString errString;
    for (const QSslError& err : errs) {
        qWarning() << "PaymentServer::reportSslErrors: " << err;
        // All errors of one handshake are gathered into a single message, one per line.
        errString += err.errorString() + "\n";
    }
    // Not ignored: the transfer then ends with an error too.
    Q_EMIT message(tr("Network request error"), GUIUtil::HtmlEscape(errString, true), STYLE_MSG_ERROR);
}

bool PaymentServer::processPaymentRequest(const PaymentRequestPlus& request, SendCoinsRecipient& recipient)
{
    if (!optionsModel) return false;

    if (!request.IsInitialized()) {
        Q_EMIT message(tr("Payment request error"), tr("Payment request is not initialized."), STYLE_MSG_ERROR);
        return false;
    }
    const payments::PaymentDetails& details = request.getPaymentDetails();
    if (!verifyNetwork(details)) {
        Q_EMIT message(tr("Payment request rejected"), tr("Payment request network doesn't match client network."),
                       STYLE_MSG_ERROR);
        return false;
    }
    // The sense is opposite to the other verify functions: true means the request must be refused.
    if (verifyExpired(details)) {
        Q_EMIT message(tr("Payment request rejected"), tr("Payment request expired."), STYLE_MSG_ERROR);
        return false;
    }

    recipient.paymentRequest = request;
    recipient.message = GUIUtil::HtmlEscape(details.memo());
    // The result is not looked at; from here on an empty merchant name is what marks the request
    // as unverified.
    request.getMerchant(getCertStore(), recipient.authenticatedMerchant);

    QStringList addresses;
    for (const QPair<CScript, CAmount>& sendingTo : request.getPayTo()) {
        CTxDestination dest;
        if (ExtractDestination(sendingTo.first, dest)) {
            CKorvaneAddress address;
            address.Set(dest, CChainParams::SCRIPT_ADDRESS2);
            addresses.append(QString::fromStdString(address.ToString()));
        } else if (recipient.authenticatedMerchant.isEmpty()) {
            Q_EMIT message(tr("Payment request rejected"),
                           tr("Unverified payment requests to custom payment scripts are unsupported."), STYLE_MSG_ERROR);
            return false;
        }

        if (!verifyAmount(sendingTo.second)) {
            Q_EMIT message(tr("Payment request rejected"), tr("Invalid payment request."), STYLE_MSG_ERROR);
            return false;
        }
        const CTxOut txOut(sendingTo.second, sendingTo.first);
        // A single dust output rejects the whole request, since a transaction containing it would
        // not be relayed under the default policy.
        if (IsDust(txOut, dustRelayFee)) {
            Q_EMIT message(tr("Payment request error"),
                           tr("Requested payment amount of %1 is too small (considered dust).")
                               .arg(KorvaneUnits::formatWithUnit(optionsModel->getDisplayUnit(), sendingTo.second)),
                           STYLE_MSG_ERROR);
            return false;
        }
        // Adds to whatever the recipient holds, which is why it must be passed in fresh. The total
        // is checked after each addition, because outputs that pass singly can exceed the range
        // together.
        recipient.amount += sendingTo.second;
        if (!verifyAmount(recipient.amount)) {
            Q_EMIT message(tr("Payment request rejected"), tr("Invalid payment request."), STYLE_MSG_ERROR);
            return false;
        }
    }
    recipient.address = addresses.join("<br />");

    if (!recipient.authenticatedMerchant.isEmpty()) {
        qDebug().noquote() << "PaymentServer::processPaymentRequest: Secure payment request from " + recipient.authenticatedMerchant;
    } else {
        qDebug().noquote() << "PaymentServer::processPaymentRequest: Insecure payment request to " + addresses.join(", ");
    }
    return true;
}

// Posts the payment and returns at once; the answer comes back through netRequestFinished, which
// emits receivedPaymentACK. A request without a payment URL is normal and ends here without a
// message.
void PaymentServer::fetchPaymentACK(CWallet* wallet, SendCoinsRecipient recipient, QByteArray transaction)
{
    const payments::PaymentDetails& details = recipient.paymentRequest.getPaymentDetails();
    if (!details.has_payment_url()) return;

    const QUrl url(QString::fromStdString(details.payment_url()), QUrl::TolerantMode);
    if (!IsWebScheme(url)) {
        reportCommunicationError(url, tr("payments are only sent over http and https"));
        return;
    }
    if (!netManager || !wallet) return;

    // The tag and the Accept header name the expected answer, an acknowledgement, while the
    // content type set next describes the payment being sent.
    QNetworkRequest netRequest = MakeRequest(url, QEP70_MESSAGE_PAYMENTACK, QEP71_MIMETYPE_PAYMENTACK, networkTimeoutMs);
    netRequest.setHeader(QNetworkRequest::ContentTypeHeader, QEP71_MIMETYPE_PAYMENT);

    payments::Payment payment;
    // Returned unchanged, so that the merchant can match the payment to its request.
    payment.set_merchant_data(details.merchant_data());
    payment.add_transactions(transaction.constData(), size_t(transaction.size()));

    // Refunds of one merchant go to one address of the wallet.
    const std::string strAccount = tr("Refund from %1").arg(recipient.authenticatedMerchant).toStdString();
    const std::set<CTxDestination> refundAddresses = wallet->GetAccountAddresses(strAccount);
    CScript refundScript;
    if (!refundAddresses.empty()) {
        // The set is ordered, so the same address is chosen each time while its contents stay the
        // same.
        refundScript = GetScriptForDestination(*refundAddresses.begin());
    } else {
        CPubKey newKey;
        if (wallet->GetKeyFromPool(newKey)) {
            const CKeyID keyID = newKey.GetID();
            wallet->SetAddressBook(keyID, strAccount, "refund");
            refundScript = GetScriptForDestination(keyID);
        } else {
            // Not fatal: the script stays empty, refund_to is left out and the payment is still
            // posted.
            qWarning() << "PaymentServer::fetchPaymentACK: Error getting refund key, refund_to not set";
        }
    }
    if (!refundScript.empty()) {
        payments::Output* refund_to = payment.add_refund_to();
        refund_to->set_script(std::string(refundScript.begin(), refundScript.end()));
    }

    // One computed length serves the header, the buffer and the serializer, so the announced size
    // matches the bytes posted.
    const size_t length = payment.ByteSizeLong();
    netRequest.setHeader(QNetworkRequest::ContentLengthHeader, qulonglong(length));
    QByteArray serData(int(length), '\0');
    if (payment.SerializeToArray(serData.data(), int(length))) {
        // The manager keeps its own reference to the byte array, so the local one may go out of
        // scope while the upload runs.
        watchReply(netManager->post(netRequest, serData));
    } else {
        qWarning() << "PaymentServer::fetchPaymentACK: Error serializing payment message";
    }
}

void PaymentServer::handlePaymentACK(const QString& paymentACKMsg)
{
    Q_EMIT message(tr("Payment acknowledged"), paymentACKMsg, STYLE_MSG_INFORMATION | STYLE_MODAL);
}
