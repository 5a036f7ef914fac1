// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/loopbackpeer.h>

#include <net/net.h>
#include <net/netbase.h>
#include <test/helpers/connmanfixture.h>
#include <util/args.h>
#include <util/random.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

// Gives code that reads g_connman a manager with one real inbound connection. Bind, start and
// connect run in that order, and a failure in one of them throws. The destructor closes the client
// end before it stops and frees the manager.
LoopbackPeer::LoopbackPeer()
{
    mapMultiArgsStore["-connect"] = {"0"};
    g_connman.reset(new CConnman(GetRand(std::numeric_limits<uint64_t>::max()),
                                 GetRand(std::numeric_limits<uint64_t>::max())));
    CService listen;
    std::string error;
    bool fBound = false;
    // A port that does not bind is given up for another random one from 20000 to 59999, in at most
    // 20 attempts.
    for (int attempt = 0; attempt < 20 && !fBound; attempt++) {
        listen = LookupNumeric("127.0.0.1", 20000 + int(GetRand(40000)));
        fBound = g_connman->BindListenPort(listen, error, false);
    }
    if (!fBound) throw std::runtime_error("LoopbackPeer: no free port: " + error);
    if (!g_connman->Start(m_scheduler, error, TestConnmanOptions())) throw std::runtime_error("LoopbackPeer: " + error);

    SocketAddress addr;
    listen.GetSockAddr(addr.get(), &addr.length);
    m_sock = CreateStreamSocket(addr);
    if (m_sock == INVALID_SOCKET || SocketConnect(m_sock, addr) != 0)
        throw std::runtime_error("LoopbackPeer: cannot connect");
    // The kernel can complete the connect before the manager accepts it, so the count is polled,
    // for at most 1000 sleeps of 5 ms (about 5 seconds).
    for (int i = 0; i < 1000 && g_connman->GetNodeCount(CConnman::CONNECTIONS_ALL) == 0; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

LoopbackPeer::~LoopbackPeer()
{
    if (m_sock != INVALID_SOCKET) SocketClose(m_sock);
    g_connman->Interrupt();
    g_connman->Stop();
    // Freed while m_scheduler, which Start was given, still exists.
    g_connman.reset();
    mapMultiArgsStore.erase("-connect");
}
