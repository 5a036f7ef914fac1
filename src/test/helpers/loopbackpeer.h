// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_LOOPBACKPEER_H
#define VESTRALON_TEST_HELPERS_LOOPBACKPEER_H

// The process-wide connection manager g_connman, started on a free
// 127.0.0.1 port with no outbound connections (-connect=0), and one
// inbound peer: a bare loopback socket that never sends anything. For
// commands that refuse to work without a peer (block templates). The
// constructor returns once the manager counts the peer; the destructor
// closes the socket, stops the manager and resets g_connman.

#include <compat/sockets.h>
#include <util/scheduler.h>

class LoopbackPeer
{
public:
    LoopbackPeer();
    ~LoopbackPeer();
    LoopbackPeer(const LoopbackPeer&) = delete;
    LoopbackPeer& operator=(const LoopbackPeer&) = delete;

private:
    CScheduler m_scheduler;
    SOCKET m_sock = INVALID_SOCKET;
};

#endif // VESTRALON_TEST_HELPERS_LOOPBACKPEER_H
