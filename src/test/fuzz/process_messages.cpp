// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The message dispatcher fed arbitrary message streams on a peer without a
// socket. The input is a list of messages: a command byte (an index into
// the protocol's commands, or a garbled name), a flag byte (bad checksum,
// wrong start bytes, repeated payload), a two-byte payload length and the
// payload. A repeated payload reaches the protocol's sizes (inventories of
// more than 50,000 entries, more than 2,000 headers, blocks of megabytes)
// from a short input: a three-byte count n, a two-byte head length k, the
// head, then a unit; the message carries the head, n as a CompactSize and
// n copies of the unit, cut at a little beyond the largest message. Every
// message is framed, received and processed; the peer's queue accounting
// and score must stay sound and nothing may escape ProcessMessages. The
// node has a regression-test chain of a few blocks, as a running node
// always has a tip, so that inventory, data requests, locators and
// transactions reach validation: the fixed chain of fuzzchain.h, which the
// seeds (a handshake, then each message type) refer to. SendMessages runs
// after every message, as the message handler thread does.

#include <common/chainparams.h>
#include <common/protocol.h>
#include <net/net.h>
#include <net/net_processing.h>
#include <net/netbase.h>
#include <test/fuzz/fuzzchain.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/netframe.h>
#include <util/streams.h>
#include <util/time.h>

#include <algorithm>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Framed by the node's own send path, then spoilt as the flags ask.
static std::vector<unsigned char> Frame(CConnman& connman, const std::string& command, const uint8_t* payload,
                                        size_t size, uint8_t flags)
{
    std::vector<unsigned char> out = FrameMessage(connman, command, std::vector<unsigned char>(payload, payload + size));
    if (flags & 1) out[0] ^= 0xff;
    if (flags & 2) out[20] ^= 1;
    return out;
}

// The payload of a repeated message (see above).
static std::vector<unsigned char> Expand(const uint8_t* p, size_t size)
{
    std::vector<unsigned char> out;
    if (size < 5) return out;
    const size_t n = p[0] | (p[1] << 8) | (size_t(p[2]) << 16);
    const size_t k = std::min<size_t>(p[3] | (p[4] << 8), size - 5);
    const uint8_t* unit = p + 5 + k;
    const size_t unitSize = size - 5 - k;
    // Past the limit by a little, so that the refusal of a longer message
    // is reached too.
    const size_t cap = MAX_PROTOCOL_MESSAGE_LENGTH + 1000;
    out.assign(p + 5, p + 5 + k);
    uint64_t count = n;
    CVectorWriter(SERTYPE_NETWORK, PROTOCOL_VERSION, out, out.size()) << COMPACTSIZE(count);
    for (size_t i = 0; i < n && unitSize > 0 && out.size() < cap; i++) {
        out.insert(out.end(), unit, unit + std::min(unitSize, cap - out.size()));
    }
    return out;
}

// Nothing is sent without a socket: the queue is emptied instead.
static void DropSent(CNode* node)
{
    LOCK(node->cs_vSend);
    node->vSendMsg.clear();
    node->nSendSize = 0;
    node->fPauseSend = false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool init = false;
    static CConnman* connman = nullptr;
    if (!init) {
        StartFuzzNode();
        // The fine clocks stand still too: pings, announcement trickles,
        // request schedules and download time-outs would otherwise depend
        // on how long the run has taken so far.
        SetMockTimeMicros(GetTime() * 1000000);
        connman = new CConnman(1, 2);
        static PeerLogicValidation logic(connman);
        init = true;
    }
    {
        // When items were last asked for, of any peer: an input must not
        // find the requests of the inputs before it.
        LOCK(cs_main);
        while (!mapAlreadyAskedFor.empty()) {
            const uint256 hash = mapAlreadyAskedFor.begin()->first;
            mapAlreadyAskedFor.erase(hash);
        }
    }
    std::vector<std::string> commands = getAllNetMessageTypes();
    commands.push_back("alert");
    commands.push_back("vers\x01on");

    const ServiceFlags local = (size > 0 && (data[0] & 1)) ? (NODE_NETWORK | NODE_BLOOM | NODE_WITNESS) : NODE_NETWORK;
    CNode* node = new CNode(0, local, 0, INVALID_SOCKET, CAddress(LookupNumeric("8.8.8.8", 45156), NODE_NONE), 0, 7,
                            "", size > 1 && (data[1] & 1));
    InitializeNode(node, *connman);
    node->SetRecvVersion(INIT_PROTO_VERSION);

    std::atomic<bool> interrupt(false);
    size_t pos = 2;
    while (pos + 4 <= size && !node->fDisconnect) {
        const std::string& command = commands[data[pos] % commands.size()];
        const uint8_t flags = data[pos + 1];
        size_t len = data[pos + 2] | (data[pos + 3] << 8);
        pos += 4;
        len = std::min(len, size - pos);
        const std::vector<unsigned char> bytes =
            (flags & 4) ? [&] {
                const std::vector<unsigned char> payload = Expand(data + pos, len);
                return Frame(*connman, command, payload.data(), payload.size(), flags);
            }()
                        : Frame(*connman, command, data + pos, len, flags);
        pos += len;

        bool complete = false;
        if (!node->ReceiveMsgBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), complete)) break;
        if (complete) connman->HandOverCompleteMessages(node);
        // Replies are dropped as a socket would take them: a paused send
        // would otherwise hold the peer's requests back for ever.
        bool more = true;
        while (more) {
            more = ProcessMessages(node, *connman, interrupt);
            DropSent(node);
        }
        {
            LOCK(node->cs_vProcessMsg);
            size_t queued = 0;
            for (const CNetMessage& msg : node->vProcessMsg) queued += msg.vRecv.size() + CMessageHeader::HEADER_SIZE;
            assert(queued == node->nProcessQueueSize);
        }
        {
            LOCK(node->cs_sendProcessing);
            SendMessages(node, *connman, interrupt);
        }
        DropSent(node);
        CNodeStateStats stats;
        assert(GetNodeStateStats(node->GetId(), stats));
        assert(stats.nMisbehavior >= 0);
        assert(node->nVersion == 0 || node->GetSendVersion() <= PROTOCOL_VERSION);
    }

    bool update = false;
    FinalizeNode(node->GetId(), update);
    delete node;
    return 0;
}
