// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The payment server's reader of hand-overs: arbitrary bytes sent on a
// local socket as another instance would send them, to a server that
// listens and has its window ready (items are handled at once; without an
// options model nothing is fetched). The first byte sets how the bytes are
// cut into writes (0: one write; n: writes of n bytes), the rest is what
// the connection carries before the client hangs up. Read plainly, the
// bytes hold one item when they begin with a 32-bit big-endian length,
// even and at most the item limit, followed by that many bytes of UTF-16BE
// text; anything after it is never read. Nothing but that item may come
// out: a payment URI of the regression-test network becomes exactly that
// recipient, a URI that does not read is reported as such, and no other
// text (no URI, no existing file) gives any signal. Every connection is
// closed by the server once its item is read or dropped.

#include <qt/guiutil.h>
#include <qt/paymentserver.h>
#include <qt/paymenturi.h>
#include <qt/sendcoinsrecipient.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <test/fuzz/leaks.h>
#include <test/fuzz/qt/paymentserver_setup.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/ui_interface.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLocalSocket>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <google/protobuf/stubs/logging.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Outcome {
    std::vector<SendCoinsRecipient> recipients;
    std::vector<QString> messages;
};

struct Setup {
    std::unique_ptr<TempDir> dir;
    // Never destroyed: Qt's own globals go first at exit.
    QCoreApplication* app = nullptr;
    PaymentServer* server = nullptr;
    QString name;
    Outcome out;
};

Setup& Init()
{
    static Setup s;
    if (s.app) return s;
    s.dir.reset(new TempDir());
    s.app = fuzz_paymentserver::StartServerHarness(QString::fromStdString(s.dir->Path()), "fuzz_payment_ipc");
    s.name = PaymentServer::ipcServerName();
    assert(!s.name.isEmpty());
    s.server = new PaymentServer(nullptr, true);
    QObject::connect(s.server, &PaymentServer::receivedPaymentRequest,
                     [](SendCoinsRecipient r) { Init().out.recipients.push_back(r); });
    QObject::connect(s.server, &PaymentServer::message,
                     [](const QString&, const QString& text, unsigned int) { Init().out.messages.push_back(text); });
    s.server->uiReady();
    return s;
}

void Pump()
{
    for (int i = 0; i < 4; i++) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The item the bytes hold, read plainly; false for none.
bool PlainItem(const uint8_t* data, size_t size, QString& item)
{
    if (size < 4) return false;
    const uint32_t length = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    if (length == 0xFFFFFFFF || length > PaymentServer::IPC_MAX_ITEM_BYTES || length % 2) return false;
    if (size - 4 < length) return false;
    item.clear();
    for (size_t i = 0; i < length; i += 2) item.append(QChar(ushort(data[4 + i] << 8 | data[5 + i])));
    return true;
}

bool Same(const SendCoinsRecipient& a, const SendCoinsRecipient& b)
{
    return a.address == b.address && a.amount == b.amount && a.label == b.label && a.message == b.message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = Init();
    if (size == 0) return 0;
    // At most 16 writes.
    const size_t step = data[0] == 0 ? size : std::max<size_t>(data[0], size / 16 + 1);
    data++;
    size--;
    s.out = Outcome();

    QString item;
    const bool hasItem = PlainItem(data, size, item);
    // Whether the bytes settle the connection: an item, or a length that
    // drops it.
    const bool settled = size >= 4 && (hasItem || [&] {
        const uint32_t length = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        return length == 0xFFFFFFFF || length > PaymentServer::IPC_MAX_ITEM_BYTES || length % 2;
    }());

    QLocalSocket client;
    client.connectToServer(s.name);
    assert(client.waitForConnected(1000));
    Pump();
    for (size_t pos = 0; pos < size && client.state() == QLocalSocket::ConnectedState; pos += step) {
        const qint64 n = qint64(std::min(step, size - pos));
        if (client.write(reinterpret_cast<const char*>(data + pos), n) != n) break;
        client.waitForBytesWritten(1000);
        Pump();
    }
    Pump();
    // The server closes the connection once the bytes settle it, and only
    // then; otherwise the client hangs up.
    assert((client.state() == QLocalSocket::UnconnectedState) == settled);
    client.abort();
    Pump();

    if (!hasItem) {
        assert(s.out.recipients.empty() && s.out.messages.empty());
        return 0;
    }
    const bool isUri = item.startsWith("vestralon:", Qt::CaseInsensitive);
    if (!isUri) {
        // Only an existing file can give a signal (its read failing).
        if (!QFile::exists(item)) assert(s.out.recipients.empty() && s.out.messages.empty());
        return 0;
    }
    assert(s.out.recipients.size() + s.out.messages.size() <= 1);
    if (QUrlQuery(QUrl(item, QUrl::TolerantMode)).hasQueryItem("r")) {
        // A fetch: nothing is fetched here; an invalid URL is reported.
        assert(s.out.recipients.empty());
        return 0;
    }
    assert(s.out.recipients.size() + s.out.messages.size() == 1);
    SendCoinsRecipient want;
    const bool parses = GUIUtil::parseKorvaneURI(item, &want);
    if (!s.out.recipients.empty()) {
        assert(parses && CKorvaneAddress(want.address.toStdString()).IsValid());
        assert(Same(s.out.recipients[0], want));
    } else if (!parses) {
        assert(s.out.messages[0].startsWith("URI cannot be parsed!"));
    } else {
        assert(!CKorvaneAddress(want.address.toStdString()).IsValid());
        assert(s.out.messages[0] == "Invalid payment address " + GUIUtil::HtmlEscape(want.address));
    }
    return 0;
}
