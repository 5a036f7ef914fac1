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
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

static int g_port = 0;

// A port nothing listens on at the moment.
static int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    assert(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0);
    socklen_t len = sizeof(a);
    assert(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0);
    close(s);
    return ntohs(a.sin_port);
}

static void Setup()
{
    g_port = FreePort();
    const std::string port = "-rpcport=" + std::to_string(g_port);
    // User "u" with password "p"; user "fz" with password "pw" by -rpcauth.
    const char* argv[] = {"fuzz", "-rpcuser=u", "-rpcpassword=p",
                          "-rpcauth=fz:5a17$8f741d35a04aaa5ec19a78674fbd1e7ebfe0efd3440bcf9f9460f7af19bd53fb",
                          "-rpcbind=127.0.0.1", "-rpcthreads=2", "-rpcservertimeout=5", port.c_str()};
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
    assert(StartHTTPServer());
    StartRPC();
    SetRPCWarmupFinished();
    // The server's threads end before the process does.
    std::atexit([] {
        InterruptHTTPServer();
        StopREST();
        StopHTTPRPC();
        StopHTTPServer();
    });
}

// Sends the request, half-closes, and reads until the server closes (or
// nothing came for a while: the server's own timeout then ends it).
static std::string Exchange(const uint8_t* data, size_t size)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(g_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A loaded machine may refuse a connection now and then while the
    // server's queue of new connections is full: try again for a while.
    int s = -1;
    for (int attempt = 0; attempt < 200; attempt++) {
        s = socket(AF_INET, SOCK_STREAM, 0);
        assert(s >= 0);
        if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0) break;
        close(s);
        s = -1;
        usleep(50000);
    }
    assert(s >= 0); // the server stopped listening
    size_t sent = 0;
    while (sent < size) {
        const ssize_t n = send(s, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break; // the server may close early on a bad request
        sent += n;
    }
    shutdown(s, SHUT_WR);
    std::string reply;
    char buf[4096];
    for (;;) {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break;
        const ssize_t n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0) break;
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
