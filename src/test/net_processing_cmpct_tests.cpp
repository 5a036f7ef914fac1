// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Compact blocks on a real regression-test chain with peers that have no
// socket: short ids and keys against an independent Python model (with
// SipHash-2-4 checked against its paper's vectors), compact blocks built in
// Python and rebuilt by the node, the missing transactions by
// "getblocktxn"/"blocktxn", the edge cases of the encodings and handlers,
// and the early push to high-bandwidth peers.

#include <net/blockencodings.h>
#include <net/net_processing.h>

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <net/netmessagemaker.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/peerlogic.h>
#include <test/helpers/python.h>
#include <test/helpers/sentmessages.h>
#include <util/strencodings.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

const CAmount FEE = 100000;

class CmpctFixture : public LiveChainFixture
{
protected:

    // A fresh spend of the next mature coinbase.
    CMutableTransaction NewTx()
    {
        COutPoint prevout = chain->CoinbaseOutpoint(nextCoin++);
        return chain->Spend({prevout}, {CTxOut(chain->OutputFor(prevout).nValue - FEE, chain->Script())});
    }
    // A peer that offers compact blocks (version 1: we offer no witness).
    CNode* CmpctPeer(bool fHighBandwidth = false)
    {
        CNode* peer = NewPeer();
        CDataStream s = Stream();
        s << fHighBandwidth << uint64_t(1);
        EXPECT_TRUE(Receive(peer, "sendcmpct", s));
        TakeSentMessages(peer);
        return peer;
    }
    static std::string Hex(const CBlock& block)
    {
        CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
        s << block;
        return HexStr(s.begin(), s.end());
    }
    static CDataStream FromHex(const std::string& hex)
    {
        std::vector<unsigned char> b = ParseHex(hex);
        return CDataStream(b, SERTYPE_NETWORK, PROTOCOL_VERSION);
    }
    // The Python model's "cmpctblock" of the block with those positions
    // prefilled.
    static CDataStream PyCmpct(const CBlock& block, const std::string& prefill = "0")
    {
        std::string out = RunPython("cmpct_ref.py", "build " + Hex(block) + " 7 " + prefill + "\n");
        return FromHex(out.substr(0, out.find('\n')));
    }
    bool AtTip(const CBlock& block)
    {
        LOCK(cs_main);
        return chainActive.Tip()->GetBlockHash() == block.GetHash();
    }
    CBlock BlockOf(const std::vector<CMutableTransaction>& txs)
    {
        BlockOptions opts;
        opts.nTime = GetTime();
        return chain->MakeBlock(txs, opts);
    }

    int nextCoin = 1;
};

TEST_F(CmpctFixture, KeysAndShortIdsMatchPythonModel)
{
    std::vector<CMutableTransaction> txs;
    for (int i = 0; i < 5; i++) txs.push_back(NewTx());
    CBlock block = BlockOf(txs);
    std::istringstream out(RunPython("cmpct_ref.py", "block " + Hex(block) + " 1234567890123456789\n"));
    uint64_t k0, k1;
    std::string payload;
    out >> k0 >> k1 >> payload;

    CDataStream s = FromHex(payload);
    CBlockHeaderAndShortTxIDs cmpct;
    s >> cmpct;
    EXPECT_EQ(cmpct.Key0(), k0);
    EXPECT_EQ(cmpct.Key1(), k1);
    EXPECT_EQ(cmpct.Nonce(), 1234567890123456789ULL);
    ASSERT_EQ(cmpct.ShortIDs().size(), txs.size());
    for (size_t i = 0; i < txs.size(); i++) {
        std::string id;
        out >> id;
        EXPECT_EQ(strprintf("%x", cmpct.GetShortID(block.vtx[i + 1]->GetWitnessHash())), id);
        EXPECT_EQ(cmpct.ShortIDs()[i] >> 48, 0u);
    }
    // Our own construction writes the same layout: re-reading it gives
    // the ids of the same transactions under its own nonce.
    CBlockHeaderAndShortTxIDs ours(block, true);
    CDataStream w = Stream();
    w << ours;
    CBlockHeaderAndShortTxIDs back;
    w >> back;
    EXPECT_EQ(back.ShortIDs(), ours.ShortIDs());
    EXPECT_EQ(back.Key0(), ours.Key0());
    ASSERT_EQ(back.Prefilled().size(), 1u);
    EXPECT_EQ(back.Prefilled()[0].tx->GetHash(), block.vtx[0]->GetHash());
}

TEST_F(CmpctFixture, PooledBlockIsRebuiltWithoutRequest)
{
    std::vector<CMutableTransaction> txs;
    for (int i = 0; i < 4; i++) {
        txs.push_back(NewTx());
        ToPool(txs.back());
    }
    CBlock block = BlockOf(txs);
    CNode* peer = CmpctPeer();
    CDataStream s = PyCmpct(block);
    ASSERT_TRUE(Receive(peer, "cmpctblock", s));
    EXPECT_TRUE(AtTip(block));
    for (const std::string& c : Commands(TakeSentMessages(peer))) EXPECT_NE(c, "getblocktxn");
    EXPECT_EQ(Score(peer), 0);
}

TEST_F(CmpctFixture, MissingTransactionsComeByBlockTxn)
{
    std::vector<CMutableTransaction> txs;
    for (int i = 0; i < 4; i++) txs.push_back(NewTx());
    ToPool(txs[0]);
    ToPool(txs[2]);
    CBlock block = BlockOf(txs);
    CNode* peer = CmpctPeer();
    CDataStream s = PyCmpct(block);
    ASSERT_TRUE(Receive(peer, "cmpctblock", s));
    auto reqs = Parse<BlockTransactionsRequest>(TakeSentMessages(peer), "getblocktxn");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].blockHash, block.GetHash());
    EXPECT_EQ(reqs[0].indexes, (std::vector<uint16_t>{2, 4}));
    EXPECT_FALSE(AtTip(block));

    // A "blocktxn" from another peer is not what we asked for.
    CNode* other = CmpctPeer();
    BlockTransactions resp(reqs[0]);
    resp.txs = {block.vtx[2], block.vtx[4]};
    CDataStream r = Stream();
    r << resp;
    {
        CDataStream r2 = r;
        std::string log = CaptureLog([&] { EXPECT_TRUE(Receive(other, "blocktxn", r2)); });
        EXPECT_NE(log.find("sent us block transactions for block we weren't expecting"), std::string::npos);
    }
    EXPECT_EQ(Score(other), 0);
    EXPECT_FALSE(AtTip(block));

    ASSERT_TRUE(Receive(peer, "blocktxn", r));
    EXPECT_TRUE(AtTip(block));
    EXPECT_EQ(Score(peer), 0);
}

TEST_F(CmpctFixture, BlockTxnThatDoesNotFitCostsTheSender)
{
    std::vector<CMutableTransaction> txs = {NewTx(), NewTx()};
    CBlock block = BlockOf(txs);
    CNode* peer = CmpctPeer();
    CDataStream s = PyCmpct(block);
    ASSERT_TRUE(Receive(peer, "cmpctblock", s));
    auto reqs = Parse<BlockTransactionsRequest>(TakeSentMessages(peer), "getblocktxn");
    ASSERT_EQ(reqs.size(), 1u);
    BlockTransactions resp(reqs[0]);
    resp.txs = {block.vtx[1]}; // one too few
    CDataStream r = Stream();
    r << resp;
    std::string log = CaptureLog([&] { EXPECT_TRUE(Receive(peer, "blocktxn", r)); });
    EXPECT_NE(log.find("sent us invalid compact block/non-matching block transactions"), std::string::npos);
    EXPECT_EQ(Score(peer), 100);
    LOCK(cs_main);
    EXPECT_EQ(mapBlocksInFlight.count(block.GetHash()), 0u);
}

// The edge cases of the wire forms and of reconstruction, one row each.
TEST_F(CmpctFixture, EncodingEdgeCases)
{
    struct Row {
        const char* name;
        std::string hex;      // payload
        bool fRequest;        // a "getblocktxn" payload, else "cmpctblock"
        const char* expected; // stream error, or "" for none
    };
    std::string header = std::string(160, '1');
    std::string nonce = "0700000000000000";
    // A minimal transaction: version, one input, no outputs, lock time.
    std::string tx = "01000000" "01" + std::string(64, '2') + "00000000" "00" "ffffffff" "00" "00000000";
    const std::vector<Row> rows = {
        {"prefilled index past 16 bits", header + nonce + "00" "01" "fe00000100" + tx, false, "index overflowed 16-bits"},
        {"request value past 16 bits", std::string(64, '0') + "01" "fe00000100", true, "index overflowed 16 bits"},
        {"request positions past 16 bits", std::string(64, '0') + "02" "fdffff" "00", true, "indexes overflowed 16 bits"},
        {"huge short id count without data", header + nonce + "fe40420f00", false, "end of data"},
        {"request of 65535 alone", std::string(64, '0') + "01" "fdffff", true, ""},
    };
    for (const Row& row : rows) {
        CDataStream s = FromHex(row.hex);
        std::string what;
        try {
            if (row.fRequest) {
                BlockTransactionsRequest req;
                s >> req;
            } else {
                CBlockHeaderAndShortTxIDs c;
                s >> c;
            }
        } catch (const std::exception& e) {
            what = e.what();
        }
        if (*row.expected) {
            EXPECT_NE(what.find(row.expected), std::string::npos) << row.name << ": " << what;
        } else {
            EXPECT_EQ(what, "") << row.name;
        }
    }
}

TEST_F(CmpctFixture, ReconstructionEdgeCases)
{
    std::vector<CMutableTransaction> txs = {NewTx(), NewTx(), NewTx()};
    CBlock block = BlockOf(txs);
    LOCK(cs_main);
    // Prefilled 0, 0, 0 lands at positions 0, 1, 2: a full block.
    {
        CDataStream s = PyCmpct(block, "0,1,2,3");
        CBlockHeaderAndShortTxIDs c;
        s >> c;
        PartiallyDownloadedBlock pdb(&mempool);
        ASSERT_EQ(pdb.InitData(c, {}), READ_OK);
        for (size_t i = 0; i < 4; i++) EXPECT_TRUE(pdb.IsTxAvailable(i));
        CBlock out;
        EXPECT_EQ(pdb.FillBlock(out, {}), READ_OK);
        EXPECT_EQ(out.GetHash(), block.GetHash());
        // One transaction more than needed.
        PartiallyDownloadedBlock again(&mempool);
        ASSERT_EQ(again.InitData(c, {}), READ_OK);
        EXPECT_EQ(again.FillBlock(out, {block.vtx[1]}), READ_INVALID);
    }
    // Supplied in the wrong order: the merkle root does not match.
    {
        CDataStream s = PyCmpct(block);
        CBlockHeaderAndShortTxIDs c;
        s >> c;
        PartiallyDownloadedBlock pdb(&mempool);
        ASSERT_EQ(pdb.InitData(c, {}), READ_OK);
        CBlock out;
        EXPECT_EQ(pdb.FillBlock(out, {block.vtx[2], block.vtx[1], block.vtx[3]}), READ_COLLISION);
    }
    // The same transaction in the extra ring twice is no conflict.
    {
        CDataStream s = PyCmpct(block);
        CBlockHeaderAndShortTxIDs c;
        s >> c;
        PartiallyDownloadedBlock pdb(&mempool);
        std::vector<std::pair<uint256, SharedTransaction>> extra = {
            {block.vtx[1]->GetWitnessHash(), block.vtx[1]}, {block.vtx[1]->GetWitnessHash(), block.vtx[1]}};
        ASSERT_EQ(pdb.InitData(c, extra), READ_OK);
        EXPECT_TRUE(pdb.IsTxAvailable(1));
        EXPECT_EQ(pdb.CountFromExtra(), 1u);
    }
    // Positions past 65,535: a transaction at hand lands in its own slot,
    // not in the one 65,536 places before it.
    {
        const size_t count = 70000, at = 66000; // short ids; the pooled one
        auto Make = [&](uint64_t pooledId) {
            CDataStream s(SERTYPE_NETWORK, PROTOCOL_VERSION);
            s << block.GetBlockHeader() << uint64_t(7);
            WriteCompactSize(s, count);
            for (uint64_t i = 0; i < count; i++) {
                const uint64_t id = i == at ? pooledId : i + (uint64_t(1) << 40);
                s << uint32_t(id & 0xffffffff) << uint16_t(id >> 32);
            }
            WriteCompactSize(s, 1);
            s << PrefilledTransaction{0, block.vtx[0]};
            CBlockHeaderAndShortTxIDs c;
            s >> c;
            return c;
        };
        const uint64_t id = Make(0).GetShortID(block.vtx[1]->GetWitnessHash());
        const CBlockHeaderAndShortTxIDs c = Make(id);
        PartiallyDownloadedBlock pdb(&mempool);
        ASSERT_EQ(pdb.InitData(c, {{block.vtx[1]->GetWitnessHash(), block.vtx[1]}}), READ_OK);
        EXPECT_EQ(pdb.CountFromExtra(), 1u);
        EXPECT_TRUE(pdb.IsTxAvailable(at + 1));
        EXPECT_FALSE(pdb.IsTxAvailable(at + 1 - 65536));
    }
    // Null header; no transactions at all.
    {
        CBlockHeaderAndShortTxIDs empty;
        PartiallyDownloadedBlock pdb(&mempool);
        EXPECT_EQ(pdb.InitData(empty, {}), READ_INVALID);
    }
}

// Node-level edge cases: duplicate short ids ask for the full block, an
// invalid compact block costs 100, out-of-range and deep "getblocktxn".
TEST_F(CmpctFixture, RelayEdgeCases)
{
    // Duplicate short ids: the same transaction twice.
    {
        std::vector<CMutableTransaction> txs = {NewTx()};
        CBlock block = BlockOf(txs);
        block.vtx.push_back(block.vtx[1]);
        CNode* peer = CmpctPeer();
        CDataStream s = PyCmpct(block);
        ASSERT_TRUE(Receive(peer, "cmpctblock", s));
        auto invs = Parse<std::vector<CInv>>(TakeSentMessages(peer), "getdata");
        ASSERT_EQ(invs.size(), 1u);
        EXPECT_EQ(invs[0][0].type & 0xff, MSG_BLOCK);
        EXPECT_EQ(invs[0][0].hash, block.GetHash());
        EXPECT_EQ(Score(peer), 0);
    }
    // Missing positions past 65,535, which "getblocktxn" cannot name: the
    // full block is asked for, with no request of wrapped positions.
    {
        CBlock block = BlockOf({});
        CNode* peer = CmpctPeer();
        CDataStream s = Stream();
        s << block.GetBlockHeader() << uint64_t(7);
        WriteCompactSize(s, 70000);
        for (uint64_t i = 0; i < 70000; i++) s << uint32_t(i) << uint16_t(1);
        WriteCompactSize(s, 1);
        s << PrefilledTransaction{0, block.vtx[0]};
        ASSERT_TRUE(Receive(peer, "cmpctblock", s));
        const auto sent = TakeSentMessages(peer);
        EXPECT_EQ(Commands(sent), std::vector<std::string>{"getdata"});
        auto invs = Parse<std::vector<CInv>>(sent, "getdata");
        ASSERT_EQ(invs.size(), 1u);
        EXPECT_EQ(invs[0][0].hash, block.GetHash());
        EXPECT_EQ(Score(peer), 0);
    }
    // A prefilled position past the end of the block.
    {
        CBlock block = BlockOf({});
        CNode* peer = CmpctPeer();
        CDataStream s = Stream();
        s << block.GetBlockHeader() << uint64_t(7);
        WriteCompactSize(s, 0);
        WriteCompactSize(s, 1);
        WriteCompactSize(s, 5);
        s << block.vtx[0];
        std::string log = CaptureLog([&] { EXPECT_TRUE(Receive(peer, "cmpctblock", s)); });
        EXPECT_NE(log.find("sent us invalid compact block\n"), std::string::npos);
        EXPECT_EQ(Score(peer), 100);
    }
    // getblocktxn: at the tip, out of range, 10 and 11 deep.
    CNode* peer = CmpctPeer();
    std::vector<CBlockIndex*> active;
    {
        LOCK(cs_main);
        for (int h = chainActive.Height() - 11; h <= chainActive.Height(); h++) active.push_back(chainActive[h]);
    }
    auto ask = [&](const CBlockIndex* pindex, uint16_t index) {
        BlockTransactionsRequest req;
        req.blockHash = pindex->GetBlockHash();
        req.indexes = {index};
        CDataStream s = Stream();
        s << req;
        EXPECT_TRUE(Receive(peer, "getblocktxn", s));
        return Commands(TakeSentMessages(peer));
    };
    EXPECT_EQ(ask(active[1], 0), std::vector<std::string>{"blocktxn"}); // 10 below the tip
    EXPECT_EQ(ask(active[0], 0), std::vector<std::string>{"block"});    // 11 below
    EXPECT_EQ(Score(peer), 0);
    {
        std::string log = CaptureLog([&] { EXPECT_TRUE(ask(active.back(), 1).empty()); }); // only the coinbase
        EXPECT_NE(log.find("sent us a getblocktxn with out-of-bounds tx indices"), std::string::npos);
    }
    EXPECT_EQ(Score(peer), 100);
}

TEST_F(CmpctFixture, HighBandwidthPeerGetsBlockBeforeConnection)
{
    CNode* hb = CmpctPeer(/*fHighBandwidth=*/true);
    CNode* lb = CmpctPeer(false);
    {
        // Both know our tip.
        LOCK(cs_main);
        State(hb->GetId())->pindexPeerBest = chainActive.Tip();
        State(lb->GetId())->pindexPeerBest = chainActive.Tip();
    }
    CBlock block = BlockOf({NewTx()});
    auto pblock = std::make_shared<const CBlock>(block);
    CBlockIndex* pindex;
    {
        LOCK(cs_main);
        CValidationState state;
        pindex = chain->Accept(block, state); // stored, not connected
        ASSERT_NE(pindex, nullptr) << FormatStateMessage(state);
        peerLogic->NewPoWValidBlock(pindex, pblock);
        EXPECT_FALSE(AtTip(block));
    }
    auto sent = TakeSentMessages(hb);
    auto cmpcts = Parse<CBlockHeaderAndShortTxIDs>(sent, "cmpctblock");
    ASSERT_EQ(cmpcts.size(), 1u);
    EXPECT_EQ(cmpcts[0].header.GetHash(), block.GetHash());
    EXPECT_TRUE(TakeSentMessages(lb).empty());
    {
        // The cache answers later announcements with the very form sent.
        LOCK(cs_most_recent_block);
        EXPECT_EQ(most_recent_block_hash, block.GetHash());
        ASSERT_NE(MostRecentCompactBlock(), nullptr);
        CDataStream cached(SERTYPE_NETWORK, PROTOCOL_VERSION);
        cached << *MostRecentCompactBlock();
        ASSERT_EQ(Commands(sent), std::vector<std::string>{"cmpctblock"});
        EXPECT_EQ(HexStr(cached.begin(), cached.end()), HexStr(sent[0].second.begin(), sent[0].second.end()));
    }
    // A second block of the same height is not pushed.
    {
        LOCK(cs_main);
        peerLogic->NewPoWValidBlock(pindex, pblock);
    }
    EXPECT_TRUE(TakeSentMessages(hb).empty());
}

TEST_F(CmpctFixture, FourthHighBandwidthSourcePushesOutTheOldest)
{
    std::vector<CNode*> peers;
    for (int i = 0; i < 4; i++) peers.push_back(CmpctPeer());
    LOCK(cs_main);
    lNodesAnnouncingHeaderAndIDs.clear();
    for (int i = 0; i < 3; i++) MaybeSetPeerAsAnnouncingHeaderAndIDs(peers[i]->GetId(), *connman);
    for (CNode* p : peers) TakeSentMessages(p);
    MaybeSetPeerAsAnnouncingHeaderAndIDs(peers[1]->GetId(), *connman); // moves it to the back only
    EXPECT_TRUE(TakeSentMessages(peers[1]).empty());
    MaybeSetPeerAsAnnouncingHeaderAndIDs(peers[3]->GetId(), *connman);
    auto stop = TakeSentMessages(peers[0]);
    ASSERT_EQ(Commands(stop), std::vector<std::string>{"sendcmpct"});
    EXPECT_EQ(stop[0].second[0], 0); // flag false
    EXPECT_EQ(Commands(TakeSentMessages(peers[3])), std::vector<std::string>{"sendcmpct"});
    EXPECT_EQ(lNodesAnnouncingHeaderAndIDs, (std::list<NodeId>{peers[2]->GetId(), peers[1]->GetId(), peers[3]->GetId()}));
    lNodesAnnouncingHeaderAndIDs.clear();
}

} // namespace
