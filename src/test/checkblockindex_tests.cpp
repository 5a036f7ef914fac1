// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The block-index consistency check and the validation globals it reads.

#include <common/chainparams.h>
#include <node/validation.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Read by this file's static initialisation, which runs before that of the
// validation library: the memory pool reads the rate the same way.
const CFeeRate relayFeeSeenAtStartup = minRelayTxFee;

// A small index in the process-wide structures: a main chain of `n` fully
// validated blocks, the first being the main network's genesis, and a side
// branch of headers without data. Cleared again on destruction.
class IndexFixture : public ::testing::Test
{
public:
    std::vector<CBlockIndex*> main, side;

    CBlockIndex* Add(CBlockIndex* prev, const uint256& hash, bool withData)
    {
        CBlockIndex* p = new CBlockIndex();
        p->nTime = prev ? prev->nTime + 60 : 1000;
        p->nBits = 0x1e0ffff0;
        p->pBlockHash = &mapBlockIndex.emplace(hash, p).first->first;
        p->pprev = prev;
        p->nHeight = prev ? prev->nHeight + 1 : 0;
        p->BuildSkip();
        p->nChainWork = (prev ? prev->nChainWork : arith_uint256(0)) + GetBlockProof(*p);
        p->nChainTimeMax = p->nTime;
        p->RaiseValidity(BLOCK_VALID_TREE);
        if (withData) {
            p->nStatus |= BLOCK_HAVE_DATA | BLOCK_HAVE_UNDO;
            p->RaiseValidity(BLOCK_VALID_SCRIPTS);
            p->nTx = 1;
            p->nChainTx = (prev ? prev->nChainTx : 0) + 1;
        }
        return p;
    }

    void SetUp() override
    {
        LOCK(cs_main);
        const uint256 genesis = Params(CBaseChainParams::MAIN).GetConsensus().hashGenesisBlock;
        main.push_back(Add(nullptr, genesis, true));
        for (int i = 1; i < 30; i++) main.push_back(Add(main.back(), uint256S(std::to_string(1000 + i)), true));
        side.push_back(main[20]);
        for (int i = 0; i < 5; i++) side.push_back(Add(side.back(), uint256S(std::to_string(5000 + i)), false));
        chainActive.SetTip(main.back());
        setBlockIndexCandidates.insert(main.back());
        fCheckBlockIndex = true;
    }

    void TearDown() override
    {
        LOCK(cs_main);
        setBlockIndexCandidates.clear();
        mapBlocksUnlinked.clear();
        chainActive.SetTip(nullptr);
        for (auto& e : mapBlockIndex) delete e.second;
        mapBlockIndex.clear();
        fCheckBlockIndex = false;
        fHavePruned = false;
    }

    const Consensus::Params& Consensus() { return Params(CBaseChainParams::MAIN).GetConsensus(); }
};

} // namespace

TEST_F(IndexFixture, ConsistentIndexPasses)
{
    CheckBlockIndex(Consensus());
    // A side block with data whose parent has none is unlinked.
    CBlockIndex* child = Add(side.back(), uint256S("7777"), true);
    child->nChainTx = 0;
    child->nStatus = BLOCK_VALID_TRANSACTIONS | BLOCK_HAVE_DATA;
    mapBlocksUnlinked.insert(std::make_pair(side.back(), child));
    CheckBlockIndex(Consensus());
    // Switched off it checks nothing.
    fCheckBlockIndex = false;
    main[5]->nHeight = 99;
    CheckBlockIndex(Consensus());
    main[5]->nHeight = 5;
}

TEST_F(IndexFixture, BrokenIndexStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct {
        std::function<void(IndexFixture&)> breakIt;
        const char* assertion;
    } cases[] = {
        {[](IndexFixture& f) { f.main[7]->nHeight = 8; }, "pindex->nHeight == nHeight"},
        {[](IndexFixture& f) { setBlockIndexCandidates.clear(); }, "`setBlockIndexCandidates.count\\(pindex\\)'"},
        {[](IndexFixture& f) { setBlockIndexCandidates.insert(f.main[3]); },
         "setBlockIndexCandidates.count\\(pindex\\) == 0"},
        {[](IndexFixture& f) { f.main[9]->nStatus &= ~BLOCK_HAVE_DATA; },
         "\\(pindex->nStatus & BLOCK_HAVE_DATA\\)"},
        {[](IndexFixture& f) { f.main[9]->nStatus |= BLOCK_FAILED_CHILD; },
         "\\(pindex->nStatus & BLOCK_FAILED_MASK\\) == 0"},
        {[](IndexFixture& f) { f.main[12]->pskip = nullptr; }, "pindex->pskip"},
        {[](IndexFixture& f) { f.side[2]->nSequenceId = 4; }, "pindex->nSequenceId <= 0"},
        {[](IndexFixture& f) { mapBlocksUnlinked.insert(std::make_pair(f.main[4], f.main[5])); }, "!foundInUnlinked"},
        // Blocks above a lowered tip have more work and must be candidates.
        {[](IndexFixture& f) { chainActive.SetTip(f.main[10]); }, "`setBlockIndexCandidates.count\\(pindex\\)'"},
    };
    for (auto& c : cases) {
        EXPECT_DEATH(
            {
                c.breakIt(*this);
                CheckBlockIndex(Consensus());
            },
            c.assertion);
    }
}

// Blocks imported on a fresh data directory sit on a genesis block that is
// stored but not yet connected: the index is checked without a tip, so
// every entry whose chain has all its data must be a candidate.
TEST_F(IndexFixture, EmptyActiveChainIsCheckedWithoutATip)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    chainActive.SetTip(nullptr);
    EXPECT_DEATH(CheckBlockIndex(Consensus()), "setBlockIndexCandidates.count\\(pindex\\)");
    for (CBlockIndex* p : main) setBlockIndexCandidates.insert(p);
    CheckBlockIndex(Consensus());
    // A header-only side entry is no candidate, with or without a tip.
    setBlockIndexCandidates.insert(side.back());
    EXPECT_DEATH(CheckBlockIndex(Consensus()), "setBlockIndexCandidates.count\\(pindex\\) == 0");
}

TEST(ValidationGlobalsTests, DefaultsAndCandidateOrder)
{
    EXPECT_EQ(strMessageMagic.size(), 26u);
    EXPECT_EQ(strMessageMagic, "Vestralon Signed Message:\n");
    EXPECT_EQ(minRelayTxFee, CFeeRate(100000));
    EXPECT_EQ(relayFeeSeenAtStartup, CFeeRate(100000));
    EXPECT_EQ(nBlockSequenceId, 1);
    EXPECT_EQ(nBlockReverseSequenceId, -1);
    EXPECT_EQ(nCoinCacheUsage, 1500000u);
    EXPECT_EQ(nMaxTipAge, 31536000);
    EXPECT_EQ(maxTxFee, 10000000);
    EXPECT_TRUE(fEnableReplacement && fCheckpointsEnabled && fRequireStandard && fIsBareMultisigStd);
    EXPECT_FALSE(fImporting || fReindex || fTxIndex || fHavePruned || fPruneMode || fCheckBlockIndex);
    EXPECT_EQ(DEFAULT_MAX_MEMPOOL_SIZE * 1000000u, 5000000u);
    EXPECT_EQ(DEFAULT_ANCESTOR_SIZE_LIMIT * 1000u, 101000u);
    EXPECT_EQ(DEFAULT_CHECKBLOCKS, 24);
    EXPECT_EQ(DEFAULT_CHECKLEVEL, 3u);
    EXPECT_EQ(nDefaultDbCache, 450);
    EXPECT_TRUE(COINBASE_FLAGS.empty());

    // More work last; equal work: the smaller sequence id last; equal ids:
    // the lower address last.
    CBlockIndex e[4];
    e[0].nChainWork = 10;
    e[1].nChainWork = 20;
    e[1].nSequenceId = 5;
    e[2].nChainWork = 20;
    e[2].nSequenceId = 3;
    e[3].nChainWork = 20;
    e[3].nSequenceId = 3;
    CBlockIndexWorkComparator less;
    EXPECT_TRUE(less(&e[0], &e[1]));
    EXPECT_TRUE(less(&e[1], &e[2]));
    EXPECT_TRUE(less(&e[3], &e[2])); // &e[3] > &e[2]: the higher address first
    EXPECT_FALSE(less(&e[2], &e[2]));
    EXPECT_FALSE(less(&e[2], &e[1]));
    CBlockIndex pre;
    pre.nChainWork = 20;
    pre.nSequenceId = -1; // preferred
    EXPECT_TRUE(less(&e[2], &pre));

    uint256 h = uint256S("0807060504030201");
    EXPECT_EQ(BlockHasher()(h), size_t(0x0807060504030201ULL));
}
