// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A listening connection manager with peer logic on 127.0.0.1: version
// handshakes completed per second by 100 clients at once, against 100 plain
// TCP connections to a plain listener; and one ping round trip through the
// node, against the same 32 bytes through a plain C echo server.

#include <common/chainparams.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <net/netmessagemaker.h>
#include <test/helpers/netframe.h>
#include <test/helpers/netutil.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/version.h>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// Runs a node inside the benchmark process and drives it over blocking loopback sockets, next to
// plain socket servers that do the same amount of traffic. BenchNode starts the node; WireMessage
// frames what a client sends and ReadUntil waits for a given reply, dropping messages that come
// before it. A client session has a fixed order: send version, await verack, send verack, await
// the node's ping. Servers are set up before the timed loops, so the figures hold only the
// connections or round trips.
static const int CLIENTS = 100;

// The framer is built on the first call and kept for later ones; it serves only to frame messages
// and is not started here.
static std::vector<unsigned char> WireMessage(const std::string& command, const std::vector<unsigned char>& payload)
{
    static CConnman framer(1, 2);
    return FrameMessage(framer, command, payload);
}

// 127.0.0.1:port as a socket address.
static struct sockaddr_in LoopbackAddress(int port)
{
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sin.sin_port = htons(port);
    return sin;
}

// Returns a connected blocking socket that the caller must close, or -1 when the connection is
// refused.
static int ConnectLoopback(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sin = LoopbackAddress(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) != 0) {
        close(s);
        return -1;
    }
    // Without TCP_NODELAY the kernel may hold back a small write until earlier data is
    // acknowledged, which would add a delay to round trips.
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return s;
}

// recv may deliver fewer bytes than asked for, so the loop continues behind what has arrived. An
// end of stream (0) or an error (-1) gives false, even after a partial read.
static bool ReadExactly(int s, unsigned char* buf, size_t n)
{
    size_t got = 0;
    while (got < n) {
        const ssize_t r = recv(s, buf + got, n - got, 0);
        if (r <= 0) return false;
        got += r;
    }
    return true;
}

// Reads messages until one with `command`; false when the connection ends.
static bool ReadUntil(int s, const std::string& command, std::vector<unsigned char>* payload = nullptr)
{
    // The command lies at bytes 4 to 15 and the payload length at 16 to 19; the last four bytes
    // are not examined.
    unsigned char hdr[24];
    for (;;) {
        if (!ReadExactly(s, hdr, sizeof(hdr))) return false;
        // The length is little-endian: bytes 20 01 00 00 (hex) give 32 + 256 = 288. The cast keeps
        // the top byte from being shifted into the sign bit of an int.
        const uint32_t size = hdr[16] | (hdr[17] << 8) | (hdr[18] << 16) | (uint32_t(hdr[19]) << 24);
        std::vector<unsigned char> body(size);
        // The body is read even for an unwanted message, since the next header starts right behind
        // it.
        if (size && !ReadExactly(s, body.data(), size)) return false;
        // Shorter commands are padded with zeros, where strncmp stops; the limit of 12 covers a
        // command that fills the field.
        if (std::strncmp(reinterpret_cast<char*>(hdr + 4), command.c_str(), 12) == 0) {
            if (payload) payload->swap(body);
            return true;
        }
    }
}

// A plain blocking listener on 127.0.0.1:port.
static int PlainListener(int port)
{
    const int l = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in sin = LoopbackAddress(port);
    int one = 1;
    setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    bind(l, reinterpret_cast<sockaddr*>(&sin), sizeof(sin));
    listen(l, SOMAXCONN);
    return l;
}

// The node: connection manager and peer logic, listening and running.
// The address and ban files go to a temporary data directory, and no
// outbound connection is made.
struct BenchNode {
    // Members are destroyed in reverse order, so the directory outlasts the connection manager;
    // logic holds a pointer to connman and must stay declared after it.
    TempDir datadir;
    CScheduler scheduler;
    CConnman connman{11, 22};
    PeerLogicValidation logic{&connman};
    int port = 0;

    BenchNode()
    {
        fPrintToDebugLog = false;
        const std::string datadirArg = "-datadir=" + datadir.Path();
        const char* argv[] = {"bench", "-connect=0", datadirArg.c_str()};
        ParseParameters(3, argv);
        // Dropping the cached path after the arguments are parsed makes this node use its own
        // directory, not that of an earlier BenchNode.
        ClearDatadirCache();
        SelectParams("regtest");
        RegisterNodeSignals(GetNodeSignals());
        port = FreeLoopbackPort();
        std::string err;
        connman.BindListenPort(LookupNumeric("127.0.0.1", port), err, false);
        CConnman::Options options;
        options.nLocalServices = NODE_NETWORK;
        options.nMaxConnections = 1000;
        options.nMaxOutbound = 8;
        options.nMaxFeeler = 1;
        options.nSendBufferMaxSize = 1000 * DEFAULT_MAXSENDBUFFER;
        options.nReceiveFloodSize = 1000 * DEFAULT_MAXRECEIVEBUFFER;
        std::string strError;
        connman.Start(scheduler, strError, options);
    }
    // The body runs before any member is destroyed, so networking stops while logic, scheduler and
    // directory still exist.
    ~BenchNode()
    {
        connman.Interrupt();
        connman.Stop();
        UnregisterNodeSignals(GetNodeSignals());
    }
};

static std::vector<unsigned char> VersionMessage()
{
    const CAddress none(CService(), NODE_NONE);
    return WireMessage("version", CNetMsgMaker(INIT_PROTO_VERSION)
                                      .Make("version", PROTOCOL_VERSION, uint64_t(NODE_NETWORK), int64_t(1700000000),
                                            none, none, uint64_t(5), std::string("/bench/"), int32_t(0), true)
                                      .data);
}

static void BM_Handshakes100Clients(benchmark::State& state)
{
    BenchNode node;
    const std::vector<unsigned char> version = VersionMessage();
    const std::vector<unsigned char> verack = WireMessage("verack", {});
    for (auto _ : state) {
        std::vector<int> clients;
        for (int i = 0; i < CLIENTS; ++i) {
            const int s = ConnectLoopback(node.port);
            // All versions go out before any reply is read, so the handshakes overlap; replies
            // wait in the socket buffers meanwhile.
            if (s < 0 || send(s, version.data(), version.size(), MSG_NOSIGNAL) != ssize_t(version.size())) {
                state.SkipWithError("connect failed");
                return;
            }
            clients.push_back(s);
        }
        for (int s : clients) {
            if (!ReadUntil(s, "verack")) {
                state.SkipWithError("no verack");
                return;
            }
            send(s, verack.data(), verack.size(), MSG_NOSIGNAL);
        }
        // The node's ping follows its post-handshake messages: the
        // handshake is complete on its side too.
        for (int s : clients) {
            if (!ReadUntil(s, "ping")) {
                state.SkipWithError("no ping");
                return;
            }
            close(s);
        }
    }
    state.SetItemsProcessed(state.iterations() * CLIENTS);
}
// The client thread mostly sleeps in recv while node threads work, so wall time is measured
// instead of its CPU time.
BENCHMARK(BM_Handshakes100Clients)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reference: 100 plain connections accepted and closed by a plain listener.
static void BM_Handshakes100Clients_PlainConnect(benchmark::State& state)
{
    const int port = FreeLoopbackPort();
    const int l = PlainListener(port);
    std::thread acceptor([l] {
        for (;;) {
            const int s = accept(l, nullptr, nullptr);
            if (s < 0) return;
            // connect can succeed while the connection is still queued in the kernel; this byte
            // shows the client that it was really accepted.
            unsigned char b = 1;
            send(s, &b, 1, MSG_NOSIGNAL);
            close(s);
        }
    });
    for (auto _ : state) {
        std::vector<int> clients;
        for (int i = 0; i < CLIENTS; ++i) clients.push_back(ConnectLoopback(port));
        for (int s : clients) {
            unsigned char b;
            ReadExactly(s, &b, 1);
            close(s);
        }
    }
    // shutdown makes the blocked accept fail, which ends the thread; the join would otherwise wait
    // forever.
    shutdown(l, SHUT_RDWR);
    close(l);
    acceptor.join();
    state.SetItemsProcessed(state.iterations() * CLIENTS);
}
BENCHMARK(BM_Handshakes100Clients_PlainConnect)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_PingRoundTrip(benchmark::State& state)
{
    BenchNode node;
    const int s = ConnectLoopback(node.port);
    const std::vector<unsigned char> version = VersionMessage();
    const std::vector<unsigned char> verack = WireMessage("verack", {});
    send(s, version.data(), version.size(), MSG_NOSIGNAL);
    ReadUntil(s, "verack");
    send(s, verack.data(), verack.size(), MSG_NOSIGNAL);
    // Taking in the node's own first ping here finishes the handshake outside the timed loop.
    ReadUntil(s, "ping");
    uint64_t nonce = 0;
    for (auto _ : state) {
        ++nonce;
        // The 24-byte header and 8-byte nonce make the 32 bytes that the echo reference sends.
        // Building the frame is part of the measured time.
        const std::vector<unsigned char> ping = WireMessage("ping", CNetMsgMaker(PROTOCOL_VERSION).Make("ping", nonce).data);
        send(s, ping.data(), ping.size(), MSG_NOSIGNAL);
        std::vector<unsigned char> pong;
        if (!ReadUntil(s, "pong", &pong)) {
            state.SkipWithError("no pong");
            break;
        }
        benchmark::DoNotOptimize(pong);
    }
    close(s);
}
BENCHMARK(BM_PingRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Reference: the same 32 bytes through a blocking C echo server thread.
static void BM_PingRoundTrip_PlainEcho(benchmark::State& state)
{
    const int port = FreeLoopbackPort();
    const int l = PlainListener(port);
    std::thread echo([l] {
        const int s = accept(l, nullptr, nullptr);
        int one = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        unsigned char buf[32];
        while (ReadExactly(s, buf, sizeof(buf))) send(s, buf, sizeof(buf), MSG_NOSIGNAL);
        close(s);
    });
    const int s = ConnectLoopback(port);
    unsigned char buf[32] = {};
    for (auto _ : state) {
        send(s, buf, sizeof(buf), MSG_NOSIGNAL);
        ReadExactly(s, buf, sizeof(buf));
    }
    // Closing the client first ends the echo loop's read, so the join can return.
    close(s);
    echo.join();
    close(l);
}
BENCHMARK(BM_PingRoundTrip_PlainEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();
