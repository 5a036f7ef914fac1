// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_NETFRAME_H
#define VESTRALON_TEST_HELPERS_NETFRAME_H

// Header only, so that the tests, the benchmarks and the fuzz harnesses can
// all use it.

#include <net/net.h>

#include <string>
#include <utility>
#include <vector>

// One message as it travels (24-byte header and payload), framed by the
// node's own send path: `connman` queues it on a peer without a socket.
// One thread at a time.
inline std::vector<unsigned char> FrameMessage(CConnman& connman, const std::string& command,
                                               std::vector<unsigned char> payload)
{
    // One peer serves every call: making a peer costs far more than
    // framing a message.
    static CNode sink(0, NODE_NONE, 0, INVALID_SOCKET, CAddress(), 0, 0);
    CSerializedNetMsg msg;
    msg.command = command;
    msg.data = std::move(payload);
    std::vector<unsigned char> out;
    LOCK(sink.cs_vSend);
    connman.PushMessage(&sink, std::move(msg));
    for (const auto& part : sink.vSendMsg) out.insert(out.end(), part.begin(), part.end());
    sink.vSendMsg.clear();
    sink.nSendSize = 0;
    return out;
}

#endif // VESTRALON_TEST_HELPERS_NETFRAME_H
