// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_FUZZ_LOOPBACK_H
#define VESTRALON_TEST_FUZZ_LOOPBACK_H

// A listening socket on 127.0.0.1 at a port the system picks, for harnesses
// that play the far side of a connection the node makes (a proxy, a Tor
// control port). The fuzz build does not link the tests' helpers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cassert>
#include <cstdint>
#include <cstring>

// Returns the listening descriptor; `port` receives its port.
inline int ListenOnLoopback(uint16_t& port)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    assert(listener >= 0);
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sin);
    assert(bind(listener, reinterpret_cast<sockaddr*>(&sin), sizeof(sin)) == 0);
    assert(listen(listener, 4) == 0);
    assert(getsockname(listener, reinterpret_cast<sockaddr*>(&sin), &len) == 0);
    port = ntohs(sin.sin_port);
    return listener;
}

#endif // VESTRALON_TEST_FUZZ_LOOPBACK_H
