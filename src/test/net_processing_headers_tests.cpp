// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Header and block intake and the answer to "getheaders", on a real
// regression-test chain and peers without sockets: scores, the requests
// sent back, the peer's best known block and the blocks in flight.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <net/netbase.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/sentmessages.h>
#include <util/streams.h>
#include <util/time.h>
#include <util/version.h>

#include <gtest/gtest.h>

namespace {

class HeadersFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        chain.reset(new ChainBuilder());
        chain->MineEmpty(3);
        connman.reset(new CConnman(1, 2));
        RegisterNodeSignals(GetNodeSignals());
    }
    void TearDown() override
    {
        connman.reset();
        UnregisterNodeSignals(GetNodeSignals());
        SetMockTime(0);
        {
            LOCK(cs_main);
            mapBlockSource.clear();
        }
        chain.reset();
    }

    CNode* NewPeer()
    {
        const NodeId id = connman->GetNewNodeId();
        CNode* node = new CNode(id, ServiceFlags(NODE_NETWORK | NODE_WITNESS), 0, INVALID_SOCKET,
                                CAddress(LookupNumeric("8.8.8.8", 45156), NODE_NONE), 0, 1000 + id, "", true);
        connman->AddNode(node);
        node->nVersion = PROTOCOL_VERSION;
        node->SetSendVersion(PROTOCOL_VERSION);
        node->fSuccessfullyConnected = true;
        LOCK(cs_main);
        State(id)->fWitnessCapable = true;
        return node;
    }

    // n solved headers chained on prevHash (whose block time is prevTime).
    std::vector<CBlockHeader> Headers(uint256 prevHash, uint32_t prevTime, int n)
    {
        std::vector<CBlockHeader> out;
        for (int i = 0; i < n; i++) {
            CBlockHeader header;
            header.nVersion = 0x20000000;
            header.hashPrevBlock = prevHash;
            header.hashMerkleRoot = ArithToUint256(arith_uint256(++salt));
            header.nTime = prevTime + 1;
            header.nBits = chain->Tip()->nBits;
            while (!CheckProofOfWork(header.GetPoWHash(), header.nBits, Params().GetConsensus())) header.nNonce++;
            out.push_back(header);
            prevHash = header.GetHash();
            prevTime = header.nTime;
        }
        return out;
    }
    std::vector<CBlockHeader> HeadersOn(const CBlockIndex* parent, int n)
    {
        return Headers(parent->GetBlockHash(), parent->nTime, n);
    }

    static CDataStream Payload(const std::vector<CBlockHeader>& headers)
    {
        CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
        WriteCompactSize(s, headers.size());
        for (const CBlockHeader& h : headers) {
            s << h;
            WriteCompactSize(s, 0);
        }
        return s;
    }

    bool Receive(CNode* node, const std::vector<CBlockHeader>& headers)
    {
        CDataStream s = Payload(headers);
        return ProcessHeadersMessage(node, s, Params(), *connman);
    }

    int Score(CNode* node)
    {
        LOCK(cs_main);
        return State(node->GetId())->nBanScore;
    }

    static std::vector<CInv> GetData(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& sent)
    {
        std::vector<CInv> out;
        for (const auto& msg : sent) {
            if (msg.first != "getdata") continue;
            CDataStream s(msg.second, SERTYPE_NETWORK, PROTOCOL_VERSION);
            std::vector<CInv> part;
            s >> part;
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    // Block times of the builder's chain are old: pretend the tip is fresh.
    void TipIsRecent() { SetMockTime(chain->Tip()->GetBlockTime() + 10); }

    std::unique_ptr<ChainBuilder> chain;
    std::unique_ptr<CConnman> connman;
    uint64_t salt = 0;
};

TEST_F(HeadersFixture, GetHeadersAnswers)
{
    CNode* peer = NewPeer();
    const CBlockIndex* tip = chain->Tip();
    CBlockLocator fromGenesis(std::vector<uint256>{Params().GenesisBlock().GetHash()});
    auto ask = [&](const CBlockLocator& locator, const uint256& stop) {
        CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
        s << locator << stop;
        EXPECT_TRUE(ProcessGetHeadersMessage(peer, s, *connman));
        auto sent = TakeSentMessages(peer);
        std::vector<CBlockHeader> got;
        if (sent.empty()) return std::make_pair(false, got);
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, "headers");
        CDataStream r(sent[0].second, SERTYPE_NETWORK, PROTOCOL_VERSION);
        const uint64_t n = ReadCompactSize(r);
        for (uint64_t i = 0; i < n; i++) {
            CBlockHeader h;
            r >> h;
            EXPECT_EQ(ReadCompactSize(r), 0u);
            got.push_back(h);
        }
        EXPECT_TRUE(r.empty());
        return std::make_pair(true, got);
    };

    // An ordinary peer gets nothing while we are in initial download.
    ASSERT_TRUE(IsInitialBlockDownload());
    EXPECT_FALSE(ask(fromGenesis, uint256()).first);
    peer->fWhitelisted = true;

    auto all = ask(fromGenesis, uint256());
    ASSERT_EQ(all.second.size(), 3u);
    EXPECT_EQ(all.second.back().GetHash(), tip->GetBlockHash());
    EXPECT_EQ(all.second.front().hashPrevBlock, Params().GenesisBlock().GetHash());
    {
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->pindexLastHeaderSent, tip);
    }
    // The stop hash is included and ends the walk.
    auto upTo = ask(fromGenesis, tip->pprev->GetBlockHash());
    ASSERT_EQ(upTo.second.size(), 2u);
    {
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->pindexLastHeaderSent, tip->pprev);
    }
    // A locator at the tip gives an empty answer, still sent.
    auto none = ask(chainActive.GetLocator(), uint256());
    EXPECT_TRUE(none.first);
    EXPECT_TRUE(none.second.empty());
    // Empty locator: only the stop hash's header, known or nothing.
    EXPECT_FALSE(ask(CBlockLocator(), ArithToUint256(arith_uint256(99))).first);
    auto one = ask(CBlockLocator(), tip->pprev->GetBlockHash());
    ASSERT_EQ(one.second.size(), 1u);
    EXPECT_EQ(one.second[0].GetHash(), tip->pprev->GetBlockHash());
}

TEST_F(HeadersFixture, MalformedBatchesAreScored)
{
    CNode* peer = NewPeer();

    // Nothing to do.
    EXPECT_TRUE(Receive(peer, {}));
    EXPECT_TRUE(TakeSentMessages(peer).empty());

    // Over the limit: scored before anything past the count is read.
    CDataStream big(SERTYPE_NETWORK, PROTOCOL_VERSION);
    WriteCompactSize(big, MAX_HEADERS_PER_MESSAGE + 1);
    EXPECT_FALSE(ProcessHeadersMessage(peer, big, Params(), *connman));
    EXPECT_EQ(Score(peer), 20);

    // Not chained to each other, though the first one connects.
    std::vector<CBlockHeader> broken = HeadersOn(chain->Tip(), 3);
    broken[2].hashPrevBlock = broken[0].GetHash();
    EXPECT_FALSE(Receive(peer, broken));
    EXPECT_EQ(Score(peer), 40);

    // Bad proof of work: validation's score.
    std::vector<CBlockHeader> bad = HeadersOn(chain->Tip(), 1);
    while (CheckProofOfWork(bad[0].GetPoWHash(), bad[0].nBits, Params().GetConsensus())) bad[0].nNonce++;
    EXPECT_FALSE(Receive(peer, bad));
    EXPECT_GT(Score(peer), 40);
    LOCK(cs_main);
    EXPECT_EQ(mapBlockIndex.count(bad[0].GetHash()), 0u);
}

TEST_F(HeadersFixture, UnconnectingAnnouncements)
{
    CNode* peer = NewPeer();
    const uint256 nowhere = ArithToUint256(arith_uint256(0xabcdef));
    for (int i = 1; i <= 3; i++) {
        std::vector<CBlockHeader> seven = Headers(nowhere, chain->Tip()->nTime, 7);
        EXPECT_TRUE(Receive(peer, seven));
        auto sent = TakeSentMessages(peer);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, "getheaders");
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->nUnconnectingHeaders, i);
        EXPECT_EQ(State(peer->GetId())->hashUnknownAnnounced, seven.back().GetHash());
    }
    EXPECT_EQ(Score(peer), 0);
    // A connecting valid batch restarts the count.
    EXPECT_TRUE(Receive(peer, HeadersOn(chain->Tip(), 1)));
    {
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->nUnconnectingHeaders, 0);
    }
    // Every tenth in a row costs 20.
    for (int i = 1; i <= 21; i++) {
        EXPECT_TRUE(Receive(peer, Headers(nowhere, chain->Tip()->nTime, 7)));
        EXPECT_EQ(Score(peer), 20 * (i / 10)) << i;
    }

    // Eight such headers are not an announcement: validation decides.
    CNode* other = NewPeer();
    EXPECT_FALSE(Receive(other, Headers(nowhere, chain->Tip()->nTime, 8)));
    LOCK(cs_main);
    EXPECT_EQ(State(other->GetId())->nUnconnectingHeaders, 0);
}

TEST_F(HeadersFixture, DirectFetchNearTip)
{
    TipIsRecent();
    CNode* peer = NewPeer();
    std::vector<CBlockHeader> five = HeadersOn(chain->Tip(), 5);
    EXPECT_TRUE(Receive(peer, five));
    std::vector<CInv> asked = GetData(TakeSentMessages(peer));
    ASSERT_EQ(asked.size(), 5u);
    for (size_t i = 0; i < asked.size(); i++) {
        EXPECT_EQ(asked[i].hash, five[i].GetHash());
        EXPECT_EQ(asked[i].type, int(MSG_BLOCK | MSG_WITNESS_FLAG));
    }
    {
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->pindexPeerBest->GetBlockHash(), five.back().GetHash());
        EXPECT_EQ(State(peer->GetId())->nInFlightCount, 5);
    }
    // Blocks in flight are not asked for again; the peer's free slots cap
    // the rest, earliest first.
    std::vector<CBlockHeader> more = Headers(five.back().GetHash(), five.back().nTime, 12);
    EXPECT_TRUE(Receive(peer, more));
    asked = GetData(TakeSentMessages(peer));
    ASSERT_EQ(asked.size(), size_t(MAX_BLOCKS_IN_FLIGHT_PER_PEER - 5));
    EXPECT_EQ(asked.front().hash, more.front().GetHash());

    // Without a fresh tip nothing is fetched directly.
    SetMockTime(0);
    CNode* late = NewPeer();
    EXPECT_TRUE(Receive(late, HeadersOn(chain->Tip(), 2)));
    EXPECT_TRUE(GetData(TakeSentMessages(late)).empty());
}

TEST_F(HeadersFixture, DirectFetchReorgDepthAndCompact)
{
    TipIsRecent();
    const CBlockIndex* genesis = chainActive.Genesis();
    // 17 missing blocks back to the active chain: still fetched (16 of them).
    CNode* a = NewPeer();
    EXPECT_TRUE(Receive(a, HeadersOn(genesis, 17)));
    EXPECT_EQ(GetData(TakeSentMessages(a)).size(), size_t(MAX_BLOCKS_IN_FLIGHT_PER_PEER));
    // 18: a reorganisation too deep, nothing is asked for.
    CNode* b = NewPeer();
    EXPECT_TRUE(Receive(b, HeadersOn(genesis, 18)));
    EXPECT_TRUE(GetData(TakeSentMessages(b)).empty());
    {
        LOCK(cs_main);
        for (auto it = mapBlocksInFlight.begin(); it != mapBlocksInFlight.end();) MarkBlockAsReceived((it++)->first);
    }

    // A lone block with nothing else in flight, from a peer of our compact
    // version, is asked for as a compact block.
    CNode* c = NewPeer();
    {
        LOCK(cs_main);
        State(c->GetId())->fCompactVersionAgreed = true;
    }
    std::vector<CBlockHeader> one = HeadersOn(chain->Tip(), 1);
    EXPECT_TRUE(Receive(c, one));
    std::vector<CInv> asked = GetData(TakeSentMessages(c));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, int(MSG_CMPCT_BLOCK));
    EXPECT_EQ(asked[0].hash, one[0].GetHash());
    // With that one in flight, the next single block comes in full.
    EXPECT_TRUE(Receive(c, Headers(one[0].GetHash(), one[0].nTime, 1)));
    asked = GetData(TakeSentMessages(c));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, int(MSG_BLOCK | MSG_WITNESS_FLAG));
}

TEST_F(HeadersFixture, BlockIntake)
{
    CNode* first = NewPeer();
    CNode* second = NewPeer();
    const CBlock block = chain->MakeBlock();
    auto send = [&](CNode* node) {
        CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
        s << block;
        EXPECT_TRUE(ProcessBlockMessage(node, s, Params()));
    };
    // Requested from the second peer: processed by force even though the
    // first one delivers it, and the first sender answers for it.
    {
        LOCK(cs_main);
        MarkBlockAsInFlight(second->GetId(), block.GetHash(), Params().GetConsensus());
    }
    send(first);
    EXPECT_EQ(chain->Tip()->GetBlockHash(), block.GetHash());
    EXPECT_GT(first->nLastBlockTime.load(), 0);
    {
        LOCK(cs_main);
        EXPECT_TRUE(mapBlocksInFlight.empty());
        EXPECT_EQ(State(second->GetId())->nInFlightCount, 0);
        EXPECT_EQ(mapBlockSource.at(block.GetHash()), std::make_pair(first->GetId(), true));
    }
    send(second);
    EXPECT_EQ(second->nLastBlockTime.load(), 0); // not new
    LOCK(cs_main);
    EXPECT_EQ(mapBlockSource.at(block.GetHash()).first, first->GetId());
}

TEST_F(HeadersFixture, DispatchIgnoresDuringImport)
{
    CNode* peer = NewPeer();
    std::atomic<bool> interrupt(false);
    fImporting = true;
    CDataStream s = Payload(HeadersOn(chain->Tip(), 1));
    EXPECT_TRUE(ProcessMessage(peer, "headers", s, 0, Params(), *connman, interrupt));
    fImporting = false;
    {
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->pindexPeerBest, nullptr);
    }
    CDataStream t = Payload(HeadersOn(chain->Tip(), 1));
    EXPECT_TRUE(ProcessMessage(peer, "headers", t, 0, Params(), *connman, interrupt));
    LOCK(cs_main);
    EXPECT_NE(State(peer->GetId())->pindexPeerBest, nullptr);
}

TEST_F(HeadersFixture, SendLoopSyncsHeadersThenRequestsBlocks)
{
    CNode* a = NewPeer();
    CNode* b = NewPeer();
    std::atomic<bool> interrupt(false);
    // The fee filter every new peer gets is not what this test is about.
    auto commands = [](const std::vector<std::pair<std::string, std::vector<unsigned char>>>& sent) {
        std::vector<std::string> out;
        for (const auto& msg : sent) {
            if (msg.first != "feefilter") out.push_back(msg.first);
        }
        return out;
    };
    const std::vector<std::string> none;

    // Behind (old best header): only one peer synchronises headers.
    EXPECT_TRUE(SendMessages(a, *connman, interrupt));
    EXPECT_EQ(commands(TakeSentMessages(a)), (std::vector<std::string>{"ping", "getheaders"}));
    EXPECT_TRUE(SendMessages(b, *connman, interrupt));
    EXPECT_EQ(commands(TakeSentMessages(b)), (std::vector<std::string>{"ping"}));
    {
        LOCK(cs_main);
        EXPECT_EQ(nSyncStarted, 1);
    }

    // The headers arrive; the next pass asks for the blocks, each once.
    std::vector<CBlockHeader> five = HeadersOn(chain->Tip(), 5);
    EXPECT_TRUE(Receive(a, five));
    EXPECT_TRUE(GetData(TakeSentMessages(a)).empty()); // the tip is old: no direct fetch
    EXPECT_TRUE(SendMessages(a, *connman, interrupt));
    std::vector<CInv> asked = GetData(TakeSentMessages(a));
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked.front().hash, five.front().GetHash());
    EXPECT_TRUE(SendMessages(a, *connman, interrupt));
    EXPECT_EQ(commands(TakeSentMessages(a)), none);

    // An overdue request drops the peer.
    {
        LOCK(cs_main);
        State(a->GetId())->nDownloadStartTime -= 3600LL * 1000000;
    }
    EXPECT_TRUE(SendMessages(a, *connman, interrupt));
    EXPECT_TRUE(a->fDisconnect);
}

TEST_F(HeadersFixture, FullBatchAsksForMore)
{
    CNode* peer = NewPeer();
    std::vector<CBlockHeader> full = HeadersOn(chain->Tip(), MAX_HEADERS_PER_MESSAGE);
    EXPECT_TRUE(Receive(peer, full));
    auto sent = TakeSentMessages(peer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "getheaders");
    // The locator starts at the last header of the batch; no stop hash.
    CDataStream s(sent[0].second, SERTYPE_NETWORK, PROTOCOL_VERSION);
    CBlockLocator locator;
    uint256 stop;
    s >> locator >> stop;
    ASSERT_FALSE(locator.vHashes.empty());
    EXPECT_EQ(locator.vHashes.front(), full.back().GetHash());
    EXPECT_TRUE(stop.IsNull());
    LOCK(cs_main);
    EXPECT_EQ(State(peer->GetId())->pindexPeerBest->GetBlockHash(), full.back().GetHash());
}

} // namespace
