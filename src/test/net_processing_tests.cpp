// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Peer records, misbehaviour, dispatch and the version handshake on peers
// without sockets: messages go in through the receive framing, replies are
// read back from the peer's send queue. Message construction too.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <net/netmessagemaker.h>
#include <node/validation.h>
#include <primitives/block.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netframe.h>
#include <test/helpers/sentmessages.h>
#include <util/args.h>
#include <util/strencodings.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// `magic` replaces the start bytes.
std::vector<unsigned char> Frame(const std::string& command, const std::vector<unsigned char>& payload,
                                 const unsigned char* magic = nullptr)
{
    // One manager serves all calls and is used for framing alone. Being static, it is built on the
    // first call, which comes after SetUp has selected the chain.
    static CConnman framer(3, 4);
    std::vector<unsigned char> out = FrameMessage(framer, command, payload);
    // The checksum covers the payload only, so the frame remains valid in every respect except its
    // first four bytes.
    if (magic) std::copy(magic, magic + 4, out.begin());
    return out;
}

// Serializes the arguments in order, as the body of a message. The command "x" is a placeholder,
// since only the data is returned and Frame adds the real command.
template <typename... Args>
std::vector<unsigned char> Payload(int version, const Args&... args)
{
    return CNetMsgMaker(version).Make("x", args...).data;
}

// The field order is the wire format of "version". With full false it stops after version,
// services, time and the receiver's address; otherwise the sender's address, nonce, user agent,
// starting height and relay flag follow. The serialization version is the initial one, whatever
// version the peer claims.
std::vector<unsigned char> VersionPayload(int version, uint64_t services = NODE_NETWORK, bool full = true)
{
    const CAddress none(CService(), NODE_NONE);
    if (!full) return Payload(INIT_PROTO_VERSION, version, services, int64_t(1700000000), none);
    return Payload(INIT_PROTO_VERSION, version, services, int64_t(1700000000), none, CAddress(CService(), ServiceFlags(services)),
                   uint64_t(99), std::string("/t:1/"), int32_t(7), true);
}

// A peer of a connection manager that is never started: sends only queue.
class PeerFixture : public ::testing::Test
{
protected:
    // The signals have to be registered before a peer is added, because it is through them that
    // InitializeNode makes its record.
    void SetUp() override
    {
        SelectParams("regtest");
        connman.reset(new CConnman(1, 2));
        logic.reset(new PeerLogicValidation(connman.get()));
        RegisterNodeSignals(GetNodeSignals());
    }
    void TearDown() override
    {
        // The manager deletes its peers, dropping their records.
        connman.reset();
        // Must come after the manager is gone. Deleting a peer drops its record through these
        // signals, and without them mapNodeState would not be empty below.
        UnregisterNodeSignals(GetNodeSignals());
        // Restores the threshold that MisbehaviourThreshold lowers to 1.
        ForceSetArg("-banscore", std::to_string(DEFAULT_BANSCORE_THRESHOLD));
        LOCK(cs_main);
        EXPECT_TRUE(mapNodeState.empty());
    }

    // A peer on the manager's list (its record made by InitializeNode).
    CNode* NewPeer(bool inbound = true, const char* ip = "8.8.8.8", ServiceFlags local = NODE_NETWORK)
    {
        const NodeId id = connman->GetNewNodeId();
        // There is no socket, so whatever is sent stays in the queue for Sent to read. The nonce
        // 1000 + id differs for each peer, which lets the self-connection test single out one of
        // them.
        CNode* node = new CNode(id, local, 0, INVALID_SOCKET, CAddress(LookupNumeric(ip, 45156), NODE_NONE), 0,
                                1000 + id, "", inbound);
        // From here on the manager owns the node, so tests must not delete it.
        connman->AddNode(node);
        return node;
    }

    // Takes the same way as bytes from the network: they are parsed into messages, and once one is
    // complete it is moved to the queue that Process reads. Nothing is handled until Process is
    // called.
    void Deliver(CNode* node, const std::vector<unsigned char>& bytes)
    {
        bool complete = false;
        ASSERT_TRUE(node->ReceiveMsgBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), complete));
        if (complete) connman->HandOverCompleteMessages(node);
    }

    // Handles at most one message. True means that another complete message is waiting, not that
    // this one was valid.
    bool Process(CNode* node)
    {
        std::atomic<bool> interrupt(false);
        return ProcessMessages(node, *connman, interrupt);
    }

    // The commands and payloads queued for the peer since the last call.
    std::vector<std::pair<std::string, std::vector<unsigned char>>> Sent(CNode* node)
    {
        return TakeSentMessages(node);
    }

    static std::vector<std::string> Commands(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& v)
    {
        std::vector<std::string> out;
        for (const auto& m : v) out.push_back(m.first);
        return out;
    }

    // Reads the score through the public statistics call, so the caller need not hold cs_main.
    int Score(CNode* node)
    {
        CNodeStateStats stats;
        EXPECT_TRUE(GetNodeStateStats(node->GetId(), stats));
        return stats.nMisbehavior;
    }

    std::unique_ptr<CConnman> connman;
    std::unique_ptr<PeerLogicValidation> logic;
};

} // namespace

TEST(NetMsgMaker, Forms)
{
    const CSerializedNetMsg empty = CNetMsgMaker(PROTOCOL_VERSION).Make(NetMsgType::VERACK);
    EXPECT_EQ(empty.command, "verack");
    EXPECT_TRUE(empty.data.empty());

    // An empty list still has its count, a single zero byte.
    EXPECT_EQ(HexStr(CNetMsgMaker(PROTOCOL_VERSION).Make(NetMsgType::HEADERS, std::vector<CBlock>()).data), "00");

    CBlockLocator locator(std::vector<uint256>(1));
    const CSerializedNetMsg gh = CNetMsgMaker(70015).Make(NetMsgType::GETHEADERS, locator, uint256());
    // 70015 is 0x1117f, in little-endian order 7f 11 01 00. The 01 after it is the number of
    // hashes in the locator.
    EXPECT_EQ(HexStr(gh.data.begin(), gh.data.begin() + 5), "7f11010001");
    // Version, count, one locator hash and the stop hash: 69 bytes in all.
    EXPECT_EQ(gh.data.size(), 4u + 1 + 32 + 32);

    // A block whose transaction has witness data: the no-witness flag
    // leaves out marker, flag and witness.
    CMutableTransaction mtx;
    mtx.nVersion = 1;
    mtx.vin.resize(1);
    mtx.vin[0].scriptWitness.stack.push_back(std::vector<unsigned char>(3, 0xab));
    mtx.vout.resize(1);
    mtx.nLockTime = 0;
    CBlock block;
    block.vtx.push_back(MakeSharedTransaction(mtx));
    const std::vector<unsigned char> with = CNetMsgMaker(PROTOCOL_VERSION).Make(NetMsgType::BLOCK, block).data;
    const std::vector<unsigned char> without =
        CNetMsgMaker(PROTOCOL_VERSION).Make(SERFLAG_NO_WITNESS, NetMsgType::BLOCK, block).data;
    // 80-byte header, the count, then the transaction's version.
    ASSERT_GT(with.size(), 87u);
    // The header takes bytes 0 to 79, the transaction count byte 80 and the transaction version
    // bytes 81 to 84, so the marker is at 85.
    EXPECT_EQ(with[85], 0x00); // marker
    EXPECT_EQ(with[86], 0x01); // flag
    // Seven bytes differ: marker and flag, the number of stack items, the length of the one item
    // and its three bytes.
    EXPECT_EQ(with.size() - without.size(), 2u + 1 + 1 + 3);
    // Without the marker, the input count moves up to the same position.
    EXPECT_EQ(without[85], 0x01); // one input
}

TEST_F(PeerFixture, MisbehaviourThreshold)
{
    CNode* peer = NewPeer();
    // Held for the whole test, because State() returns a pointer into a map that cs_main guards.
    LOCK(cs_main);
    std::string log = CaptureLog([&] { Misbehaving(peer->GetId(), 50); });
    // Each test has a new manager, so the first peer has id 0.
    EXPECT_NE(log.find("Misbehaving: 8.8.8.8:45156 peer=0 (0 -> 50)\n"), std::string::npos) << log;
    EXPECT_FALSE(State(peer->GetId())->fBanRequested);
    log = CaptureLog([&] { Misbehaving(peer->GetId(), 50); });
    EXPECT_NE(log.find("(50 -> 100) BAN THRESHOLD EXCEEDED"), std::string::npos) << log;
    EXPECT_TRUE(State(peer->GetId())->fBanRequested);
    // Cleared by hand to show that only crossing the threshold requests a ban. Going from 100 to
    // 110 starts above it and must leave the flag alone.
    State(peer->GetId())->fBanRequested = false;
    log = CaptureLog([&] { Misbehaving(peer->GetId(), 10); });
    EXPECT_NE(log.find("(100 -> 110)\n"), std::string::npos) << log;
    EXPECT_FALSE(State(peer->GetId())->fBanRequested);
    // Unknown peers and zero are ignored.
    EXPECT_EQ(CaptureLog([&] { Misbehaving(999, 5); Misbehaving(peer->GetId(), 0); }), "");

    // The threshold is read when a peer is scored, so a change takes effect at once: going from 0
    // to 1 now crosses it.
    ForceSetArg("-banscore", "1");
    CNode* strict = NewPeer();
    Misbehaving(strict->GetId(), 1);
    EXPECT_TRUE(State(strict->GetId())->fBanRequested);
}

TEST_F(PeerFixture, BanRequests)
{
    // The columns are the peer's address and privileges, whether it ends up disconnected, and the
    // log line expected. Whitelisted and added peers keep their connection, while a local one
    // loses it without its address being banned.
    struct Case {
        const char* ip;
        bool whitelisted;
        bool addnode;
        bool disconnected;
        const char* line;
    };
    const Case cases[] = {
        {"8.8.8.8", true, false, false, "Warning: not punishing whitelisted peer 8.8.8.8:45156!"},
        {"8.8.8.8", false, true, false, "Warning: not punishing addnoded peer 8.8.8.8:45156!"},
        {"127.0.0.1", false, false, true, "Warning: not banning local peer 127.0.0.1:45156!"},
        {"8.8.8.8", false, false, true, ""},
    };
    for (const Case& c : cases) {
        CNode* peer = NewPeer(true, c.ip);
        peer->fWhitelisted = c.whitelisted;
        peer->fAddnode = c.addnode;
        LOCK(cs_main);
        // Queued before the ban is handled, to show that pending rejects go out in all four cases,
        // even when the peer is being disconnected.
        State(peer->GetId())->vPendingRejects.push_back(CQueuedBlockReject{0x10, "bad-blk", uint256()});
        Misbehaving(peer->GetId(), 100);
        bool banned = false;
        const std::string log = CaptureLog([&] { banned = SendRejectsAndCheckIfBanned(peer, *connman); });
        // True tells that a ban was requested and dealt with. It does not mean that the peer was
        // punished, as the first two cases show.
        EXPECT_TRUE(banned) << c.ip;
        EXPECT_EQ(peer->fDisconnect.load(), c.disconnected) << c.ip;
        if (*c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
        EXPECT_FALSE(SendRejectsAndCheckIfBanned(peer, *connman)) << "a ban is requested once";
        const auto sent = Sent(peer);
        // One message after two calls: the first call also empties the list of pending rejects.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, "reject");
        // Length 5 and "block", the code 0x10, length 7 and "bad-blk", then the 32 bytes of the
        // zero hash.
        EXPECT_EQ(HexStr(sent[0].second), "05626c6f636b10076261642d626c6b" + std::string(64, '0'));
    }
}

TEST_F(PeerFixture, FinalizeAndStats)
{
    CNodeStateStats stats;
    EXPECT_FALSE(GetNodeStateStats(12345, stats));

    // Whether the address manager should note the connection time when the peer goes: among these
    // cases, only with a confirmed handshake and a score of 0.
    struct Case {
        bool inbound;
        bool confirmed;
        int score;
        bool update;
    };
    for (const Case& c : {Case{false, true, 0, true}, Case{true, false, 0, false}, Case{false, true, 1, false},
                          Case{false, false, 0, false}}) {
        CNode* peer = NewPeer(c.inbound);
        {
            LOCK(cs_main);
            State(peer->GetId())->fHandshakeConfirmed = c.confirmed;
            State(peer->GetId())->nBanScore = c.score;
        }
        ASSERT_TRUE(GetNodeStateStats(peer->GetId(), stats));
        // -1 stands for no block known yet, neither a synced header nor a common block.
        EXPECT_EQ(stats.nSyncHeight, -1);
        EXPECT_EQ(stats.nCommonHeight, -1);
        // Starts as the opposite of the expected value, so FinalizeNode has to write the result in
        // both directions to pass.
        bool update = !c.update;
        FinalizeNode(peer->GetId(), update);
        EXPECT_EQ(update, c.update) << c.inbound << c.confirmed << c.score;
        EXPECT_FALSE(GetNodeStateStats(peer->GetId(), stats));
    }
    // An outbound peer got our version at creation.
    CNode* out = NewPeer(false);
    // An inbound peer gets our version only in answer to its own, as the handshake tests show.
    EXPECT_EQ(Commands(Sent(out)), std::vector<std::string>{"version"});
}

TEST_F(PeerFixture, Framing)
{
    CNode* peer = NewPeer();
    EXPECT_FALSE(Process(peer)) << "empty queue";

    // A bad checksum drops the message; the result tells whether more waits.
    std::vector<unsigned char> bad = Frame("ping", std::vector<unsigned char>(8, 1));
    // The checksum follows 4 start bytes, 12 of command and 4 of length, so byte 20 is its first.
    // The payload itself stays intact.
    bad[20] ^= 1;
    Deliver(peer, bad);
    Deliver(peer, Frame("version", VersionPayload(PROTOCOL_VERSION)));
    std::string log = CaptureLog([&] { EXPECT_TRUE(Process(peer)); });
    EXPECT_NE(log.find("ProcessMessages(ping, 8 bytes): CHECKSUM ERROR"), std::string::npos) << log;
    // The version message is handled in this call. False only says that the queue is now empty.
    EXPECT_FALSE(Process(peer));
    EXPECT_EQ(Commands(Sent(peer)), (std::vector<std::string>{"version", "verack"}));

    // Wrong start bytes disconnect even with more queued.
    const unsigned char mainMagic[4] = {0xf9, 0xbe, 0xb4, 0xd9};
    Deliver(peer, Frame("verack", {}, mainMagic));
    Deliver(peer, Frame("verack", {}));
    // A wrong start means the stream can no longer be relied on, so the result is false although a
    // valid message is still queued. That message is not handled by the next call either.
    log = CaptureLog([&] { EXPECT_FALSE(Process(peer)); });
    EXPECT_NE(log.find("PROCESSMESSAGE: INVALID MESSAGESTART verack peer=0"), std::string::npos) << log;
    EXPECT_TRUE(peer->fDisconnect);
    EXPECT_FALSE(Process(peer));
}

TEST_F(PeerFixture, HandshakeByVersion)
{
    // What an inbound peer of a given version is sent, first after its "version" and then after
    // its "verack", in exactly this order.
    struct Case {
        int version;
        ServiceFlags local;
        std::vector<std::string> afterVersion;
        std::vector<std::string> afterVerack;
    };
    // The rows sit on the boundaries: the alert goes to versions up to 70012, "sendheaders" starts
    // at 70012 and "sendcmpct" at 70014. Offering the witness service adds a second "sendcmpct".
    const Case cases[] = {
        {70002, NODE_NETWORK, {"version", "verack", "alert"}, {}},
        {70012, NODE_NETWORK, {"version", "verack", "alert"}, {"sendheaders"}},
        {70013, NODE_NETWORK, {"version", "verack"}, {"sendheaders"}},
        {70014, NODE_NETWORK, {"version", "verack"}, {"sendheaders", "sendcmpct"}},
        {70015, NODE_NETWORK | NODE_WITNESS, {"version", "verack"}, {"sendheaders", "sendcmpct", "sendcmpct"}},
        {80000, NODE_NETWORK, {"version", "verack"}, {"sendheaders", "sendcmpct"}},
    };
    for (const Case& c : cases) {
        CNode* peer = NewPeer(true, "8.8.8.8", c.local);
        Deliver(peer, Frame("version", VersionPayload(c.version)));
        Process(peer);
        const auto sent = Sent(peer);
        EXPECT_EQ(Commands(sent), c.afterVersion) << c.version;
        if (Commands(sent).back() == "alert") {
            EXPECT_EQ(sent.back().second, FINAL_ALERT_MESSAGE);
            // The message is two length-prefixed parts: 1 + 92 bytes, then 1 + 70 bytes, 164 in
            // all. The second length is therefore at index 93.
            EXPECT_EQ(FINAL_ALERT_MESSAGE.size(), 164u);
            EXPECT_EQ(FINAL_ALERT_MESSAGE[0], 92);
            EXPECT_EQ(FINAL_ALERT_MESSAGE[93], 70);
        }
        // The lower of both versions is used, so 80000 is brought down to ours and 70002 stays as
        // it is.
        EXPECT_EQ(peer->GetSendVersion(), std::min(c.version, PROTOCOL_VERSION));
        Deliver(peer, Frame("verack", {}));
        Process(peer);
        const auto afterVerack = Sent(peer);
        EXPECT_EQ(Commands(afterVerack), c.afterVerack) << c.version;
        if (c.afterVerack.size() == 3) {
            // One byte for the announce flag, here 0, then the compact block version as a 64-bit
            // little-endian number. Version 2 is offered ahead of version 1.
            EXPECT_EQ(HexStr(afterVerack[1].second), "000200000000000000");
            EXPECT_EQ(HexStr(afterVerack[2].second), "000100000000000000");
        }
        EXPECT_TRUE(peer->fSuccessfullyConnected);
        {
            // Only an outbound peer's verack confirms the handshake for the
            // address manager.
            LOCK(cs_main);
            EXPECT_FALSE(State(peer->GetId())->fHandshakeConfirmed);
        }
        // Checked only after "verack", the message that switches receiving to the agreed version.
        EXPECT_EQ(peer->GetRecvVersion(), std::min(c.version, PROTOCOL_VERSION));
    }

    // Only the four required fields: the defaults of the rest.
    CNode* brief = NewPeer();
    Deliver(brief, Frame("version", VersionPayload(PROTOCOL_VERSION, NODE_NONE, false)));
    EXPECT_FALSE(Process(brief));
    EXPECT_EQ(brief->nStartingHeight, -1);
    // It offered no services, so it counts as a client that cannot serve the full chain.
    EXPECT_TRUE(brief->fClient);
    {
        LOCK(brief->cs_filter);
        EXPECT_TRUE(brief->fRelayTxes);
    }
    {
        LOCK(brief->cs_SubVer);
        EXPECT_EQ(brief->cleanSubVer, "");
    }
}

TEST_F(PeerFixture, BeforeHandshake)
{
    // A message before "version" scores one and fails.
    CNode* early = NewPeer();
    Deliver(early, Frame("ping", std::vector<unsigned char>(8, 0)));
    std::string log = CaptureLog([&] { Process(early); });
    EXPECT_NE(log.find("ProcessMessages(ping, 8 bytes) FAILED peer=" + std::to_string(early->GetId())),
              std::string::npos)
        << log;
    EXPECT_EQ(Score(early), 1);
    // A "reject" before "verack" is scored too, and never answered.
    Deliver(early, Frame("reject", {}));
    Process(early);
    // The score adds up over both messages: one point for the ping and one for the reject.
    EXPECT_EQ(Score(early), 2);
    EXPECT_TRUE(Sent(early).empty());

    // Without the bloom service a filter disconnects a peer without a
    // version and scores 100 for one of 70011 or later.
    CNode* filterEarly = NewPeer();
    Deliver(filterEarly, Frame("filterload", {}));
    Process(filterEarly);
    // Before its "version" the peer counts as older than 70011, so it is disconnected without a
    // score.
    EXPECT_TRUE(filterEarly->fDisconnect);
    EXPECT_EQ(Score(filterEarly), 0);

    CNode* filterLate = NewPeer();
    Deliver(filterLate, Frame("version", VersionPayload(70011)));
    Process(filterLate);
    Sent(filterLate); // the replies are never sent here: empty the queue
    Deliver(filterLate, Frame("filteradd", {}));
    Process(filterLate);
    EXPECT_EQ(Score(filterLate), 100);

    // The self-connection test: an inbound peer presenting the nonce of
    // one of our outbound peers still in its handshake.
    CNode* out = NewPeer(false);
    CNode* self = NewPeer();
    const CAddress none(CService(), NODE_NONE);
    // The payload ends right after the nonce, the last field this test needs. The fields behind it
    // are optional.
    Deliver(self, Frame("version", Payload(INIT_PROTO_VERSION, PROTOCOL_VERSION, uint64_t(1), int64_t(0), none, none,
                                          out->GetLocalNonce())));
    // True means no conflict. The nonce of an inbound peer does not count as our own, so only the
    // nonce taken from the outbound peer can trigger the disconnection.
    EXPECT_TRUE(connman->CheckIncomingNonce(self->GetLocalNonce()));
    log = CaptureLog([&] { Process(self); });
    EXPECT_NE(log.find("connected to self at 8.8.8.8:45156, disconnecting"), std::string::npos) << log;
    EXPECT_TRUE(self->fDisconnect);
}
