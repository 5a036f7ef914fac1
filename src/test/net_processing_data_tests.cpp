// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Inventory, data requests and locators on a real regression-test chain:
// what ProcessGetData answers per call, which side-chain and historical
// blocks it refuses, the unreadable stored block, the relay map and the
// "mempool" gate; "inv", "getblocks" and the requests of the send loop.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/powrecord.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/netframe.h>
#include <test/helpers/peerlogic.h>
#include <test/helpers/sentmessages.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class DataFixture : public PeerLogicFixture
{
protected:
    void Request(CNode* peer, const std::vector<CInv>& items)
    {
        CDataStream s = Stream();
        s << items;
        ASSERT_TRUE(Receive(peer, "getdata", s));
    }
    void Serve(CNode* peer) { ProcessGetData(peer, Params().GetConsensus(), *connman, interrupt); }

    static std::vector<uint256> BlockIds(const SentMessages& sent)
    {
        std::vector<uint256> out;
        for (const CBlock& block : Parse<CBlock>(sent, "block")) out.push_back(block.GetHash());
        return out;
    }

public:
    // Requests the block from a new peer: whether it was sent; a refusal
    // must be logged as an ignored old block.
    bool ServedAndLogged(const CInv& inv)
    {
        CNode* peer = NewPeer();
        const std::string log = CaptureLog([&] { Request(peer, {inv}); });
        const bool fServed = BlockIds(TakeSentMessages(peer)).size() == 1;
        EXPECT_EQ(log.find("ignoring request from peer=") == std::string::npos, fServed) << log;
        return fServed;
    }

protected:
    CInv BlockInv(int nHeight)
    {
        LOCK(cs_main);
        return CInv(MSG_BLOCK, chainActive[nHeight]->GetBlockHash());
    }
};

TEST_F(DataFixture, OneBlockPerCallInRequestOrder)
{
    chain->MineEmpty(4);
    CNode* peer = NewPeer();
    const CInv tx(MSG_TX, uint256S("0x1234"));
    Request(peer, {BlockInv(1), BlockInv(2), tx, BlockInv(3)});

    // The first call (inside the handler) answers block 1 only.
    std::vector<std::vector<uint256>> perCall;
    std::vector<std::string> commands;
    auto sent = TakeSentMessages(peer);
    perCall.push_back(BlockIds(sent));
    EXPECT_EQ(peer->vRecvGetData.size(), 3u);
    for (int i = 0; i < 3; i++) {
        Serve(peer);
        sent = TakeSentMessages(peer);
        perCall.push_back(BlockIds(sent));
        for (const std::string& c : Commands(sent)) commands.push_back(c);
    }
    const std::vector<std::vector<uint256>> want = {{BlockInv(1).hash}, {BlockInv(2).hash}, {BlockInv(3).hash}, {}};
    EXPECT_EQ(perCall, want);
    // The unknown transaction's "notfound" closes the pass that reached it,
    // after that pass's block.
    EXPECT_EQ(commands, (std::vector<std::string>{"block", "block", "notfound"}));
    EXPECT_TRUE(peer->vRecvGetData.empty());

    // ProcessMessages serves the queue before reading anything new, and
    // reports more work while some of it is left.
    Request(peer, {BlockInv(1), BlockInv(2), BlockInv(3)});
    TakeSentMessages(peer);
    EXPECT_TRUE(ProcessMessages(peer, *connman, interrupt));
    EXPECT_EQ(BlockIds(TakeSentMessages(peer)), std::vector<uint256>{BlockInv(2).hash});
    EXPECT_EQ(peer->vRecvGetData.size(), 1u);
}

TEST_F(DataFixture, FullSendQueueAndInterruptLeaveTheQueue)
{
    chain->MineEmpty(2);
    CNode* peer = NewPeer();
    peer->vRecvGetData.push_back(CInv(MSG_TX, uint256S("0x01")));
    peer->vRecvGetData.push_back(BlockInv(1));

    interrupt = true;
    Serve(peer);
    EXPECT_EQ(peer->vRecvGetData.size(), 2u);
    EXPECT_TRUE(TakeSentMessages(peer).empty()); // no notfound either
    interrupt = false;

    peer->fPauseSend = true;
    Serve(peer);
    EXPECT_EQ(peer->vRecvGetData.size(), 2u);
    peer->fPauseSend = false;
    Serve(peer);
    EXPECT_TRUE(peer->vRecvGetData.empty());
    EXPECT_EQ(Commands(TakeSentMessages(peer)), (std::vector<std::string>{"block", "notfound"}));
}

// A side-chain block that was connected and then reorganised away, with
// the best header nAge seconds younger: whether it is served.
bool ServesSideChainBlock(DataFixture& f, ChainBuilder& chain, int64_t nAge)
{
    const int64_t nT0 = chain.Tip()->GetMedianTimePast() + 1;
    BlockOptions opts;
    opts.nTime = nT0;
    const CBlock side = chain.Mine({}, opts);
    CValidationState state;
    EXPECT_TRUE(chain.Disconnect(state));
    SetMockTime(nT0 + nAge);
    for (int i = 0; i < 2; i++) {
        opts.nTime = nT0 + nAge - 1 + i;
        chain.Mine({}, opts);
    }
    {
        LOCK(cs_main);
        EXPECT_FALSE(chainActive.Contains(mapBlockIndex[side.GetHash()]));
        EXPECT_TRUE(mapBlockIndex[side.GetHash()]->IsValid(BLOCK_VALID_SCRIPTS));
        pindexBestHeader = chainActive.Tip();
    }
    return f.ServedAndLogged(CInv(MSG_BLOCK, side.GetHash()));
}

TEST_F(DataFixture, SideChainBlock29DaysOldIsServed)
{
    EXPECT_TRUE(ServesSideChainBlock(*this, *chain, 29 * 24 * 60 * 60));
}

TEST_F(DataFixture, SideChainBlock30DaysOldIsRefused)
{
    EXPECT_FALSE(ServesSideChainBlock(*this, *chain, 30 * 24 * 60 * 60));
}

TEST_F(DataFixture, UploadTargetAndHistoricalBlocks)
{
    chain->MineEmpty(3); // genesis-era times: historical
    BlockOptions opts;
    opts.nTime = GetTime() - 24 * 60 * 60;
    chain->Mine({}, opts); // a day old
    opts.nTime = GetTime();
    chain->Mine({}, opts);
    {
        LOCK(cs_main);
        pindexBestHeader = chainActive.Tip();
    }
    connman->SetMaxOutboundTarget(1);
    connman->RecordBytesSent(1000000);
    ASSERT_TRUE(connman->OutboundTargetReached(true));

    struct Case {
        int nHeight;
        bool fWhitelisted;
        uint32_t nType;
        bool fServed;
    };
    for (const Case& c : {Case{1, true, MSG_BLOCK, true}, Case{1, false, MSG_BLOCK, false}, Case{4, false, MSG_BLOCK, true},
                          Case{4, false, MSG_FILTERED_BLOCK, false}}) {
        CNode* peer = NewPeer();
        peer->fWhitelisted = c.fWhitelisted;
        Request(peer, {CInv(c.nType, BlockInv(c.nHeight).hash)});
        const SentMessages sent = TakeSentMessages(peer);
        EXPECT_EQ(BlockIds(sent).size(), c.fServed ? 1u : 0u) << c.nHeight << " " << c.fWhitelisted;
        EXPECT_EQ(peer->fDisconnect.load(), !c.fServed) << c.nHeight << " " << c.fWhitelisted;
    }
}

// A block the index holds but the file no longer does is refused to the
// peer with "notfound" (the node keeps running and serves the rest), the
// file and position are logged once, and the block-tree database records
// the damage for the next start.
TEST_F(DataFixture, UnreadableStoredBlockIsRefusedAndRecorded)
{
    chain->MineEmpty(2);
    CDiskBlockPos pos;
    {
        LOCK(cs_main);
        ASSERT_TRUE(FlushBlockFile());
        pos = chainActive[1]->GetBlockPos();
    }
    // Damage the stored header: the block read back no longer has its id.
    FILE* file = OpenBlockFile(pos);
    ASSERT_NE(file, nullptr);
    std::fseek(file, pos.nPos + 8, SEEK_SET);
    std::fputc(0x5a, file);
    std::fclose(file);

    CNode* peer = NewPeer();
    bool fDamaged = false;
    ASSERT_FALSE(pblocktree->ReadFlag(DAMAGED_BLOCK_FILES_FLAG, fDamaged));
    const std::string log = CaptureLog([&] { Request(peer, {BlockInv(1), CInv(MSG_TX, uint256S("0x02"))}); });
    EXPECT_FALSE(ShutdownRequested());
    EXPECT_NE(log.find(strprintf("The block data of block %s in blk00000.dat at position %u cannot be read",
                                 BlockInv(1).hash.ToString(), pos.nPos)),
              std::string::npos)
        << log;
    EXPECT_TRUE(pblocktree->ReadFlag(DAMAGED_BLOCK_FILES_FLAG, fDamaged) && fDamaged);
    EXPECT_EQ(Commands(TakeSentMessages(peer)), std::vector<std::string>{"notfound"});
    // The transaction after it, then a good block; asking again logs nothing.
    Serve(peer);
    EXPECT_EQ(Commands(TakeSentMessages(peer)), std::vector<std::string>{"notfound"});
    Request(peer, {BlockInv(2)});
    EXPECT_EQ(BlockIds(TakeSentMessages(peer)).size(), 1u);
    EXPECT_EQ(CaptureLog([&] { Request(peer, {BlockInv(1)}); }).find("cannot be read"), std::string::npos);
    EXPECT_EQ(Commands(TakeSentMessages(peer)), std::vector<std::string>{"notfound"});
    EXPECT_FALSE(ShutdownRequested());
}

TEST_F(DataFixture, TransactionsFromRelayMapOrAfterMempoolRequest)
{
    chain->MineEmpty(COINBASE_MATURITY + 1);
    CMutableTransaction mtx = chain->Spend({chain->CoinbaseOutpoint(1)}, {CTxOut(DORNIELS_PER_COIN, chain->Script())});
    const SharedTransaction tx = MakeSharedTransaction(mtx);
    {
        LOCK(cs_main);
        CValidationState state;
        bool fMissing = false;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, tx, false, &fMissing)) << FormatStateMessage(state);
    }
    const CInv inv(MSG_TX, tx->GetHash());

    // In the pool but never announced to this peer: not revealed.
    CNode* peer = NewPeer();
    Request(peer, {inv});
    EXPECT_EQ(Commands(TakeSentMessages(peer)), std::vector<std::string>{"notfound"});

    // After its "mempool" request the pool answers for what it could show.
    peer->timeLastMempoolReq = GetTime() + 1;
    Request(peer, {inv});
    auto served = Parse<CMutableTransaction>(TakeSentMessages(peer), "tx");
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0].GetHash(), tx->GetHash());

    // From the relay map for anyone.
    CNode* other = NewPeer();
    {
        LOCK(cs_main);
        mapRelay[tx->GetHash()] = tx;
    }
    Request(other, {inv});
    EXPECT_EQ(Commands(TakeSentMessages(other)), std::vector<std::string>{"tx"});
}

TEST_F(DataFixture, MempoolRequestGate)
{
    struct Case {
        ServiceFlags local;
        bool fWhitelisted;
        bool fDisconnected;
    };
    for (const Case& c : {Case{NODE_NETWORK, false, true}, Case{NODE_NETWORK, true, false},
                          Case{ServiceFlags(NODE_NETWORK | NODE_BLOOM), false, false}}) {
        CNode* peer = NewPeer(true, c.local);
        peer->fWhitelisted = c.fWhitelisted;
        EXPECT_TRUE(Receive(peer, "mempool", Stream()));
        EXPECT_EQ(peer->fDisconnect.load(), c.fDisconnected);
        LOCK(peer->cs_inventory);
        EXPECT_EQ(peer->fSendMempool, !c.fDisconnected);
    }
}

TEST_F(DataFixture, GetBlocks)
{
    chain->MineEmpty(620);
    CNode* peer = NewPeer();
    auto ask = [&](int nFrom, const uint256& stop) {
        CDataStream s = Stream();
        {
            LOCK(cs_main);
            s << chainActive.GetLocator(chainActive[nFrom]) << stop;
        }
        EXPECT_TRUE(Receive(peer, "getblocks", s));
        LOCK(peer->cs_inventory);
        std::vector<uint256> out = peer->vInventoryBlockToSend;
        peer->vInventoryBlockToSend.clear();
        return out;
    };

    EXPECT_TRUE(ask(620, uint256()).empty());
    EXPECT_TRUE(peer->hashContinue.IsNull());

    std::vector<uint256> got = ask(20, uint256());
    ASSERT_EQ(got.size(), 500u);
    EXPECT_EQ(got.front(), BlockInv(21).hash);
    EXPECT_EQ(got.back(), BlockInv(520).hash);
    EXPECT_EQ(peer->hashContinue, BlockInv(520).hash);

    // The stop block itself is not announced.
    peer->hashContinue.SetNull();
    got = ask(600, BlockInv(605).hash);
    EXPECT_EQ(got.size(), 4u);
    EXPECT_TRUE(peer->hashContinue.IsNull());
}

TEST_F(DataFixture, InvAnnouncements)
{
    chain->MineEmpty(2);
    CNode* peer = NewPeer();
    const uint256 unknown = uint256S("0xabcdef");
    auto announce = [&](const CInv& inv) {
        CDataStream s = Stream();
        s << std::vector<CInv>{inv};
        EXPECT_TRUE(Receive(peer, "inv", s));
        return TakeSentMessages(peer);
    };

    // An unknown block: headers first, never the block.
    SentMessages sent = announce(CInv(MSG_BLOCK, unknown));
    ASSERT_EQ(Commands(sent), std::vector<std::string>{"getheaders"});
    {
        CDataStream s(sent[0].second, SERTYPE_NETWORK, PROTOCOL_VERSION);
        CBlockLocator locator;
        uint256 stop;
        s >> locator >> stop;
        EXPECT_EQ(stop, unknown);
        LOCK(cs_main);
        EXPECT_EQ(State(peer->GetId())->hashUnknownAnnounced, unknown);
    }
    // In flight from someone: nothing.
    {
        LOCK(cs_main);
        MarkBlockAsInFlight(peer->GetId(), unknown, Params().GetConsensus());
    }
    EXPECT_TRUE(announce(CInv(MSG_BLOCK, unknown)).empty());

    // A transaction is scheduled for request only outside initial download
    // and unless we relay no transactions (whitelisted peers may).
    const CInv tx(MSG_TX, uint256S("0x77"));
    SetMockTime(chain->Tip()->GetBlockTime());
    const bool fIBD = IsInitialBlockDownload();
    fRelayTxes = false;
    std::string log = CaptureLog([&] { announce(tx); });
    EXPECT_NE(log.find("inv sent in violation of protocol"), std::string::npos) << log;
    EXPECT_TRUE(peer->setAskFor.empty());
    peer->fWhitelisted = true;
    announce(tx);
    EXPECT_EQ(peer->setAskFor.count(tx.hash), fIBD ? 0u : 1u);
    fRelayTxes = true;
}

TEST_F(DataFixture, OversizedInventoryScores)
{
    CNode* peer = NewPeer();
    for (const char* command : {"inv", "getdata"}) {
        const int before = Score(peer);
        CDataStream s = Stream();
        s << std::vector<CInv>(MAX_INV_SZ + 1, CInv(MSG_TX, uint256S("0x01")));
        std::string log = CaptureLog([&] { EXPECT_FALSE(Receive(peer, command, s)); });
        EXPECT_EQ(Score(peer), before + 20) << command;
        EXPECT_NE(log.find(std::string("message ") + command + " size() = 50001"), std::string::npos) << log;
    }
    EXPECT_TRUE(peer->vRecvGetData.empty());
}

// The send loop asks for announced items once they are due, and not for
// what it has meanwhile.
TEST_F(DataFixture, SendLoopRequestsAskedForItems)
{
    chain->MineEmpty(1);
    CNode* peer = NewPeer();
    const CInv wanted(MSG_TX, uint256S("0x51"));
    const CInv had(MSG_BLOCK, Params().GenesisBlock().GetHash());
    {
        LOCK(cs_main);
        peer->AskFor(wanted);
        peer->AskFor(had);
    }
    SendMessages(peer, *connman, interrupt);
    std::vector<CInv> requested;
    for (const auto& v : Parse<std::vector<CInv>>(TakeSentMessages(peer), "getdata")) {
        requested.insert(requested.end(), v.begin(), v.end());
    }
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0].hash, wanted.hash);
    EXPECT_TRUE(peer->mapAskFor.empty());
    EXPECT_EQ(peer->setAskFor.count(had.hash), 0u);
    EXPECT_EQ(peer->setAskFor.count(wanted.hash), 1u);
}

} // namespace

// A peer that walks up the chain block by block has the headers of the
// blocks after the one it asks for checked ahead, up to 16 beyond it, each
// once; a request elsewhere only moves the window there.
TEST_F(DataFixture, SequentialRequestsWarmTheFollowingHeaders)
{
    chain->MineEmpty(40);
    powWarmer.Start(2);
    CNode* peer = NewPeer();
    ClearProofOfWorkRecord();
    struct Step {
        int nHeight;
        size_t nRecord; // headers in the record afterwards
    };
    // Each served block is checked on reading (one more entry); 6 warms 7 to
    // 22, 7 adds 23, 30 starts over, 31 warms 32 to 40 (the tip).
    const Step steps[] = {{5, 1}, {6, 18}, {7, 19}, {30, 20}, {31, 30}, {32, 30}};
    for (const Step& step : steps) {
        Request(peer, {BlockInv(step.nHeight)});
        EXPECT_EQ(BlockIds(TakeSentMessages(peer)), std::vector<uint256>{BlockInv(step.nHeight).hash});
        powWarmer.WaitIdle();
        EXPECT_EQ(ProofOfWorkRecordSize(), step.nRecord) << "after block " << step.nHeight;
    }
    powWarmer.Stop();
}

// Messages waiting in a peer's queue behind the one being handled: the
// headers of a "headers" batch and of the stored blocks a "getdata" asks for
// are checked ahead as soon as the message handler takes the message before
// them, each queued message looked at once.
TEST_F(DataFixture, QueuedHeadersAndRequestsAreCheckedAhead)
{
    chain->MineEmpty(6);
    std::vector<CBlockHeader> headers;
    {
        LOCK(cs_main);
        const CBlockIndex* tip = chainActive.Tip();
        uint256 prev = tip->GetBlockHash();
        for (int i = 0; i < 20; i++) {
            CBlockHeader h;
            h.nVersion = 0x20000000;
            h.hashPrevBlock = prev;
            h.hashMerkleRoot = uint256S("77");
            h.nTime = tip->nTime + 1 + i;
            h.nBits = tip->nBits;
            while (!CheckProofOfWork(h.GetPoWHash(), h.nBits, Params().GetConsensus())) h.nNonce++;
            headers.push_back(h);
            prev = h.GetHash();
        }
    }
    CNode* peer = NewPeer();
    powWarmer.Start(2);
    ClearProofOfWorkRecord();

    CDataStream headersMsg = Stream();
    WriteCompactSize(headersMsg, headers.size());
    for (const CBlockHeader& h : headers) {
        headersMsg << h;
        WriteCompactSize(headersMsg, 0);
    }
    CDataStream getdataMsg = Stream();
    getdataMsg << std::vector<CInv>{BlockInv(2), BlockInv(3), CInv(MSG_TX, uint256S("0x55")), BlockInv(4)};
    std::vector<unsigned char> bytes = FrameMessage(*connman, "ping", std::vector<unsigned char>(8, 7));
    for (const auto& msg : {std::make_pair("headers", &headersMsg), std::make_pair("getdata", &getdataMsg)}) {
        const std::vector<unsigned char> framed =
            FrameMessage(*connman, msg.first, std::vector<unsigned char>(msg.second->begin(), msg.second->end()));
        bytes.insert(bytes.end(), framed.begin(), framed.end());
    }
    bool fComplete = false;
    ASSERT_TRUE(peer->ReceiveMsgBytes(reinterpret_cast<const char*>(bytes.data()), bytes.size(), fComplete));
    ASSERT_TRUE(fComplete);
    connman->HandOverCompleteMessages(peer);

    // Handling the "ping" looks at the two behind it.
    EXPECT_TRUE(ProcessMessages(peer, *connman, interrupt));
    powWarmer.WaitIdle();
    EXPECT_EQ(ProofOfWorkRecordSize(), headers.size() + 3);
    {
        LOCK(peer->cs_vProcessMsg);
        EXPECT_EQ(peer->vProcessMsg.size(), 2u);
        EXPECT_EQ(peer->nProcessMsgLookedAt, 2u);
    }
    // The batch itself then finds every header checked, and the blocks are
    // served as usual.
    TakeSentMessages(peer); // the "pong"
    std::vector<uint256> served;
    for (int i = 0; i < 10; i++) {
        ProcessMessages(peer, *connman, interrupt);
        for (const uint256& id : BlockIds(TakeSentMessages(peer))) served.push_back(id);
    }
    powWarmer.WaitIdle();
    // Serving 3 right after 2 also warmed the blocks after it up to the
    // tip (5 and 6).
    EXPECT_EQ(ProofOfWorkRecordSize(), headers.size() + 5);
    {
        LOCK(cs_main);
        EXPECT_EQ(pindexBestHeader->GetBlockHash(), headers.back().GetHash());
    }
    EXPECT_EQ(served, (std::vector<uint256>{BlockInv(2).hash, BlockInv(3).hash, BlockInv(4).hash}));
    LOCK(peer->cs_vProcessMsg);
    EXPECT_TRUE(peer->vProcessMsg.empty());
    EXPECT_EQ(peer->nProcessMsgLookedAt, 0u);
    powWarmer.Stop();
}
