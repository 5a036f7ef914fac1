// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <net/net.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netutil.h>
#include <test/helpers/python.h>
#include <test/helpers/tempdir.h>
#include <util/args.h>
#include <util/config.h>
#include <util/logging.h>
#include <util/scheduler.h>
#include <util/strencodings.h>
#include <util/time.h>
#include <util/ui_interface.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

std::string Hex(const std::string& bytes)
{
    return HexStr(bytes.begin(), bytes.end());
}

struct Frame {
    std::string bytes; // header and payload
    std::string hash;  // GetHex of the payload's double SHA-256
};

// Frames built by the Python oracle from the header layout.
std::vector<Frame> PyFrames(const std::vector<std::pair<std::string, std::string>>& msgs)
{
    std::ostringstream in;
    for (const auto& m : msgs) in << m.first << " " << (m.second.empty() ? "-" : Hex(m.second)) << "\n";
    const unsigned char* magic = Params().MessageStart();
    const std::vector<std::string> lines =
        SplitLines(RunPython("net_frames.py", in.str(), {HexStr(magic, magic + 4)}));
    std::vector<Frame> frames;
    for (const std::string& line : lines) {
        const size_t sp = line.find(' ');
        const std::vector<unsigned char> b = ParseHex(line.substr(0, sp));
        frames.push_back({std::string(b.begin(), b.end()), line.substr(sp + 1)});
    }
    EXPECT_EQ(frames.size(), msgs.size());
    return frames;
}

std::string Payload(size_t n, char seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++) s[i] = static_cast<char>(seed + i * 7);
    return s;
}

CSerializedNetMsg Msg(const std::string& command, const std::string& payload)
{
    CSerializedNetMsg m;
    m.command = command;
    m.data.assign(payload.begin(), payload.end());
    return m;
}

// Reads what arrives on s within timeoutMs, until `want` bytes are in.
std::string ReadAvailable(SOCKET s, size_t want, int timeoutMs = 3000)
{
    std::string out;
    const int64_t end = GetTimeMillis() + timeoutMs;
    while (out.size() < want && GetTimeMillis() < end) {
        char buf[65536];
        const ssize_t n = SocketRecv(s, buf, sizeof(buf));
        if (n > 0) {
            out.append(buf, n);
        } else if (n == 0) {
            break;
        } else {
            SocketWait(s, SocketEvent::READABLE, 50);
        }
    }
    return out;
}

class NetTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SelectParams("regtest");
        // The manager reads and writes peers.dat and banlist.dat in the data
        // directory: keep them in a folder of the test's own.
        datadir.reset(new TempDir);
        const std::string datadirArg = "-datadir=" + datadir->Path();
        const char* argv[] = {"net_tests", "-debug=net", datadirArg.c_str()};
        ParseParameters(3, argv);
        ClearDatadirCache();
        fDebug = true;
    }

    static void TearDownTestSuite()
    {
        ClearDatadirCache();
        datadir.reset();
    }

    static std::unique_ptr<TempDir> datadir;

    void SetUp() override
    {
        connman.reset(new CConnman(0x1234, 0x5678));
        CConnman::Options options;
        options.nMaxConnections = 125;
        options.nMaxOutbound = 8;
        options.nMaxAddnode = 8;
        options.nMaxFeeler = 1;
        options.nSendBufferMaxSize = 1000 * DEFAULT_MAXSENDBUFFER;
        options.nReceiveFloodSize = 1000 * DEFAULT_MAXRECEIVEBUFFER;
        std::string error;
        ASSERT_TRUE(connman->Start(scheduler, error, options));
    }

    void TearDown() override
    {
        connman->Interrupt();
        connman->Stop();
        connman.reset();
    }

    // A peer that the manager does not list (the message handler never
    // sees it), on `s`.
    std::unique_ptr<CNode> MakeNode(SOCKET s = INVALID_SOCKET)
    {
        const CAddress addr(LookupNumeric("127.0.0.1", 45156), NODE_NONE);
        return std::unique_ptr<CNode>(new CNode(connman->GetNewNodeId(), NODE_NETWORK, 0, s, addr, 0, 0));
    }

    // Feeds the bytes in pieces of `step` and hands complete messages over.
    bool Feed(CNode& node, const std::string& bytes, size_t step, bool* anyComplete = nullptr)
    {
        for (size_t pos = 0; pos < bytes.size(); pos += step) {
            const size_t n = std::min(step, bytes.size() - pos);
            bool complete = false;
            if (!node.ReceiveMsgBytes(bytes.data() + pos, n, complete)) return false;
            if (anyComplete) *anyComplete |= complete;
            if (complete) connman->HandOverCompleteMessages(&node);
        }
        return true;
    }

    static mapMsgCmdSize RecvCounts(CNode& node)
    {
        CNodeStats stats;
        node.copyStats(stats);
        return stats.mapRecvBytesPerMsgCmd;
    }

    CScheduler scheduler;
    std::unique_ptr<CConnman> connman;
};

std::unique_ptr<TempDir> NetTest::datadir;

} // namespace

TEST_F(NetTest, ReceiveFramingInAnyPieces)
{
    const std::vector<std::pair<std::string, std::string>> msgs = {
        {"ping", Payload(8, 1)}, {"verack", ""}, {"alert", Payload(5, 9)}, {"tx", Payload(300, 3)}, {"getblocktxn", Payload(1, 4)},
    };
    const std::vector<Frame> frames = PyFrames(msgs);
    std::string stream;
    for (const Frame& f : frames) stream += f.bytes;

    for (const size_t step : {size_t(1), size_t(7), size_t(23), size_t(24), size_t(25), size_t(100), stream.size()}) {
        std::unique_ptr<CNode> node = MakeNode();
        ASSERT_TRUE(Feed(*node, stream, step)) << step;
        LOCK(node->cs_vProcessMsg);
        ASSERT_EQ(node->vProcessMsg.size(), msgs.size()) << step;
        size_t i = 0, queued = 0;
        for (const CNetMessage& m : node->vProcessMsg) {
            EXPECT_EQ(m.hdr.GetCommand(), msgs[i].first);
            EXPECT_EQ(std::string(m.vRecv.begin(), m.vRecv.end()), msgs[i].second);
            EXPECT_EQ(m.GetMessageHash().GetHex(), frames[i].hash);
            EXPECT_GT(m.nTime, 0);
            queued += msgs[i].second.size() + 24;
            ++i;
        }
        EXPECT_EQ(node->nProcessQueueSize, queued);
        const mapMsgCmdSize counts = RecvCounts(*node);
        EXPECT_EQ(counts.at("ping"), 32u);
        EXPECT_EQ(counts.at("verack"), 24u); // an empty payload counts its header
        EXPECT_EQ(counts.at("tx"), 324u);
        EXPECT_EQ(counts.at("getblocktxn"), 25u);
        EXPECT_EQ(counts.at(NET_MESSAGE_COMMAND_OTHER), 29u); // "alert" is not one of the 26
        EXPECT_EQ(counts.count("alert"), 0u);
        EXPECT_EQ(counts.size(), getAllNetMessageTypes().size() + 1);
    }
}

TEST_F(NetTest, PartialReads)
{
    const std::vector<Frame> frames = PyFrames({{"ping", Payload(8, 1)}, {"pong", Payload(8, 2)}, {"tx", Payload(40, 5)}});
    std::unique_ptr<CNode> node = MakeNode();

    // A header split 1 + 23: nothing completes until the payload is in.
    bool complete = true;
    ASSERT_TRUE(node->ReceiveMsgBytes(frames[0].bytes.data(), 1, complete));
    EXPECT_FALSE(complete);
    ASSERT_TRUE(node->ReceiveMsgBytes(frames[0].bytes.data() + 1, 23, complete));
    EXPECT_FALSE(complete);
    ASSERT_TRUE(node->ReceiveMsgBytes(frames[0].bytes.data() + 24, 8, complete));
    EXPECT_TRUE(complete);

    // Two and a half messages in one read: both whole ones are counted and
    // handed over, the half stays behind.
    node = MakeNode();
    const std::string twoAndHalf = frames[0].bytes + frames[1].bytes + frames[2].bytes.substr(0, 40);
    ASSERT_TRUE(node->ReceiveMsgBytes(twoAndHalf.data(), twoAndHalf.size(), complete));
    EXPECT_TRUE(complete);
    connman->HandOverCompleteMessages(node.get());
    {
        LOCK(node->cs_vProcessMsg);
        ASSERT_EQ(node->vProcessMsg.size(), 2u);
        EXPECT_EQ(node->vProcessMsg.back().hdr.GetCommand(), "pong");
    }
    EXPECT_EQ(RecvCounts(*node).at("tx"), 0u);
    ASSERT_TRUE(node->ReceiveMsgBytes(frames[2].bytes.data() + 40, frames[2].bytes.size() - 40, complete));
    EXPECT_TRUE(complete);
    connman->HandOverCompleteMessages(node.get());
    EXPECT_EQ(RecvCounts(*node).at("tx"), 64u);
    CNodeStats stats;
    node->copyStats(stats);
    EXPECT_EQ(stats.nRecvBytes, frames[0].bytes.size() + frames[1].bytes.size() + frames[2].bytes.size());
}

TEST_F(NetTest, SizeLimitsAndBadHeaders)
{
    struct Case {
        uint32_t size;
        bool accepted; // at the 24th header byte
        bool logged;   // the oversized line
    };
    const Case cases[] = {
        {MAX_PROTOCOL_MESSAGE_LENGTH, true, false},
        {MAX_PROTOCOL_MESSAGE_LENGTH + 1, false, true},
        {MAX_SIZE, false, true},
        {MAX_SIZE + 1, false, false}, // refused by the header reader itself
        {0xFFFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CNode> node = MakeNode();
        CMessageHeader hdr(Params().MessageStart(), "block", c.size);
        std::vector<unsigned char> bytes;
        CVectorWriter{SERTYPE_NETWORK, INIT_PROTO_VERSION, bytes, 0, hdr};
        ASSERT_EQ(bytes.size(), 24u);
        bool complete;
        ASSERT_TRUE(node->ReceiveMsgBytes(reinterpret_cast<const char*>(bytes.data()), 23, complete)) << c.size;
        bool ok = false;
        const std::string log = CaptureLog([&]() { ok = node->ReceiveMsgBytes(reinterpret_cast<const char*>(bytes.data()) + 23, 1, complete); });
        EXPECT_EQ(ok, c.accepted) << c.size;
        EXPECT_FALSE(complete);
        EXPECT_EQ(log.find(strprintf("Oversized message from peer=%d, disconnecting", node->GetId())) != std::string::npos, c.logged) << log;
    }

    // A bad header in the same read as a good message refuses the peer but
    // keeps what came before it; another peer is untouched.
    const std::vector<Frame> frames = PyFrames({{"ping", Payload(8, 1)}});
    CMessageHeader big(Params().MessageStart(), "block", MAX_PROTOCOL_MESSAGE_LENGTH + 1);
    std::vector<unsigned char> bigBytes;
    CVectorWriter{SERTYPE_NETWORK, INIT_PROTO_VERSION, bigBytes, 0, big};
    std::unique_ptr<CNode> bad = MakeNode(), good = MakeNode();
    bool complete = false;
    const std::string mixed = frames[0].bytes + std::string(bigBytes.begin(), bigBytes.end());
    EXPECT_FALSE(bad->ReceiveMsgBytes(mixed.data(), mixed.size(), complete));
    connman->HandOverCompleteMessages(bad.get());
    EXPECT_EQ(RecvCounts(*bad).at("ping"), 32u);
    EXPECT_TRUE(Feed(*good, frames[0].bytes + frames[0].bytes, 5));
    LOCK2(bad->cs_vProcessMsg, good->cs_vProcessMsg);
    EXPECT_EQ(bad->vProcessMsg.size(), 1u);
    EXPECT_EQ(good->vProcessMsg.size(), 2u);
}

TEST_F(NetTest, ReceivePauseFollowsTheFloodLimit)
{
    std::unique_ptr<CNode> node = MakeNode();
    const std::vector<Frame> frames = PyFrames({{"block", Payload(1000000 - 24, 7)}});
    for (int i = 0; i < 5; i++) ASSERT_TRUE(Feed(*node, frames[0].bytes, 65536));
    EXPECT_FALSE(node->fPauseRecv); // exactly 5,000,000 queued
    ASSERT_TRUE(Feed(*node, PyFrames({{"verack", ""}})[0].bytes, 24));
    EXPECT_TRUE(node->fPauseRecv);
}

TEST_F(NetTest, SendFramingAndPause)
{
    // Without a socket nothing leaves, so the queue shows what was framed.
    std::unique_ptr<CNode> node = MakeNode();
    connman->PushMessage(node.get(), Msg("verack", ""));
    {
        LOCK(node->cs_vSend);
        ASSERT_EQ(node->vSendMsg.size(), 1u); // the header only
        const std::vector<Frame> want = PyFrames({{"verack", ""}});
        EXPECT_EQ(std::string(node->vSendMsg[0].begin(), node->vSendMsg[0].end()), want[0].bytes);
        EXPECT_EQ(node->nSendSize, 24u);
    }
    // 24 + 999,952 + 24 = 1,000,000: at the limit, not over it.
    connman->PushMessage(node.get(), Msg("block", Payload(999952, 3)));
    EXPECT_FALSE(node->fPauseSend);
    connman->PushMessage(node.get(), Msg("ping", Payload(1, 1)));
    EXPECT_TRUE(node->fPauseSend); // 1,000,025
    CNodeStats stats;
    node->copyStats(stats);
    EXPECT_EQ(stats.mapSendBytesPerMsgCmd.at("verack"), 24u);
    EXPECT_EQ(stats.mapSendBytesPerMsgCmd.at("block"), 999976u);
    EXPECT_EQ(stats.mapSendBytesPerMsgCmd.at("ping"), 25u);
    EXPECT_EQ(stats.mapSendBytesPerMsgCmd.size(), 3u);
}

TEST_F(NetTest, SendOverSocketReleasesThePause)
{
    SOCKET a, b;
    ASSERT_TRUE(MakeLoopbackPair(a, b));
    std::unique_ptr<CNode> node = MakeNode(a);

    // The first message goes out at once (the queue was empty).
    const std::string ping = Payload(8, 2);
    connman->PushMessage(node.get(), Msg("ping", ping));
    EXPECT_EQ(Hex(ReadAvailable(b, 32)), Hex(PyFrames({{"ping", ping}})[0].bytes));

    // Nobody reads: the kernel buffers fill, the queue grows past the limit.
    size_t pushed = 0;
    while (!node->fPauseSend) {
        connman->PushMessage(node.get(), Msg("block", Payload(100000, 5)));
        pushed += 100024;
        ASSERT_LT(pushed, 100u * 1000 * 1000);
    }
    // Reading lets the socket take the queue; the pause ends with it.
    std::string received;
    for (int i = 0; i < 2000 && (node->fPauseSend || received.size() < pushed); i++) {
        received += ReadAvailable(b, pushed - received.size(), 20);
        LOCK(node->cs_vSend);
        connman->SocketSendData(node.get());
    }
    EXPECT_FALSE(node->fPauseSend);
    EXPECT_EQ(received.size(), pushed);
    {
        LOCK(node->cs_vSend);
        EXPECT_TRUE(node->vSendMsg.empty());
        EXPECT_EQ(node->nSendSize, 0u);
        EXPECT_EQ(node->nSendBytes, pushed + 32);
    }
    EXPECT_GT(node->nLastSend, 0);
    CloseSocket(b);
}

TEST_F(NetTest, QueuedMessagesLeaveWholeAndInOrder)
{
    // Far more buffers than one send call takes, of sizes that make the
    // kernel stop inside headers and payloads alike: the stream read must be
    // the frames one after the other, byte for byte.
    SOCKET a, b;
    ASSERT_TRUE(MakeLoopbackPair(a, b));
    const int nSmall = 4096;
    setsockopt(a, SOL_SOCKET, SO_SNDBUF, &nSmall, sizeof(nSmall));
    setsockopt(b, SOL_SOCKET, SO_RCVBUF, &nSmall, sizeof(nSmall));
    std::unique_ptr<CNode> node = MakeNode(a);

    std::vector<std::pair<std::string, std::string>> msgs;
    for (int i = 0; i < 150; i++) {
        const size_t sizes[] = {0, 1, 23, 37, 1000, 5003, 30011};
        msgs.emplace_back(i % 3 ? "block" : "getdata", Payload(sizes[i % 7], static_cast<char>(i)));
    }
    std::string want;
    for (const Frame& f : PyFrames(msgs)) want += f.bytes;
    for (const auto& m : msgs) connman->PushMessage(node.get(), Msg(m.first, m.second));

    std::string received;
    for (int i = 0; i < 5000 && received.size() < want.size(); i++) {
        received += ReadAvailable(b, std::min<size_t>(want.size() - received.size(), 3001), 20);
        LOCK(node->cs_vSend);
        connman->SocketSendData(node.get());
    }
    EXPECT_EQ(received.size(), want.size());
    EXPECT_TRUE(received == want) << "the stream differs from the frames in order";
    {
        LOCK(node->cs_vSend);
        EXPECT_TRUE(node->vSendMsg.empty());
        EXPECT_EQ(node->nSendOffset, 0u);
        EXPECT_EQ(node->nSendSize, 0u);
        EXPECT_EQ(node->nSendBytes, want.size());
    }
    EXPECT_FALSE(node->fPauseSend);
    CloseSocket(b);
}

TEST_F(NetTest, PeerResetDuringSendKillsNothing)
{
    // A send to a reset peer without MSG_NOSIGNAL raises SIGPIPE on the
    // sending thread. Blocked there, at its default action, the signal stays
    // pending where the test can see it and take it back: no child process
    // (a fork beside running threads can inherit a lock held for ever).
    connman->Interrupt();
    connman->Stop();
    sigset_t pipeSet, oldMask;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &pipeSet, &oldMask), 0);
    struct sigaction dfl {}, oldAction {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &dfl, &oldAction), 0);

    SOCKET a, b;
    bool paired = MakeLoopbackPair(a, b);
    std::unique_ptr<CNode> node;
    std::string log;
    if (paired) {
        node = MakeNode(a);
        ResetAndClose(b);
        MilliSleep(50);
        log = CaptureLog([&]() {
            for (int i = 0; i < 20 && !node->fDisconnect; i++) {
                connman->PushMessage(node.get(), Msg("ping", Payload(8, 1)));
                LOCK(node->cs_vSend);
                connman->SocketSendData(node.get());
            }
        });
    }
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    const bool raised = sigismember(&pending, SIGPIPE) == 1;
    if (raised) {
        const struct timespec none = {0, 0};
        sigtimedwait(&pipeSet, nullptr, &none);
    }
    sigaction(SIGPIPE, &oldAction, nullptr);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);

    ASSERT_TRUE(paired);
    EXPECT_FALSE(raised) << "a send raised SIGPIPE";
    EXPECT_TRUE(node->fDisconnect);
    EXPECT_EQ(node->hSocket, INVALID_SOCKET);
    EXPECT_NE(log.find("socket send error "), std::string::npos) << log;
}

TEST_F(NetTest, RequestScheduleAndRelayQueues)
{
    std::unique_ptr<CNode> first = MakeNode(), second = MakeNode();
    const CInv item(MSG_TX, uint256S("0x1234"));
    const int64_t before = GetTimeMicros();
    first->AskFor(item);
    first->AskFor(item); // once per peer
    EXPECT_EQ(first->mapAskFor.size(), 1u);
    const int64_t t1 = first->mapAskFor.begin()->first;
    EXPECT_LE(t1, before); // due at once: one second in the past
    second->AskFor(item);
    ASSERT_EQ(second->mapAskFor.size(), 1u);
    EXPECT_EQ(second->mapAskFor.begin()->first, t1 + 120 * 1000000LL);
    // Distinct items asked in the same instant keep strictly increasing times.
    const CInv other(MSG_TX, uint256S("0x5678")), third(MSG_TX, uint256S("0x9abc"));
    first->AskFor(other);
    first->AskFor(third);
    std::vector<int64_t> times;
    for (const auto& e : first->mapAskFor) times.push_back(e.first);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_LT(times[1], times[2]);

    // The address queue stays at 1000, replacing at random.
    FastRandomContext rng(true);
    for (int i = 0; i < 1200; i++) {
        const CAddress addr(LookupNumeric(strprintf("8.8.%d.%d", i / 256, i % 256).c_str(), 45156), NODE_NETWORK);
        first->PushAddress(addr, rng);
    }
    EXPECT_EQ(first->vAddrToSend.size(), MAX_ADDR_TO_SEND);
    first->PushAddress(CAddress(), rng); // invalid: never queued
    EXPECT_EQ(first->vAddrToSend.size(), MAX_ADDR_TO_SEND);

    // Transactions the peer knows are not announced; blocks always are.
    first->AddInventoryKnown(other);
    first->PushInventory(item);
    first->PushInventory(other);
    first->PushInventory(CInv(MSG_BLOCK, uint256S("0xbb")));
    first->PushInventory(CInv(MSG_FILTERED_BLOCK, uint256S("0xcc")));
    LOCK(first->cs_inventory);
    EXPECT_EQ(first->setInventoryTxToSend.size(), 1u);
    EXPECT_EQ(first->vInventoryBlockToSend.size(), 1u);
}

TEST_F(NetTest, SendVersionIsSetOnce)
{
    // The manager's threads may log while the capture runs: keep the error
    // lines only.
    auto errorLines = [](const std::string& text) {
        std::istringstream in(text);
        std::string line, out;
        while (std::getline(in, line))
            if (line.compare(0, 7, "ERROR: ") == 0) out += line + "\n";
        return out;
    };
    std::unique_ptr<CNode> node = MakeNode();
    std::string log = errorLines(CaptureLog([&]() { EXPECT_EQ(node->GetSendVersion(), INIT_PROTO_VERSION); }));
    EXPECT_EQ(log, strprintf("ERROR: Requesting unset send version for node: %d. Using 209\n", node->GetId()));
    node->SetSendVersion(70015);
    log = errorLines(CaptureLog([&]() { node->SetSendVersion(70002); }));
    EXPECT_EQ(log, strprintf("ERROR: Send version already set for node: %d. Refusing to change from 70015 to 70002\n", node->GetId()));
    EXPECT_EQ(node->GetSendVersion(), 70015);

    CNodeStats stats;
    node->copyStats(stats);
    EXPECT_EQ(stats.dPingWait, 0.0);
    EXPECT_EQ(stats.nStartingHeight, -1);
    EXPECT_EQ(stats.addrName, "127.0.0.1:45156");
    EXPECT_EQ(stats.addrLocal, "");
}

TEST(NetHooks, CombinerAllStopsAtTheFirstFalse)
{
    boost::signals2::signal<bool(int), CombinerAll> sig;
    EXPECT_TRUE(sig(0)); // none connected
    std::vector<int> called;
    sig.connect([&](int) { called.push_back(1); return true; });
    sig.connect([&](int v) { called.push_back(2); return v != 0; });
    sig.connect([&](int) { called.push_back(3); return true; });
    EXPECT_TRUE(sig(1));
    EXPECT_EQ(called, (std::vector<int>{1, 2, 3}));
    called.clear();
    EXPECT_FALSE(sig(0));
    EXPECT_EQ(called, (std::vector<int>{1, 2}));
}

TEST(NetHooks, LimitedMapDropsTheSmallestValue)
{
    limitedmap<int, int64_t> m(2);
    m.insert(std::make_pair(1, 5));
    m.insert(std::make_pair(2, 3));
    m.insert(std::make_pair(3, 7));
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.count(2), 0u);
    m.insert(std::make_pair(1, 100)); // present: unchanged
    EXPECT_EQ(m.find(1)->second, 5);
    m.update(m.find(1), 9); // now 3 holds the smallest value
    m.insert(std::make_pair(4, 8));
    EXPECT_EQ(m.count(3), 0u);
    EXPECT_EQ(m.find(1)->second, 9);
    m.erase(4);
    m.erase(42);
    EXPECT_EQ(m.size(), 1u);
    m.update(m.end(), 1);
}

// The message handler over the hooks: every listed peer gets both hooks in
// each pass, marked peers none (the socket handler soon deletes them); a
// peer with more work makes the handler spin unless its send queue is
// paused.
TEST_F(NetTest, MessageHandlerLoop)
{
    std::atomic<int> processCalls{0}, sendCalls{0}, initialized{0}, finalized{0};
    std::atomic<bool> moreWork{false};
    std::atomic<bool> sendLockHeld{true};
    std::vector<NodeId> finalizedIds;
    std::mutex finalizedMutex;
    CNodeSignals& hub = GetNodeSignals();
    std::vector<boost::signals2::connection> conns;
    conns.push_back(hub.ProcessMessages.connect([&](CNode* pnode, CConnman&, std::atomic<bool>&) {
        if (pnode->GetId() >= 0) ++processCalls;
        return moreWork.load();
    }));
    conns.push_back(hub.SendMessages.connect([&](CNode* pnode, CConnman&, std::atomic<bool>&) {
        // The handler holds the peer's send-processing lock around the hook.
        std::thread probe([&]() {
            TRY_LOCK(pnode->cs_sendProcessing, locked);
            if (locked) sendLockHeld = false;
        });
        probe.join();
        ++sendCalls;
        return true;
    }));
    conns.push_back(hub.InitializeNode.connect([&](CNode*, CConnman&) { ++initialized; }));
    conns.push_back(hub.FinalizeNode.connect([&](NodeId id, bool& update) {
        EXPECT_FALSE(update);
        std::lock_guard<std::mutex> lock(finalizedMutex);
        finalizedIds.push_back(id);
        ++finalized;
    }));

    const CAddress addr(LookupNumeric("127.0.0.1", 45156), NODE_NONE);
    CNode* p0 = new CNode(connman->GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET, addr, 0, 0);
    CNode* p1 = new CNode(connman->GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET, addr, 0, 0);
    CNode* p2 = new CNode(connman->GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET, addr, 0, 0, "named", true);
    EXPECT_EQ(p0->GetId(), 0); // the first peer of a manager gets id 0
    p2->fDisconnect = true;
    connman->AddNode(p0);
    connman->AddNode(p1);
    connman->AddNode(p2);
    EXPECT_EQ(initialized, 3);
    EXPECT_EQ(p0->GetRefCount(), 1);

    // The bounds below never depend on how fast this machine is: a sleeping
    // handler is checked with upper bounds only (a loaded machine can only
    // make fewer passes), a busy one by a count that one pass per 100 ms
    // could not reach before a generous deadline.
    auto waitUntil = [](const std::function<bool()>& done, int64_t timeoutMillis) {
        const int64_t deadline = GetTimeMillis() + timeoutMillis;
        while (!done() && GetTimeMillis() < deadline) MilliSleep(5);
        return done();
    };

    // No work: about one pass per 100 ms, never a spin.
    connman->WakeMessageHandler();
    EXPECT_TRUE(waitUntil([&] { return processCalls >= 1; }, 5000));
    processCalls = 0;
    sendCalls = 0;
    MilliSleep(350);
    EXPECT_LE(processCalls, 20);
    EXPECT_LE(std::abs(sendCalls.load() - processCalls.load()), 3);
    EXPECT_TRUE(sendLockHeld);

    // More work: passes follow each other without the 100 ms wait.
    processCalls = 0;
    moreWork = true;
    connman->WakeMessageHandler();
    const int64_t busyStart = GetTimeMillis();
    EXPECT_TRUE(waitUntil([&] { return processCalls >= 200; }, 10000));
    EXPECT_LT(GetTimeMillis() - busyStart, 20000); // 200 sleeping passes take 20 s

    // More work from peers whose send queues are paused: no spinning.
    p0->fPauseSend = true;
    p1->fPauseSend = true;
    MilliSleep(50);
    processCalls = 0;
    MilliSleep(300);
    EXPECT_LE(processCalls, 20);

    // A wake-up starts a pass.
    moreWork = false;
    p0->fPauseSend = p1->fPauseSend = false;
    MilliSleep(150);
    const int settled = processCalls;
    connman->WakeMessageHandler();
    EXPECT_TRUE(waitUntil([&] { return processCalls >= settled + 1; }, 5000));

    // The socket handler has taken the marked peer off the list and
    // deleted it.
    std::vector<CNodeStats> stats;
    connman->GetNodeStats(stats);
    ASSERT_EQ(stats.size(), 2u);
    EXPECT_EQ(stats[1].nodeid, p1->GetId());
    EXPECT_EQ(finalized, 1);

    int fully = 0;
    p1->fSuccessfullyConnected = true;
    connman->ForEachConnectedNode([&](CNode* pnode) {
        EXPECT_EQ(pnode, p1);
        ++fully;
    });
    EXPECT_EQ(fully, 1);

    // Interrupt ends the sleeping handler at once; Stop deletes every peer.
    // The bound catches a thread that sleeps on through the interrupt (the
    // manager's waits run to seconds and minutes), not speed: Stop also
    // writes and syncs the address and ban files, which a busy disk can
    // hold up for half a second (519 ms seen under the sanitizers beside a
    // build).
    const int64_t start = GetTimeMillis();
    connman->Interrupt();
    connman->Stop();
    EXPECT_LT(GetTimeMillis() - start, 5000);
    EXPECT_EQ(finalized, 3);
    EXPECT_EQ(finalizedIds, (std::vector<NodeId>{2, 0, 1}));
    for (auto& c : conns) c.disconnect();
}

TEST_F(NetTest, NetworkSwitchAndRestart)
{
    std::vector<bool> notified;
    boost::signals2::scoped_connection c = uiInterface.NotifyNetworkActiveChanged.connect([&](bool active) { notified.push_back(active); });
    SOCKET a, b;
    ASSERT_TRUE(MakeLoopbackPair(a, b));
    const CAddress addr(LookupNumeric("127.0.0.1", 45156), NODE_NONE);
    CNode* node = new CNode(connman->GetNewNodeId(), NODE_NETWORK, 0, a, addr, 0, 0);
    connman->AddNode(node);
    node->AddRef(); // keeps the socket handler from deleting it while we look

    connman->SetNetworkActive(false);
    EXPECT_FALSE(connman->GetNetworkActive());
    EXPECT_TRUE(node->fDisconnect);
    EXPECT_EQ(node->hSocket, INVALID_SOCKET);
    node->Release();
    EXPECT_EQ(ReadAvailable(b, 1, 1000), ""); // the far end sees the close
    connman->SetNetworkActive(true);
    EXPECT_TRUE(connman->GetNetworkActive());
    EXPECT_EQ(notified, (std::vector<bool>{false, true}));
    CloseSocket(b);

    // Stopped and started again, the manager runs a new handler.
    connman->Interrupt();
    connman->Stop();
    std::atomic<int> calls{0};
    boost::signals2::scoped_connection p = GetNodeSignals().ProcessMessages.connect([&](CNode*, CConnman&, std::atomic<bool>&) {
        ++calls;
        return false;
    });
    CConnman::Options options;
    options.nMaxConnections = 4;
    options.nMaxOutbound = 8;
    std::string error;
    ASSERT_TRUE(connman->Start(scheduler, error, options));
    connman->AddNode(new CNode(connman->GetNewNodeId(), NODE_NETWORK, 0, INVALID_SOCKET, addr, 0, 0));
    connman->WakeMessageHandler();
    MilliSleep(150);
    EXPECT_GE(calls, 1);
}
