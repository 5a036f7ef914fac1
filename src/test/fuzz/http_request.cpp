// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Raw HTTP requests from a client to the node's HTTP server on loopback,
// which carries JSON-RPC ("/", with Basic authentication against -rpcuser
// and -rpcpassword or an -rpcauth entry) and REST ("/rest/...", over the
// fixed chain of fuzzchain.h, which the seeds name). The input is sent
// as it is, the connection half-closed, and the reply read to its end:
// the request line and headers go through libevent's reader, the URI
// through the handler dispatch, the Authorization header through the
// credentials check, the body through the JSON-RPC reader (single requests
// and batches) or the REST path readers (hashes, counts, formats). Every
// reply is a complete HTTP response with a known status.

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <consensus/validationstate.h>
#include <http/httprpc.h>
#include <http/httpserver.h>
#include <http/rest.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/fuzz/fuzzchain.h>
#include <test/helpers/chainbuilder.h>
#include <util/args.h>
#include <util/shutdown.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static int g_port = 0;
static int g_clientPort = 0;
static int g_diag = -1; // a socket to ask the kernel about connections

// The port of the server's IPv4 listening socket: the server binds port 0
// (no other process can take a port picked beforehand, and no number that
// changes from run to run goes through the option parser), and the harness
// finds the socket among its own descriptors.
static int ListeningPort()
{
    for (int fd = 3; fd < 1024; fd++) {
        int listening = 0;
        socklen_t optlen = sizeof(listening);
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &optlen) != 0 || !listening) continue;
        sockaddr_in a{};
        socklen_t len = sizeof(a);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) continue;
        if (a.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) return ntohs(a.sin_port);
    }
    return 0;
}

static void Setup()
{
    // User "u" with password "p"; user "fz" with password "pw" by -rpcauth.
    const char* argv[] = {"fuzz", "-rpcuser=u", "-rpcpassword=p",
                          "-rpcauth=fz:5a17$8f741d35a04aaa5ec19a78674fbd1e7ebfe0efd3440bcf9f9460f7af19bd53fb",
                          "-rpcservertimeout=5", "-rpcport=0"};
    ParseParameters(sizeof(argv) / sizeof(argv[0]), argv);

    StartFuzzNode();

    static CRPCTable all;
    RegisterBlockchainRPCCommands(all);
    RegisterMiscRPCCommands(all);
    for (const char* name : {"getblockchaininfo", "getbestblockhash", "getblockcount", "getblock", "getblockhash",
                             "getblockheader", "getmempoolinfo", "getrawmempool", "gettxout", "echo", "echojson"}) {
        assert(all[name]);
        tableRPC.appendCommand(name, all[name]);
    }
    assert(InitHTTPServer());
    assert(StartHTTPRPC());
    assert(StartREST());
    g_port = ListeningPort();
    assert(g_port != 0);
    g_diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    assert(g_diag >= 0);
    // No server threads: the harness runs the event loop and the handlers
    // itself (RunHTTPServerRound), so that an input takes the same paths on
    // every run, whatever the scheduler does.
    StartRPC();
    SetRPCWarmupFinished();
    std::atexit([] {
        InterruptHTTPServer();
        StopREST();
        StopHTTPRPC();
        StopHTTPServer();
    });
}

// The state (TCP_*) of the server's end of the connection from the client's
// port, as the kernel reports it (sock_diag); -1 while it has none.
__attribute__((no_sanitize("coverage"))) static int ServerEndState()
{
    struct {
        nlmsghdr nlh;
        inet_diag_req_v2 req;
    } msg{};
    msg.nlh.nlmsg_len = sizeof(msg);
    msg.nlh.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    msg.nlh.nlmsg_flags = NLM_F_REQUEST;
    msg.req.sdiag_family = AF_INET;
    msg.req.sdiag_protocol = IPPROTO_TCP;
    msg.req.idiag_states = ~0u;
    msg.req.id.idiag_sport = htons(g_port);
    msg.req.id.idiag_dport = htons(g_clientPort);
    msg.req.id.idiag_src[0] = htonl(INADDR_LOOPBACK);
    msg.req.id.idiag_dst[0] = htonl(INADDR_LOOPBACK);
    msg.req.id.idiag_cookie[0] = msg.req.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (send(g_diag, &msg, sizeof(msg), 0) != static_cast<ssize_t>(sizeof(msg))) return -1;
    alignas(nlmsghdr) char buf[1024];
    const ssize_t n = recv(g_diag, buf, sizeof(buf), 0);
    const nlmsghdr* h = reinterpret_cast<const nlmsghdr*>(buf);
    if (n < 0 || !NLMSG_OK(h, static_cast<size_t>(n)) || h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return -1;
    return static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_state;
}

// Waits until the server's end of the connection holds the whole request
// and its end (closed: until the server's end has arrived here). Loopback
// delivers in the kernel's own time, so how long this takes varies: the
// loop has no coverage of its own, or the number of its turns would become
// part of an input's coverage.
__attribute__((no_sanitize("coverage"))) static void WaitForConnection(int s, bool closed)
{
    for (int i = 0; i < 1000000; i++) {
        if (closed) {
            tcp_info info{};
            socklen_t len = sizeof(info);
            if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return;
            if (info.tcpi_state == TCP_TIME_WAIT || info.tcpi_state == TCP_CLOSE || info.tcpi_state == TCP_CLOSING ||
                info.tcpi_state == TCP_CLOSE_WAIT) {
                return;
            }
        } else {
            const int state = ServerEndState();
            // Data and end arrive in order: the end seen, all is there.
            if (state == TCP_CLOSE_WAIT || state == TCP_CLOSE) return;
        }
        if (i >= 1000) usleep(10);
    }
    assert(!"the loopback connection never got there");
}

// Every connection comes from the same port, which the system picks at the
// first (and again should another process have taken it meanwhile): the
// port shows in what the server does, and ephemeral ports, a new one per
// connection, made runs differ.
static void BindClientPort(int s)
{
    const int one = 1;
    assert(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    from.sin_port = htons(g_clientPort);
    if (g_clientPort != 0 && bind(s, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0) return;
    from.sin_port = 0;
    assert(bind(s, reinterpret_cast<sockaddr*>(&from), sizeof(from)) == 0);
    socklen_t len = sizeof(from);
    assert(getsockname(s, reinterpret_cast<sockaddr*>(&from), &len) == 0);
    g_clientPort = ntohs(from.sin_port);
}

// Sends the request and half-closes; once every byte (and the end) is at
// the server, runs the server on this thread until it is idle again
// (accepted, answered, closed), then reads the reply. The server thus
// always finds the whole request waiting, and the client the whole reply.
static std::string Exchange(const uint8_t* data, size_t size)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(g_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connection waits in the listener's queue until the server's next
    // round accepts it.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    assert(s >= 0);
    BindClientPort(s);
    assert(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0);
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(s, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            // libFuzzer's timer signal
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // More than the socket buffers hold (never for inputs of the
            // fuzzer's length limit): the server reads some first.
            RunHTTPServerRound(false);
        } else {
            break;
        }
    }
    shutdown(s, SHUT_WR);
    WaitForConnection(s, false);
    while (RunHTTPServerRound(true)) {
    }
    // The server has closed: its reply and its end are on their way here.
    WaitForConnection(s, true);
    std::string reply;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(s, buf, sizeof(buf), MSG_DONTWAIT);
        if (n <= 0) break; // the end (or a reset)
        reply.append(buf, n);
    }
    close(s);
    return reply;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = (Setup(), true);
    (void)init;
    const std::string reply = Exchange(data, size);
    // Whatever came back is a response with a status line.
    if (!reply.empty()) {
        // libevent answers with the request's version ("HTTP/1.11" too).
        assert(reply.compare(0, 5, "HTTP/") == 0);
        const size_t space = reply.find(' ');
        assert(space != std::string::npos && space + 4 <= reply.size());
        const int status = std::atoi(reply.substr(space + 1, 3).c_str());
        assert(status >= 100 && status < 600);
    }
    // "stop" only raises the shutdown request.
    fRequestShutdown = false;
    return 0;
}
