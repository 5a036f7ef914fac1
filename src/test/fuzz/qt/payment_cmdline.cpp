// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The payment server's scan of the command line, with arbitrary arguments:
// the first byte picks the network the program started on, the rest are
// the arguments, parted by NUL bytes; an argument that begins with "@"
// names a file of the harness's folder (payment requests for the main and
// the test network, an unreadable one, an empty one, a folder). What the
// scan keeps is read back as another instance receives it, through the
// hand-over to a local socket of the harness, and must be every argument
// that is no option and is a "vestralon:" URI in any case or an existing
// file, in order and unchanged. A start on the regression-test network
// stays there; otherwise the last item that belongs to the main or the
// test network selects it. The kept items are then dispatched and the list
// emptied (no network access: without an options model nothing is
// fetched).

#include <qt/paymentrequestplus.h>
#include <qt/paymentserver.h>
#include <qt/paymenturi.h>
#include <qt/sendcoinsrecipient.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <test/fuzz/leaks.h>
#include <test/fuzz/qt/paymentserver_setup.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/chainparamsbase.h>
#include <util/config.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <google/protobuf/stubs/logging.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// More items than this could overrun the listening socket's backlog before
// the harness accepts them.
const int MAX_ARGS = 24;

struct Setup {
    std::unique_ptr<TempDir> dir;
    QString files; // the folder "@" names, with a trailing slash
    // Never destroyed: Qt's own globals go first at exit.
    QCoreApplication* app = nullptr;
};

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    assert(f.open(QIODevice::WriteOnly));
    assert(f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size()));
}

std::string Request(const std::string& network)
{
    payments::PaymentDetails details;
    details.set_network(network);
    details.set_time(1700000000);
    payments::Output* output = details.add_outputs();
    output->set_amount(100000);
    output->set_script(std::string("\x51", 1));
    payments::PaymentRequest request;
    request.set_serialized_payment_details(details.SerializeAsString());
    return request.SerializeAsString();
}

Setup& Init()
{
    static Setup s;
    if (s.app) return s;
    StopLeakChecks();
    s.dir.reset(new TempDir());
    const QString root = QString::fromStdString(s.dir->Path());
    fuzz_paymentserver::QuietWithFoldersIn(root);
    QDir().mkpath(root + "/files/folder");
    s.files = root + "/files/";
    WriteFile(s.files + "main.req", Request("main"));
    WriteFile(s.files + "test.req", Request("test"));
    WriteFile(s.files + "regtest.req", Request("regtest"));
    WriteFile(s.files + "bad.req", "\x0a\x05junk!");
    WriteFile(s.files + "empty", "");
    static int argc = 1;
    static char name[] = "fuzz_payment_cmdline";
    static char* argv[] = {name, nullptr};
    s.app = new QCoreApplication(argc, argv);
    return s;
}

// The network a URI's address or a request file belongs to, or "".
std::string NetworkOf(const QString& item, bool isUri)
{
    if (isUri) {
        SendCoinsRecipient r;
        if (!GUIUtil::parseKorvaneURI(item, &r) || r.address.isEmpty()) return "";
        const CKorvaneAddress address(r.address.toStdString());
        if (address.IsValid(Params(CBaseChainParams::MAIN))) return CBaseChainParams::MAIN;
        if (address.IsValid(Params(CBaseChainParams::TESTNET))) return CBaseChainParams::TESTNET;
        return "";
    }
    PaymentRequestPlus request;
    if (!PaymentServer::readPaymentRequestFromFile(item, request)) return "";
    const std::string& n = request.getPaymentDetails().network();
    return n == CBaseChainParams::MAIN || n == CBaseChainParams::TESTNET ? n : "";
}

// Every item another instance receives from the hand-over, in order.
QStringList Receive(QLocalServer& server, bool& sent)
{
    sent = PaymentServer::ipcSendCommandLine();
    QStringList got;
    while (server.hasPendingConnections() || server.waitForNewConnection(0)) {
        std::unique_ptr<QLocalSocket> c(server.nextPendingConnection());
        if (!c) break;
        // The sender has written and hung up: everything is there to read,
        // in one step whatever the timing (the run stays the same).
        c->waitForDisconnected(1000);
        const QByteArray bytes = c->readAll();
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_0);
        QString item;
        in >> item;
        assert(in.status() == QDataStream::Ok && in.atEnd());
        got.append(item);
    }
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& s = Init();
    if (size == 0) return 0;
    static const char* const networks[] = {CBaseChainParams::MAIN, CBaseChainParams::TESTNET,
                                           CBaseChainParams::REGTEST};
    const std::string start = networks[data[0] % 3];
    SelectParams(start);
    ClearDatadirCache();

    std::vector<std::string> args = {"vestralon-qt"};
    std::string arg;
    for (size_t i = 1; i < size; i++) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += char(data[i]);
        }
    }
    if (size > 1) args.push_back(arg);
    if (args.size() > MAX_ARGS) args.resize(MAX_ARGS);
    for (std::string& a : args) {
        if (!a.empty() && a[0] == '@') a = s.files.toStdString() + a.substr(1);
    }

    // What the scan must keep, and the network it must end on.
    QStringList want;
    std::string network = start;
    for (size_t i = 1; i < args.size(); i++) {
        const QString item = QString::fromUtf8(args[i].c_str());
        if (item.startsWith("-")) continue;
        const bool isUri = item.startsWith("vestralon:", Qt::CaseInsensitive);
        if (!isUri && !QFile::exists(item)) continue;
        want.append(item);
        const std::string n = NetworkOf(item, isUri);
        if (start != CBaseChainParams::REGTEST && !n.empty()) network = n;
    }

    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    PaymentServer::ipcParseCommandLine(int(args.size()), argv.data());
    assert(Params().NetworkIDString() == network);

    // The socket name follows the network's data directory.
    QLocalServer server;
    const QString name = PaymentServer::ipcServerName();
    assert(!name.isEmpty());
    QLocalServer::removeServer(name);
    assert(server.listen(name));
    bool sent = false;
    const QStringList got = Receive(server, sent);
    assert(sent == !want.isEmpty());
    assert(got == want);

    // Dispatched, the list is emptied: the next hand-over has nothing.
    {
        PaymentServer dispatch(nullptr, false);
        dispatch.uiReady();
    }
    while (server.hasPendingConnections()) delete server.nextPendingConnection();
    assert(!PaymentServer::ipcSendCommandLine());
    server.close();
    return 0;
}
