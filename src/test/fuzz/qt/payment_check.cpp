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

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Setup {
    std::unique_ptr<TempDir> dir;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = Init();
    PaymentRequestPlus request;
    if (!request.parse(QByteArray(reinterpret_cast<const char*>(data), int(size)))) return 0;
    s.messages.clear();
    SendCoinsRecipient recipient;
    const bool ok = s.server->processPaymentRequest(request, recipient);

    if (!ok) {
        assert(s.messages.size() == 1);
        assert(IsRefusal(s.messages[0]));
        return 0;
    }
    assert(s.messages.empty());
    const payments::PaymentDetails& details = request.getPaymentDetails();
    assert(details.network() == Params().NetworkIDString());
    assert(!details.has_expires() || int64_t(details.expires()) >= GetTime());
    // No trusted root is loaded: every request is unauthenticated, so
    // every output pays a standard destination and shows its address.
    assert(recipient.authenticatedMerchant.isEmpty());
    CAmount sum = 0;
    int nAddresses = 0;
    for (const QPair<CScript, CAmount>& out : request.getPayTo()) {
        CTxDestination dest;
        assert(ExtractDestination(out.first, dest));
        ++nAddresses;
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
    return 0;
}
