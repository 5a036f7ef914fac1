// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The GUI's readers of outside payment data: payment URIs (from the
// command line, a clicked link or another instance), payment requests (a
// file or a merchant's reply) and the stored form of a saved receive
// request. The first byte picks the reader. A URI that reads writes a URI
// that reads back to the same recipient; a request that parses serializes
// and parses again to the same bytes, and its outputs and merchant check
// run without a trusted root; a stored recipient writes and reads again.

#include <qt/paymentrequestplus.h>
#include <qt/paymenturi.h>
#include <qt/sendcoinsrecipient.h>

#include <common/chainparams.h>
#include <test/fuzz/leaks.h>
#include <util/clientversion.h>
#include <util/streams.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <openssl/x509_vfy.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>

static void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

static bool PlainAddress(const QString& address)
{
    for (const QChar c : address)
        if (!(c.isDigit() || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    return !address.isEmpty();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = (SelectParams("regtest"), IgnoreGenesisScripts(), qInstallMessageHandler(Quiet), true);
    (void)init;
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 3;
    data++;
    size--;

    if (kind == 0) {
        const QString uri = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
        SendCoinsRecipient r;
        if (!GUIUtil::parseKorvaneURI(uri, &r)) return 0;
        if (!PlainAddress(r.address) || r.amount < 0) return 0;
        SendCoinsRecipient back;
        const QString written = GUIUtil::formatKorvaneURI(r);
        assert(GUIUtil::parseKorvaneURI(written, &back));
        assert(back.address == r.address && back.amount == r.amount && back.label == r.label &&
               back.message == r.message);
    } else if (kind == 1) {
        PaymentRequestPlus request;
        if (!request.parse(QByteArray(reinterpret_cast<const char*>(data), int(size)))) return 0;
        assert(request.IsInitialized());
        (void)request.getPayTo();
        X509_STORE* store = X509_STORE_new();
        QString merchant;
        assert(!request.getMerchant(store, merchant));
        assert(merchant.isEmpty());
        X509_STORE_free(store);
        std::string bytes, again;
        assert(request.SerializeToString(&bytes));
        PaymentRequestPlus copy;
        assert(copy.parse(QByteArray(bytes.data(), int(bytes.size()))));
        assert(copy.SerializeToString(&again));
        assert(again == bytes);
    } else {
        CDataStream ss(data, data + size, SERTYPE_DISK, CLIENT_VERSION);
        SendCoinsRecipient r;
        try {
            ss >> r;
        } catch (const std::ios_base::failure&) {
            return 0;
        }
        // Written again, it reads back with the same numbers. Texts are
        // not compared: invalid UTF-8 turns into replacement characters, and
        // Qt's reading of those is not the same on every pass.
        CDataStream out(SERTYPE_DISK, CLIENT_VERSION);
        out << r;
        SendCoinsRecipient back;
        out >> back;
        assert(out.empty());
        assert(back.nVersion == r.nVersion && back.amount == r.amount);
    }
    return 0;
}
