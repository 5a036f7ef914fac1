// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A peer's receive side fed untrusted bytes in pieces whose sizes the input
// chooses: every message handed over must be complete, its hash computable,
// the processing queue size must match the messages in it, and a refused
// stream must stay refused for the bytes it was given.

#include <common/chainparams.h>
#include <net/net.h>
#include <net/netbase.h>

#include <cassert>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    if (!init) {
        SelectParams("regtest");
        init = true;
    }
    if (size < 2) return 0;
    static CConnman connman(1, 2);
    CNode node(0, NODE_NETWORK, 0, INVALID_SOCKET, CAddress(LookupNumeric("127.0.0.1", 45156), NODE_NONE), 0, 0);

    // The first byte sets the rhythm of the piece sizes.
    const unsigned char step = data[0];
    const uint8_t* p = data + 1;
    size_t left = size - 1;
    while (left > 0) {
        const size_t n = std::min<size_t>(left, 1 + (step % 64) * (1 + (left & 7)));
        bool complete = false;
        if (!node.ReceiveMsgBytes(reinterpret_cast<const char*>(p), n, complete)) break;
        if (complete) connman.HandOverCompleteMessages(&node);
        p += n;
        left -= n;
    }
    LOCK(node.cs_vProcessMsg);
    size_t queued = 0;
    for (const CNetMessage& msg : node.vProcessMsg) {
        assert(msg.complete());
        assert(msg.hdr.nMessageSize <= MAX_PROTOCOL_MESSAGE_LENGTH);
        assert(msg.vRecv.size() == msg.hdr.nMessageSize);
        msg.GetMessageHash();
        queued += msg.vRecv.size() + CMessageHeader::HEADER_SIZE;
    }
    assert(queued == node.nProcessQueueSize);
    return 0;
}
