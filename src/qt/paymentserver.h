// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_QT_PAYMENTSERVER_H
#define VESTRALON_QT_PAYMENTSERVER_H

// The GUI's entry point for payment instructions: payment URIs and
// payment-request files from the command line, from later program starts
// (handed over through a local socket), from the operating system's
// file-open events, from URLs dropped on the main window and from the Open
// URI dialog. Payment URIs become recipients for the send page; a URI with
// an "r" parameter fetches a signed payment request over HTTP(S) (or reads
// it from a local file); paid requests are answered with a payment message
// posted to the merchant, whose acknowledgement is shown.
//
// Hand-over: one connection to the local socket carries one item, a
// QDataStream string (stream version 7, big-endian): a 32-bit byte length,
// then the text as UTF-16BE code units. The socket lies in the user's
// runtime folder (XDG_RUNTIME_DIR, or a 0700 folder Qt makes for the user),
// so no other user can reach it or take its name; its name depends on the
// network's data directory. A stale socket file is removed only after a
// connection to it has failed, so a start that cannot run (the data
// directory is locked) never takes the running instance's socket away.
//
// Everything runs on the GUI thread and never blocks it except in the
// hand-over of ipcSendCommandLine (at most about 2 s per item, before the
// application runs). Every failure reaches the user through the `message`
// signal; outside text in those messages is HTML-escaped. Nothing here
// changes the wallet except the refund address of a payment (fetchPaymentACK).

#include <qt/paymentrequestplus.h>
#include <qt/sendcoinsrecipient.h>
#include <util/amount.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <openssl/x509.h>

class CWallet;
class OptionsModel;

// The prefix by which payment URIs are told from file names (any case).
static const char* const KORVANE_IPC_PREFIX = "vestralon:";

QT_BEGIN_NAMESPACE
class QLocalServer;
class QLocalSocket;
class QNetworkAccessManager;
class QNetworkReply;
QT_END_NAMESPACE

class PaymentServer : public QObject
{
    Q_OBJECT

public:
    // How long a hand-over connection may take to deliver its item.
    static const int IPC_READ_TIMEOUT_MS = 30000;
    // A hand-over item longer than this (in bytes of its UTF-16 text) drops
    // the connection unread.
    static const quint32 IPC_MAX_ITEM_BYTES = 1024 * 1024;
    // A transfer that sends or receives nothing for this long fails with a
    // communication error.
    static const int NETWORK_TIMEOUT_MS = 30000;

    // Collects the payment URIs and existing files of the command line
    // (options skipped) for the hand-over and for uiReady. A main-network
    // address or request selects the main network, a test-network one the
    // test network (later items win); a start on the regression-test network
    // keeps it. Call after the network has been selected from the options.
    static void ipcParseCommandLine(int argc, char* argv[]);
    // Offers every collected item to a running instance of the same data
    // directory and network. True when all were delivered (at least one);
    // false when there was nothing to send or no instance answered (the
    // items stay collected and are handled by this process).
    static bool ipcSendCommandLine();
    // The local socket's full name (a path in the runtime folder); empty when
    // the user has no private runtime folder or the network's data directory
    // cannot be made (then *dataDirFailed is set): no hand-over then.
    static QString ipcServerName(bool* dataDirFailed = nullptr);

    // With startLocalServer the server listens for hand-overs; when that
    // fails a critical message box says so and the program goes on without,
    // unless the data directory is unusable (the node's start-up says so).
    // When another instance already serves the name (it holds the same data
    // directory, so this start will end on its lock) nothing is shown.
    // Installs itself as event filter on `parent` (file-open events).
    explicit PaymentServer(QObject* parent, bool startLocalServer = true);
    ~PaymentServer() override;

    // Not owned; needed before requests are processed (proxy, display unit).
    void setOptionsModel(OptionsModel* optionsModel);

    // The trusted root store: without an argument builds
    // it from -rootcertificates ("-system-" the system's roots, a PEM file's
    // certificates, which then also become the only roots the HTTPS fetches
    // trust, or "" for none); a given store is adopted (owned from then on).
    static void LoadRootCAs(X509_STORE* store = nullptr);
    // Null before the first LoadRootCAs. Owned here, freed at process exit.
    static X509_STORE* getCertStore();

    // Reads a payment-request file: regular files only, at most
    // MAX_PAYMENT_REQUEST_SIZE bytes (one more is read to tell a larger
    // file). False when it cannot be opened, is too large or does not parse.
    static bool readPaymentRequestFromFile(const QString& filename, PaymentRequestPlus& request);

    // The static checks of a request; each logs a warning naming itself when
    // it fails. verifyExpired is true when the request has expired.
    static bool verifyNetwork(const payments::PaymentDetails& requestDetails);
    static bool verifyExpired(const payments::PaymentDetails& requestDetails);
    static bool verifySize(qint64 requestSize);
    static bool verifyAmount(const CAmount& requestAmount);

    // Checks a parsed request and fills the fresh `recipient` from it (the
    // request, its escaped memo, the verified merchant, the outputs' sum and
    // addresses). On failure emits `message` with the reason (except without
    // an options model) and returns false; the recipient may be partly set.
    bool processPaymentRequest(const PaymentRequestPlus& request, SendCoinsRecipient& recipient);

    // Tests shorten the hand-over read deadline and the network time-out.
    void setTimeouts(int ipcReadMs, int networkMs);

Q_SIGNALS:
    // A recipient for the send page.
    void receivedPaymentRequest(SendCoinsRecipient);
    // The merchant's acknowledgement memo, HTML-escaped.
    void receivedPaymentACK(const QString& paymentACKMsg);
    // A report for the user (title, text, CClientUIInterface style).
    void message(const QString& title, const QString& message, unsigned int style);

public Q_SLOTS:
    // The main window is ready: items held since construction are
    // dispatched in arrival order, later ones at once.
    void uiReady();
    // After `wallet` committed `transaction` paying `recipient`: when its
    // request names an http(s) payment_url, posts the payment there with a
    // refund address (the wallet's address for "Refund from <merchant>",
    // made from the key pool and labelled so when there is none yet).
    void fetchPaymentACK(CWallet* wallet, SendCoinsRecipient recipient, QByteArray transaction);
    // A payment URI or a payment-request file name.
    void handleURIOrFile(const QString& s);

private Q_SLOTS:
    void handleURIConnection();
    void netRequestFinished(QNetworkReply* reply);
    void reportSslErrors(QNetworkReply* reply, const QList<QSslError>& errs);
    void handlePaymentACK(const QString& paymentACKMsg);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // What a transfer has received so far (bounded by the size limit).
    struct Transfer {
        QByteArray body;
        qint64 sizeSeen = 0; // the larger of the declared and received sizes
        bool tooLarge = false;
    };

    // Reads at most MAX_PAYMENT_REQUEST_SIZE + 1 bytes of a regular file;
    // `size` is the larger of the file's length and the bytes read. False
    // with the reason in `error` when it is no regular file or cannot be
    // opened.
    static bool ReadRequestFile(const QString& filename, QByteArray& data, qint64& size, QString& error);
    void initNetManager();
    void fetchRequest(const QUrl& url);
    // Shared by replies of both kinds and by file: URLs: false (after
    // telling the user) when `size` passes the limit.
    bool checkReplySize(const QUrl& url, qint64 size);
    // Parses and processes fetched request bytes.
    void handleRequestBody(const QByteArray& body);
    void reportCommunicationError(const QUrl& url, const QString& error);
    // Reads one hand-over item from `socket` when it has arrived; drops the
    // connection once the item is read or cannot be.
    void readIPCItem(QLocalSocket* socket);
    // Limits what a reply may deliver; aborts it past the size limit.
    void watchReply(QNetworkReply* reply);

    bool saveURIs = true; // hold items until uiReady
    QLocalServer* uriServer = nullptr;
    QNetworkAccessManager* netManager = nullptr;
    OptionsModel* optionsModel = nullptr;
    QHash<QNetworkReply*, Transfer> transfers;
    QHash<QLocalSocket*, QByteArray> ipcBuffers;
    int ipcReadTimeoutMs = IPC_READ_TIMEOUT_MS;
    int networkTimeoutMs = NETWORK_TIMEOUT_MS;
};

#endif // VESTRALON_QT_PAYMENTSERVER_H
