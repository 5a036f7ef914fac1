// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Block download tracking on a hand-made block tree: in-flight records and
// their counters, peers' best known blocks, the choice inside the download
// window with its staller, and the stall and time-out rules.

#include <net/net_processing.h>

#include <common/chainparams.h>
#include <consensus/arith_uint256.h>
#include <net/netbase.h>
#include <node/chain.h>
#include <node/validation.h>
#include <node/versionbits.h>
#include <util/time.h>

#include <gtest/gtest.h>

#include <deque>
#include <limits>

namespace {

class DownloadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SelectParams("regtest");
        connman.reset(new CConnman(1, 2));
        RegisterNodeSignals(GetNodeSignals());
        LOCK(cs_main);
        savedBestHeader = pindexBestHeader;
        genesis = Extend(nullptr, 0);
    }
    void TearDown() override
    {
        connman.reset();
        UnregisterNodeSignals(GetNodeSignals());
        LOCK(cs_main);
        EXPECT_TRUE(mapNodeState.empty());
        chainActive.SetTip(nullptr);
        pindexBestHeader = savedBestHeader;
        for (const CBlockIndex& entry : entries) mapBlockIndex.erase(entry.GetBlockHash());
    }

    // Appends n entries on top of parent (null: one genesis entry), each valid
    // up to the tree level with one unit of work; returns the last one.
    CBlockIndex* Extend(CBlockIndex* parent, int n, unsigned int status = BLOCK_VALID_TREE)
    {
        CBlockIndex* last = parent;
        for (int i = 0; i < (parent ? n : 1); i++) {
            entries.emplace_back();
            CBlockIndex& entry = entries.back();
            entry.pprev = last;
            entry.nHeight = last ? last->nHeight + 1 : 0;
            entry.nChainWork = (last ? last->nChainWork : arith_uint256(0)) + 1;
            entry.nStatus = status;
            entry.nTime = 1700000000 + entry.nHeight;
            auto it = mapBlockIndex.emplace(ArithToUint256(arith_uint256(++nextHash)), &entry).first;
            entry.pBlockHash = &it->first;
            entry.BuildSkip();
            last = &entry;
        }
        return last;
    }

    // Makes pindex the active tip; its whole branch gets block data.
    void Activate(CBlockIndex* pindex)
    {
        for (CBlockIndex* p = pindex; p; p = p->pprev) {
            p->nStatus = BLOCK_VALID_SCRIPTS | BLOCK_HAVE_DATA;
            p->nTx = 1;
            p->nChainTx = p->nHeight + 1;
        }
        chainActive.SetTip(pindex);
    }

    NodeId NewPeer()
    {
        const NodeId id = connman->GetNewNodeId();
        CNode* node = new CNode(id, ServiceFlags(NODE_NETWORK | NODE_WITNESS), 0, INVALID_SOCKET,
                                CAddress(LookupNumeric("8.8.8.8", 45156), NODE_NONE), 0, 1000 + id, "", true);
        connman->AddNode(node);
        LOCK(cs_main);
        State(id)->fWitnessCapable = true;
        nodes[id] = node;
        return id;
    }

    std::vector<const CBlockIndex*> Choose(NodeId id, unsigned int count, NodeId& staller)
    {
        std::vector<const CBlockIndex*> out;
        ChooseBlocksToDownload(id, count, out, staller, Params().GetConsensus());
        return out;
    }

    bool InFlight(NodeId id, const CBlockIndex* pindex)
    {
        return MarkBlockAsInFlight(id, pindex->GetBlockHash(), Params().GetConsensus(), pindex);
    }

    std::unique_ptr<CConnman> connman;
    std::deque<CBlockIndex> entries;
    std::map<NodeId, CNode*> nodes;
    CBlockIndex* genesis = nullptr;
    CBlockIndex* savedBestHeader = nullptr;
    uint64_t nextHash = 0xd0000000;
};

TEST_F(DownloadFixture, InFlightRecordsAndCounters)
{
    CBlockIndex* tip = Extend(genesis, 3);
    const NodeId a = NewPeer(), b = NewPeer();
    LOCK(cs_main);
    CNodeState& sa = *State(a);
    CNodeState& sb = *State(b);
    const uint256 unknown = ArithToUint256(arith_uint256(7));

    EXPECT_FALSE(MarkBlockAsReceived(tip->GetBlockHash()));

    // A request without header counts, but not as validated.
    EXPECT_TRUE(MarkBlockAsInFlight(a, unknown, Params().GetConsensus()));
    EXPECT_EQ(sa.nInFlightCount, 1);
    EXPECT_EQ(sa.nInFlightValidHeaders, 0);
    EXPECT_EQ(nPeersWithValidatedDownloads, 0);
    EXPECT_TRUE(InFlight(a, tip));
    EXPECT_TRUE(InFlight(a, tip->pprev));
    EXPECT_EQ(sa.nInFlightValidHeaders, 2);
    EXPECT_EQ(nPeersWithValidatedDownloads, 1);

    // The same block from the same peer: nothing changes, the record is shown.
    std::list<QueuedBlock>::iterator* pit = nullptr;
    EXPECT_FALSE(MarkBlockAsInFlight(a, tip->GetBlockHash(), Params().GetConsensus(), tip, &pit));
    ASSERT_NE(pit, nullptr);
    EXPECT_EQ((*pit)->hashBlock, tip->GetBlockHash());
    EXPECT_EQ(sa.nInFlightCount, 3);

    // Another peer takes the request over and the old one's stall mark goes.
    sa.nStallStartTime = 5;
    EXPECT_TRUE(InFlight(b, tip));
    EXPECT_EQ(sa.nInFlightCount, 2);
    EXPECT_EQ(sa.nStallStartTime, 0);
    EXPECT_EQ(sb.nInFlightCount, 1);
    EXPECT_EQ(mapBlocksInFlight.at(tip->GetBlockHash()).first, b);
    EXPECT_EQ(nPeersWithValidatedDownloads, 2);

    // Receiving the front block restarts the clock, never backwards.
    sa.nDownloadStartTime = GetTimeMicros() + 1000000000LL;
    const int64_t future = sa.nDownloadStartTime;
    EXPECT_TRUE(MarkBlockAsReceived(unknown));
    EXPECT_EQ(sa.nDownloadStartTime, future);
    sa.nDownloadStartTime = 0;
    const int64_t before = GetTimeMicros();
    EXPECT_TRUE(MarkBlockAsReceived(tip->pprev->GetBlockHash()));
    EXPECT_GE(sa.nDownloadStartTime, before);
    EXPECT_EQ(sa.nInFlightCount, 0);
    EXPECT_EQ(nPeersWithValidatedDownloads, 1);

    // A peer going away takes its records and its share of the counters.
    bool fUpdate = false;
    FinalizeNode(b, fUpdate);
    EXPECT_TRUE(mapBlocksInFlight.empty());
    EXPECT_EQ(nPeersWithValidatedDownloads, 0);
}

TEST_F(DownloadFixture, BlockAvailabilityAndHeaders)
{
    CBlockIndex* mid = Extend(genesis, 5);
    CBlockIndex* high = Extend(mid, 5);
    CBlockIndex* fork = Extend(mid, 2);
    const NodeId a = NewPeer();
    LOCK(cs_main);
    CNodeState& s = *State(a);

    UpdateBlockAvailability(a, mid->GetBlockHash());
    EXPECT_EQ(s.pindexPeerBest, mid);
    // Less work changes nothing.
    UpdateBlockAvailability(a, genesis->GetBlockHash());
    EXPECT_EQ(s.pindexPeerBest, mid);

    // An unknown announcement waits for its header; only the latest is kept.
    const uint256 first = ArithToUint256(arith_uint256(11)), second = ArithToUint256(arith_uint256(12));
    UpdateBlockAvailability(a, first);
    UpdateBlockAvailability(a, second);
    EXPECT_EQ(s.hashUnknownAnnounced, second);
    ProcessBlockAvailability(a);
    EXPECT_EQ(s.pindexPeerBest, mid);

    // Its header arrives: the next availability update raises the best block.
    CBlockIndex* learnt = high;
    mapBlockIndex.erase(high->GetBlockHash());
    auto it = mapBlockIndex.emplace(second, learnt).first;
    learnt->pBlockHash = &it->first;
    ProcessBlockAvailability(a);
    EXPECT_EQ(s.pindexPeerBest, high);
    EXPECT_TRUE(s.hashUnknownAnnounced.IsNull());

    // An entry without chain work counts as unknown.
    fork->nChainWork = 0;
    UpdateBlockAvailability(a, fork->GetBlockHash());
    EXPECT_EQ(s.hashUnknownAnnounced, fork->GetBlockHash());
    EXPECT_EQ(s.pindexPeerBest, high);

    EXPECT_TRUE(PeerHasHeader(&s, mid));
    EXPECT_TRUE(PeerHasHeader(&s, high));
    EXPECT_FALSE(PeerHasHeader(&s, fork->pprev));
    s.pindexLastHeaderSent = fork->pprev;
    EXPECT_TRUE(PeerHasHeader(&s, fork->pprev));

    EXPECT_EQ(LastSharedAncestor(high, fork), mid);
    EXPECT_EQ(LastSharedAncestor(fork, high->pprev), mid);
    EXPECT_EQ(LastSharedAncestor(high, high), high);
    EXPECT_EQ(LastSharedAncestor(high, genesis), genesis);
}

TEST_F(DownloadFixture, ChoiceInsideWindow)
{
    Activate(Extend(genesis, 10));
    CBlockIndex* best = Extend(chainActive.Tip(), 40);
    const NodeId a = NewPeer(), b = NewPeer();
    LOCK(cs_main);
    UpdateBlockAvailability(a, best->GetBlockHash());
    UpdateBlockAvailability(b, best->GetBlockHash());

    NodeId staller = -1;
    std::vector<const CBlockIndex*> got = Choose(a, 16, staller);
    ASSERT_EQ(got.size(), 16u);
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i]->nHeight, 11 + int(i));
    EXPECT_EQ(State(a)->pindexCommonAncestor, chainActive.Tip());
    for (const CBlockIndex* p : got) InFlight(a, p);

    // The other peer gets the next ones; blocks in flight are skipped.
    got = Choose(b, 100, staller);
    ASSERT_EQ(got.size(), 24u);
    EXPECT_EQ(got.front()->nHeight, 27);
    EXPECT_EQ(got.back(), best);
    EXPECT_EQ(staller, -1);

    // Stored blocks move the common ancestor forward.
    for (CBlockIndex* p = best->GetAncestor(15); p->nHeight > 10; p = p->pprev) {
        p->nStatus |= BLOCK_HAVE_DATA;
        p->nTx = 1;
        p->nChainTx = p->nHeight + 1;
    }
    got = Choose(b, 1, staller);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->nHeight, 27);
    EXPECT_EQ(State(b)->pindexCommonAncestor->nHeight, 15);

    // An invalid entry ends the choice; so does witness data the peer lacks.
    best->GetAncestor(30)->nStatus |= BLOCK_FAILED_VALID;
    got = Choose(b, 100, staller);
    EXPECT_EQ(got.back()->nHeight, 29);
    best->GetAncestor(30)->nStatus &= ~BLOCK_FAILED_VALID;
    State(b)->fWitnessCapable = false;
    EXPECT_EQ(Choose(b, 100, staller).empty(), IsWitnessEnabled(chainActive.Tip(), Params().GetConsensus()));
}

// A peer without witness support is asked for blocks up to the first one
// under the witness rules, which here start within the choice (all blocks
// signal from the start: locked in after the second window, active from the
// fourth). The reference looks the rules up for every candidate.
TEST_F(DownloadFixture, WitnessRulesStartWithinChoice)
{
    const Consensus::Params& consensus = Params().GetConsensus();
    const Consensus::QEP9Deployment saved = consensus.vDeployments[Consensus::DEPLOYMENT_SEGWIT];
    // Restored however the test ends, a failed assertion included.
    struct AlwaysSignalling {
        const Consensus::QEP9Deployment& saved;
        explicit AlwaysSignalling(const Consensus::QEP9Deployment& s) : saved(s)
        {
            UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_SEGWIT, 0, std::numeric_limits<int64_t>::max());
            versionbitscache.Clear();
        }
        ~AlwaysSignalling()
        {
            UpdateRegtestQEP9Parameters(Consensus::DEPLOYMENT_SEGWIT, saved.nStartTime, saved.nTimeout);
            versionbitscache.Clear();
        }
    } deployment(saved);

    Activate(Extend(genesis, 10));
    CBlockIndex* best = Extend(chainActive.Tip(), 700);
    for (CBlockIndex* p = best; p; p = p->pprev) p->nVersion = VERSIONBITS_TOP_BITS | (1 << saved.bit);
    const NodeId b = NewPeer();
    {
        LOCK(cs_main);
        UpdateBlockAvailability(b, best->GetBlockHash());
        State(b)->fWitnessCapable = false;
        int nFirstWitness = 11;
        while (nFirstWitness <= best->nHeight && !IsWitnessEnabled(best->GetAncestor(nFirstWitness - 1), consensus)) {
            nFirstWitness++;
        }
        ASSERT_GT(nFirstWitness, 11 + int(consensus.nMinerConfirmationWindow));
        ASSERT_LE(nFirstWitness, best->nHeight);

        NodeId staller = -1;
        const std::vector<const CBlockIndex*> got = Choose(b, 1000, staller);
        ASSERT_EQ(got.size(), size_t(nFirstWitness - 11));
        EXPECT_EQ(got.front()->nHeight, 11);
        EXPECT_EQ(got.back()->nHeight, nFirstWitness - 1);
    }
}

TEST_F(DownloadFixture, PeerWithLessWorkGivesNothing)
{
    CBlockIndex* fork = Extend(genesis, 5);
    Activate(Extend(genesis, 6));
    const NodeId a = NewPeer();
    LOCK(cs_main);
    UpdateBlockAvailability(a, fork->GetBlockHash());
    NodeId staller = -1;
    EXPECT_TRUE(Choose(a, 16, staller).empty());
    // Count 0 does nothing at all.
    UpdateBlockAvailability(a, Extend(fork, 5)->GetBlockHash());
    EXPECT_TRUE(Choose(a, 0, staller).empty());
    // With more work, the fork from the genesis block on is wanted.
    std::vector<const CBlockIndex*> got = Choose(a, 16, staller);
    ASSERT_EQ(got.size(), 10u);
    EXPECT_EQ(got.front(), fork->GetAncestor(1));
}

TEST_F(DownloadFixture, StallerAtWindowEnd)
{
    Activate(genesis);
    CBlockIndex* best = Extend(genesis, DOWNLOAD_WINDOW_BLOCKS + 10);
    const NodeId a = NewPeer(), b = NewPeer();
    LOCK(cs_main);
    UpdateBlockAvailability(a, best->GetBlockHash());
    UpdateBlockAvailability(b, best->GetBlockHash());

    // Peer b holds the window's first block; everything else up to the
    // window's end is stored.
    ASSERT_TRUE(InFlight(b, best->GetAncestor(1)));
    for (int h = 2; h <= DOWNLOAD_WINDOW_BLOCKS; h++) {
        CBlockIndex* p = best->GetAncestor(h);
        p->nStatus |= BLOCK_HAVE_DATA;
        p->nTx = 1; // nChainTx stays 0: the ancestor's block is missing
    }
    NodeId staller = -1;
    EXPECT_TRUE(Choose(a, 16, staller).empty());
    EXPECT_EQ(staller, b);
    // The peer waited for is never named as its own staller.
    staller = -1;
    EXPECT_TRUE(Choose(b, 16, staller).empty());
    EXPECT_EQ(staller, -1);

    // The send pass marks the staller only when the requester got nothing.
    std::vector<CInv> vGetData;
    RequestBlocksFromPeer(nodes[a], *State(a), true, vGetData, Params().GetConsensus());
    EXPECT_TRUE(vGetData.empty());
    EXPECT_NE(State(b)->nStallStartTime, 0);
    // Any block received from the staller clears the mark.
    EXPECT_TRUE(MarkBlockAsReceived(best->GetAncestor(1)->GetBlockHash()));
    EXPECT_EQ(State(b)->nStallStartTime, 0);
}

TEST_F(DownloadFixture, SendPassRequestsAndSupervision)
{
    Activate(Extend(genesis, 2));
    CBlockIndex* best = Extend(chainActive.Tip(), 30);
    const NodeId a = NewPeer(), b = NewPeer();
    const Consensus::Params& params = Params().GetConsensus();
    LOCK(cs_main);
    UpdateBlockAvailability(a, best->GetBlockHash());
    CNodeState& s = *State(a);

    std::vector<CInv> vGetData;
    RequestBlocksFromPeer(nodes[a], s, true, vGetData, params);
    ASSERT_EQ(vGetData.size(), size_t(MAX_BLOCKS_IN_FLIGHT_PER_PEER));
    EXPECT_EQ(vGetData[0].type, int(MSG_BLOCK | MSG_WITNESS_FLAG));
    EXPECT_EQ(vGetData[0].hash, best->GetAncestor(3)->GetBlockHash());
    EXPECT_EQ(s.nInFlightCount, MAX_BLOCKS_IN_FLIGHT_PER_PEER);
    // A full peer gets no more.
    vGetData.clear();
    RequestBlocksFromPeer(nodes[a], s, true, vGetData, params);
    EXPECT_TRUE(vGetData.empty());
    // A client-only peer is never asked.
    nodes[b]->fClient = true;
    UpdateBlockAvailability(b, best->GetBlockHash());
    RequestBlocksFromPeer(nodes[b], *State(b), true, vGetData, params);
    EXPECT_TRUE(vGetData.empty());

    // Without the witness service on our side no witness flag is asked for.
    EXPECT_EQ(GetFetchFlags(nodes[a], nullptr, params), MSG_WITNESS_FLAG);
    s.fWitnessCapable = false;
    EXPECT_EQ(GetFetchFlags(nodes[a], nullptr, params), 0u);

    // Time-out: one block interval, plus half an interval per other peer
    // downloading validated blocks.
    const int64_t spacing = params.nPowTargetSpacing;
    const int64_t start = s.nDownloadStartTime;
    EXPECT_FALSE(CheckBlockDownloadTimeouts(nodes[a], s, start + spacing * 1000000, params));
    EXPECT_TRUE(CheckBlockDownloadTimeouts(nodes[a], s, start + spacing * 1000000 + 1, params));
    EXPECT_TRUE(nodes[a]->fDisconnect);
    nodes[a]->fDisconnect = false;
    ASSERT_TRUE(InFlight(b, best));
    EXPECT_FALSE(CheckBlockDownloadTimeouts(nodes[a], s, start + spacing * 1500000, params));
    EXPECT_TRUE(CheckBlockDownloadTimeouts(nodes[a], s, start + spacing * 1500000 + 1, params));
    nodes[a]->fDisconnect = false;

    // Stalling: more than two seconds with the mark set.
    CNodeState& sb = *State(b);
    const int64_t now = GetTimeMicros();
    sb.nStallStartTime = now - BLOCK_STALL_TIMEOUT;
    sb.nDownloadStartTime = now;
    EXPECT_FALSE(CheckBlockDownloadTimeouts(nodes[b], sb, now, params));
    EXPECT_TRUE(CheckBlockDownloadTimeouts(nodes[b], sb, now + 1, params));
    EXPECT_TRUE(nodes[b]->fDisconnect);
}

TEST_F(DownloadFixture, DirectFetchNeedsRecentTip)
{
    Activate(Extend(genesis, 1));
    LOCK(cs_main);
    const int64_t limit = DIRECT_FETCH_INTERVALS * Params().GetConsensus().nPowTargetSpacing;
    chainActive.Tip()->nTime = GetAdjustedTime() - limit + 100;
    EXPECT_TRUE(CanDirectFetch(Params().GetConsensus()));
    chainActive.Tip()->nTime = GetAdjustedTime() - limit - 100;
    EXPECT_FALSE(CanDirectFetch(Params().GetConsensus()));
}

} // namespace
