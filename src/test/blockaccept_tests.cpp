// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Header and block acceptance on regtest chains: batches of headers with a
// bad one inside, the header refusals and their scores, blocks arriving
// before their parents, data altered in transit against data at fault,
// unrequested blocks, and the dry run of a block template. Blocks are made
// by one builder and fed to a fresh node built by another, as they would
// come from a peer. The block-index consistency check runs throughout.

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/pow.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <util/shutdown.h>
#include <util/ui_interface.h>

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// n blocks on the regtest genesis, made by a builder that is gone again.
std::vector<CBlock> MakeChain(int n)
{
    // The genesis block is not in the result, so blocks[i] has height i + 1. The list is complete
    // before the builder is destroyed, and callers then start their own node with none of these
    // blocks.
    ChainBuilder maker;
    maker.MineEmpty(n);
    return maker.ActiveBlocks();
}

// Counts the nonce up until the hash meets the target in nBits; a block that is already solved
// stays as it is. It has to be the last step after any change to the header, since each change
// gives a new hash.
void Solve(CBlock& block)
{
    while (!CheckProofOfWork(block.GetPoWHash(), block.nBits, Params().GetConsensus())) ++block.nNonce;
}

// Keeps the order of the blocks, parents first, which a batch needs because a header with an
// unknown parent is refused.
std::vector<CBlockHeader> Headers(const std::vector<CBlock>& blocks)
{
    std::vector<CBlockHeader> headers;
    for (const CBlock& block : blocks) headers.push_back(block.GetBlockHeader());
    return headers;
}

// Looks up without adding anything, which matters to the tests that compare the size of the index
// before and after. It takes cs_main itself, also when called from code that already holds it, so
// that lock must stay recursive. The entry still belongs to the index.
CBlockIndex* Lookup(const uint256& hash)
{
    LOCK(cs_main);
    const BlockMap::iterator it = mapBlockIndex.find(hash);
    return it == mapBlockIndex.end() ? nullptr : it->second;
}

// Hands over a copy, so the caller's block stays untouched. True does not mean that the block was
// stored or joined the chain: a block that is ignored as unrequested also returns true, and
// fNewBlock tells the two apart.
bool Process(const CBlock& block, bool fForce, bool* fNewBlock = nullptr)
{
    return ProcessNewBlock(Params(), std::make_shared<const CBlock>(block), fForce, fNewBlock);
}

// The verdicts BlockChecked gave, and the header-tip notices.
class Listener : public CValidationInterface
{
public:
    // Hooks into two global sources for as long as the object lives. The tests create it after the
    // node, so it is unhooked before the node goes away.
    Listener()
    {
        RegisterValidationInterface(this);
        m_conn = uiInterface.HeaderTipUpdated.connect([this](bool, const CBlockIndex* p) {
            notices++;
            lastHeader = p;
        });
    }
    ~Listener()
    {
        // The connected lambda holds a pointer to this object, so it has to be cut off before the
        // object is gone.
        m_conn.disconnect();
        UnregisterValidationInterface(this);
    }
    void BlockChecked(const CBlock&, const CValidationState& state) override
    {
        // Good verdicts are not recorded. A test that compares the whole list therefore also
        // proves that there was no further refusal.
        if (!state.IsValid()) reasons.push_back(state.GetRejectReason());
    }

    int notices = 0;
    const CBlockIndex* lastHeader = nullptr;
    std::vector<std::string> reasons;

private:
    boost::signals2::connection m_conn;
};

class BlockAcceptTest : public ::testing::Test
{
protected:
    // The switch is global, so it is turned off again after each test and does not reach tests
    // outside this fixture.
    void SetUp() override { fCheckBlockIndex = true; }
    void TearDown() override { fCheckBlockIndex = false; }
};

TEST_F(BlockAcceptTest, HeaderBatchStopsAtTheFirstBadHeader)
{
    std::vector<CBlockHeader> headers = Headers(MakeChain(5));
    ChainBuilder node;
    Listener listener;

    // The third header is older than its parents' median time: a
    // contextual failure, with a proof of work that still holds.
    std::vector<CBlockHeader> bad = headers;
    CBlock third;
    // Solve takes a block, so the header is placed inside an empty one and taken out again
    // afterwards.
    static_cast<CBlockHeader&>(third) = bad[2];
    // For the genesis block the median is its own time. Blocks 1 and 2 are both later, so the
    // median the third header has to exceed lies above this value.
    third.nTime = Lookup(Params().GetConsensus().hashGenesisBlock)->GetMedianTimePast();
    // The new time changed the hash. Without solving again the header could be refused for its
    // proof of work instead of its time.
    Solve(third);
    bad[2] = third.GetBlockHeader();

    CValidationState state;
    const CBlockIndex* last = nullptr;
    EXPECT_FALSE(ProcessNewBlockHeaders(bad, state, Params(), &last));
    EXPECT_EQ(state.GetRejectReason(), "time-too-old");
    // The batch is not undone: the two headers before the bad one stay in the index, and the two
    // after it are never reached.
    for (int i = 0; i < 5; i++) EXPECT_EQ(Lookup(bad[i].GetHash()) != nullptr, i < 2) << i;
    EXPECT_EQ(last, Lookup(bad[1].GetHash()));
    // Two headers were added, yet a batch that fails gives no notice.
    EXPECT_EQ(listener.notices, 0);

    // The good batch: one notice for the lot, none for a second call.
    CValidationState good;
    // Uses a fresh state because the first one still carries its failure. The first two headers
    // are known by now, and a known good header does not stop a batch.
    EXPECT_TRUE(ProcessNewBlockHeaders(headers, good, Params(), &last));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetBlockHash(), headers[4].GetHash());
    EXPECT_EQ(last->nHeight, 5);
    EXPECT_EQ(listener.notices, 1);
    EXPECT_EQ(listener.lastHeader, last);
    // The best header has not changed since the last notice, so a further call stays silent.
    NotifyHeaderTip();
    EXPECT_EQ(listener.notices, 1);
    LOCK(cs_main);
    EXPECT_EQ(pindexBestHeader, last);
    // A header alone reaches only the tree level of validity, and it gets no sequence id, because
    // that waits for block data linked back to genesis.
    EXPECT_EQ(last->nStatus & BLOCK_VALID_MASK, unsigned(BLOCK_VALID_TREE));
    EXPECT_EQ(last->nSequenceId, 0);
}

TEST_F(BlockAcceptTest, HeaderRefusalsAndTheirScores)
{
    const std::vector<CBlock> blocks = MakeChain(3);
    ChainBuilder node;
    CBlockIndex* pindexFailed = nullptr;
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptBlockHeader(blocks[0], state, Params(), &pindexFailed));
        // Marks the entry failed by hand. Its child is not in the index yet, so there is no
        // descendant that would need a mark too.
        pindexFailed->nStatus |= BLOCK_FAILED_VALID;
    }

    struct Case {
        const char* name;
        CBlockHeader header;
        bool fOk;
        int nDoS;
        std::string reason;
    };
    // blocks[2] names blocks[1] as its parent, which was never indexed, and that costs 10.
    // blocks[1] names the entry marked above, which costs 100. Sending the failed header again
    // costs nothing. No row adds an entry, so the rows do not affect one another.
    const std::vector<Case> cases = {
        {"unknown parent", blocks[2], false, 10, "bad-prevblk"},
        {"failed parent", blocks[1], false, 100, "bad-prevblk"},
        {"known and failed", blocks[0], false, 0, "duplicate"},
        {"genesis", Params().GenesisBlock(), true, 0, ""},
    };
    for (const Case& c : cases) {
        LOCK(cs_main);
        const size_t nBefore = mapBlockIndex.size();
        CValidationState state;
        CBlockIndex* pindex = nullptr;
        EXPECT_EQ(AcceptBlockHeader(c.header, state, Params(), &pindex), c.fOk) << c.name;
        // Starts at 0 so that the genesis row, whose state is valid, has a score to compare.
        int nDoS = 0;
        state.IsInvalid(nDoS);
        EXPECT_EQ(nDoS, c.nDoS) << c.name;
        EXPECT_EQ(state.GetRejectReason(), c.reason) << c.name;
        EXPECT_EQ(mapBlockIndex.size(), nBefore) << c.name;
        // A known entry is handed back even when its header is refused, as for blocks[0]. For the
        // two headers with a bad parent both sides are null.
        EXPECT_EQ(pindex, Lookup(c.header.GetHash())) << c.name;
    }
    // A block of a failed header is refused as that header is.
    Listener listener;
    EXPECT_FALSE(Process(blocks[0], true));
    EXPECT_EQ(listener.reasons, std::vector<std::string>{"duplicate"});
}

TEST_F(BlockAcceptTest, ChildrenBeforeParentsWaitAsUnlinked)
{
    const std::vector<CBlock> blocks = MakeChain(3);
    ChainBuilder node;
    CValidationState state;
    // The headers go first, because a block whose parent is not in the index would be refused
    // instead of kept waiting.
    ASSERT_TRUE(ProcessNewBlockHeaders(Headers(blocks), state, Params()));
    CBlockIndex* p1 = Lookup(blocks[0].GetHash());
    CBlockIndex* p2 = Lookup(blocks[1].GetHash());
    CBlockIndex* p3 = Lookup(blocks[2].GetHash());

    bool fNew = false;
    EXPECT_TRUE(Process(blocks[2], true, &fNew));
    EXPECT_TRUE(fNew);
    EXPECT_TRUE(Process(blocks[1], true, &fNew));
    {
        LOCK(cs_main);
        // The map goes from a parent to the children waiting for it: the entry under p2 is block 3
        // and the one under p1 is block 2.
        EXPECT_EQ(mapBlocksUnlinked.size(), 2u);
        EXPECT_EQ(mapBlocksUnlinked.count(p1), 1u);
        EXPECT_EQ(mapBlocksUnlinked.count(p2), 1u);
        EXPECT_TRUE(p3->nStatus & BLOCK_HAVE_DATA);
        // The count runs from genesis up to the block, so it stays 0 while data of an ancestor is
        // missing, even though this block's own data is stored.
        EXPECT_EQ(p3->nChainTx, 0u);
        EXPECT_EQ(p3->nSequenceId, 0);
        EXPECT_EQ(chainActive.Height(), 0);
    }

    // The missing block sets off the whole line: it is linked itself, then its child, then the
    // grandchild, and the tip moves from height 0 to 3 in one call.
    EXPECT_TRUE(Process(blocks[0], true, &fNew));
    LOCK(cs_main);
    EXPECT_TRUE(mapBlocksUnlinked.empty());
    EXPECT_EQ(chainActive.Tip(), p3);
    EXPECT_EQ(p1->nChainTx, 2u); // the genesis coinbase and its own
    EXPECT_EQ(p2->nChainTx, 3u);
    EXPECT_EQ(p3->nChainTx, 4u);
    // Sequence ids in parent-then-child order, one after another.
    EXPECT_GT(p1->nSequenceId, 0);
    EXPECT_EQ(p2->nSequenceId, p1->nSequenceId + 1);
    EXPECT_EQ(p3->nSequenceId, p1->nSequenceId + 2);
}

TEST_F(BlockAcceptTest, DataAlteredInTransitLeavesTheHeaderUsable)
{
    const std::vector<CBlock> blocks = MakeChain(1);
    ChainBuilder node;
    Listener listener;
    CValidationState headerState;
    ASSERT_TRUE(ProcessNewBlockHeaders(Headers(blocks), headerState, Params()));
    CBlockIndex* pindex = Lookup(blocks[0].GetHash());

    // Same header, a coinbase changed on the way: the merkle root no longer
    // matches, which may be the transport's fault.
    CBlock altered = blocks[0];
    CMutableTransaction coinbase(*altered.vtx[0]);
    // An extra opcode changes the transaction's hash, but the header still commits to the old one.
    coinbase.vin[0].scriptSig << OP_TRUE;
    altered.vtx[0] = MakeSharedTransaction(std::move(coinbase));
    // The flag says that a block has already passed its checks and is copied along with it. Left
    // set, it could let the altered data through without a look at the merkle root.
    altered.fChecked = false;
    // Both versions must share one index entry, or the checks on pindex below would say nothing
    // about the altered block.
    ASSERT_EQ(altered.GetHash(), blocks[0].GetHash());

    EXPECT_FALSE(Process(altered, true));
    {
        LOCK(cs_main);
        CValidationState state;
        bool fNew = false;
        // Called directly because Process does not give out the state, which is needed to tell
        // possible corruption from a real fault.
        EXPECT_FALSE(AcceptBlock(std::make_shared<const CBlock>(altered), state, Params(), nullptr, true, nullptr,
                                 &fNew));
        EXPECT_EQ(state.GetRejectReason(), "bad-txnmrklroot");
        EXPECT_TRUE(state.CorruptionPossible());
        // Neither failed nor stored. Had the entry been marked failed, anyone sending altered data
        // could shut out the good block with the same header.
        EXPECT_EQ(pindex->nStatus & (BLOCK_FAILED_MASK | BLOCK_HAVE_DATA), 0u);
    }
    // One entry only: the refusal by Process was announced, the direct call to AcceptBlock was
    // not.
    EXPECT_EQ(listener.reasons, std::vector<std::string>{"bad-txnmrklroot"});

    bool fNew = false;
    EXPECT_TRUE(Process(blocks[0], true, &fNew));
    EXPECT_TRUE(fNew);
    EXPECT_EQ(node.Tip(), pindex);

    // Data at fault: a coinbase naming the wrong height, correctly
    // committed and solved. Its entry is marked failed for good.
    CBlock wrongHeight = node.MakeBlock();
    CMutableTransaction cb(*wrongHeight.vtx[0]);
    // The tip is at height 1, so the coinbase should name 2. The number 7 is pushed as a single
    // opcode, and OP_0 brings the script to the two bytes a coinbase needs at least; a shorter one
    // would be refused for its length first.
    cb.vin[0].scriptSig = CScript() << int64_t(7) << OP_0;
    wrongHeight.vtx[0] = MakeSharedTransaction(std::move(cb));
    // The root has to be renewed before solving, since it is part of the hashed header.
    wrongHeight.hashMerkleRoot = BlockMerkleRoot(wrongHeight);
    Solve(wrongHeight);
    EXPECT_FALSE(Process(wrongHeight, true));
    EXPECT_EQ(listener.reasons.back(), "bad-cb-height");
    CBlockIndex* pwrong = Lookup(wrongHeight.GetHash());
    ASSERT_NE(pwrong, nullptr);
    LOCK(cs_main);
    // Here the header commits to exactly this data, so no other copy could turn out valid and the
    // mark can be permanent.
    EXPECT_TRUE(pwrong->nStatus & BLOCK_FAILED_VALID);
    EXPECT_FALSE(pwrong->nStatus & BLOCK_HAVE_DATA);
    EXPECT_EQ(chainActive.Tip(), pindex);
}

TEST_F(BlockAcceptTest, UnrequestedBlocksFarAboveTheTip)
{
    const std::vector<CBlock> blocks = MakeChain(MIN_BLOCKS_TO_KEEP + 1);
    ChainBuilder node;
    CValidationState state;
    ASSERT_TRUE(ProcessNewBlockHeaders(Headers(blocks), state, Params()));
    // The list starts at height 1, so index 287 is height 288. The node's tip is genesis at height
    // 0, which makes a height also the distance above the tip.
    const CBlock& at288 = blocks[MIN_BLOCKS_TO_KEEP - 1];
    const CBlock& at289 = blocks[MIN_BLOCKS_TO_KEEP];

    struct Case {
        const char* name;
        const CBlock* block;
        bool fForce;
        bool fNewExpected;
        bool fStored;
    };
    // The order matters: the third row is a repeat only because the second stored the block. The
    // two rows for 289 differ in nothing but the request, which lifts the limit.
    const Case cases[] = {
        {"289 above, unrequested: ignored", &at289, false, false, false},
        {"288 above, unrequested: stored", &at288, false, true, true},
        {"288 above again: already stored", &at288, false, false, true},
        {"289 above, requested: stored", &at289, true, true, true},
    };
    for (const Case& c : cases) {
        // Preset to the opposite of the expected value, so the row fails if the call does not
        // write it.
        bool fNew = !c.fNewExpected;
        EXPECT_TRUE(Process(*c.block, c.fForce, &fNew)) << c.name;
        EXPECT_EQ(fNew, c.fNewExpected) << c.name;
        LOCK(cs_main);
        EXPECT_EQ((Lookup(c.block->GetHash())->nStatus & BLOCK_HAVE_DATA) != 0, c.fStored) << c.name;
    }
}

TEST_F(BlockAcceptTest, UnrequestedBlockWithoutMoreWorkIsIgnored)
{
    const std::vector<CBlock> mine = MakeChain(1);
    const std::vector<CBlock> other = MakeChain(1); // another key: another block
    ASSERT_NE(mine[0].GetHash(), other[0].GetHash());
    ChainBuilder node;
    ASSERT_TRUE(Process(mine[0], true));
    CValidationState state;
    ASSERT_TRUE(ProcessNewBlockHeaders(Headers(other), state, Params()));
    CBlockIndex* pother = Lookup(other[0].GetHash());
    {
        LOCK(cs_main);
        EXPECT_EQ(pindexBestHeader->GetBlockHash(), mine[0].GetHash()); // ties keep the first header
    }

    bool fNew = true;
    // The same block is sent twice and only the request flag differs. With work equal to the tip's
    // it is dropped when nobody asked for it and stored when somebody did.
    EXPECT_TRUE(Process(other[0], false, &fNew));
    EXPECT_FALSE(fNew);
    EXPECT_FALSE(pother->nStatus & BLOCK_HAVE_DATA);

    EXPECT_TRUE(Process(other[0], true, &fNew));
    EXPECT_TRUE(fNew);
    LOCK(cs_main);
    EXPECT_TRUE(pother->nStatus & BLOCK_HAVE_DATA);
    EXPECT_EQ(chainActive.Tip()->GetBlockHash(), mine[0].GetHash()); // the first of equal work stays
}

TEST_F(BlockAcceptTest, TestBlockValidityStoresNothing)
{
    ChainBuilder node;
    node.MineEmpty(2);
    BlockOptions greedy;
    // The coinbase claims one unit more than it is allowed to, the smallest amount that must be
    // refused.
    greedy.coinbaseExtra = 1;
    const CBlock good = node.MakeBlock();
    const CBlock bad = node.MakeBlock({}, greedy);
    // The loop below is the reverse of Solve: it moves the nonce on until the proof of work fails,
    // since on regtest a copy with just one other nonce might still pass.
    CBlock unsolved = good;
    while (CheckProofOfWork(unsolved.GetPoWHash(), unsolved.nBits, Params().GetConsensus())) ++unsolved.nNonce;

    // Held from here to the end, so the sizes noted now cannot change through other threads before
    // they are compared.
    LOCK(cs_main);
    const size_t nEntries = mapBlockIndex.size();
    const unsigned int nFileSize = GetBlockFileInfo(0)->nSize;
    const uint256 best = pcoinsTip->GetBestBlock();
    const size_t nCoins = pcoinsTip->GetCacheSize();

    CValidationState okState;
    // The block is tried on top of the current tip, which is where MakeBlock built it.
    EXPECT_TRUE(TestBlockValidity(okState, Params(), good, chainActive.Tip()));
    CValidationState badState;
    EXPECT_FALSE(TestBlockValidity(badState, Params(), bad, chainActive.Tip()));
    EXPECT_EQ(badState.GetRejectReason(), "bad-cb-amount");
    // An unsolved header passes when the proof of work is not asked for.
    CValidationState powState;
    EXPECT_TRUE(TestBlockValidity(powState, Params(), unsolved, chainActive.Tip(), false));

    // The entry, the file space, the best block and the coins of both trial blocks must all be
    // gone after the calls, whether they passed or failed.
    EXPECT_EQ(mapBlockIndex.size(), nEntries);
    EXPECT_EQ(GetBlockFileInfo(0)->nSize, nFileSize);
    EXPECT_EQ(pcoinsTip->GetBestBlock(), best);
    EXPECT_EQ(pcoinsTip->GetCacheSize(), nCoins);
}

TEST_F(BlockAcceptTest, StorageFailureAbortsAndIndexesNothingHalfWay)
{
    const std::vector<CBlock> blocks = MakeChain(1);
    ChainBuilder node;
    // The block file cannot be opened for writing: a directory has its name.
    const boost::filesystem::path blk = boost::filesystem::path(node.DataDir()) / "regtest" / "blocks" / "blk00000.dat";
    // The file has to go first, because a directory cannot be created under a name that is taken.
    // Unlike a write-protected file, a directory cannot be opened for writing even by a privileged
    // user.
    boost::filesystem::remove(blk);
    boost::filesystem::create_directory(blk);

    CValidationState state;
    {
        LOCK(cs_main);
        EXPECT_FALSE(AcceptBlock(std::make_shared<const CBlock>(blocks[0]), state, Params(), nullptr, true, nullptr,
                                 nullptr));
    }
    // An error is a failure of this node and says nothing against the block, so it is kept apart
    // from an invalid state.
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(state.GetRejectReason(), "Failed to write block");
    EXPECT_TRUE(fRequestShutdown.load());
    // The flag is global. Left set, later tests in the same process would run with a shutdown
    // pending.
    fRequestShutdown = false;
    const CBlockIndex* pindex = Lookup(blocks[0].GetHash());
    ASSERT_NE(pindex, nullptr); // the header is good
    LOCK(cs_main);
    // The entry has no data and no failure mark, as if only the header had come in, so the block
    // can still be accepted later.
    EXPECT_EQ(pindex->nStatus & (BLOCK_HAVE_DATA | BLOCK_FAILED_MASK), 0u);
    EXPECT_EQ(pindex->nTx, 0u);
    // Only blocks whose data is present may compete for the tip. The cast is needed because the
    // set holds pointers to non-const entries.
    EXPECT_EQ(setBlockIndexCandidates.count(const_cast<CBlockIndex*>(pindex)), 0u);
    boost::filesystem::remove(blk);
}

} // namespace
