// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A branch of more work that holds an invalid block, in one process over
// real regtest blocks: after the reorganisation onto it failed (and after
// an invalidation that reached a partly written side branch), every entry
// the flush wrote holds the status the node has in memory, and the index
// loads again; a stop, or another thread's consistency check, between the
// steps of the failing reorganisation and of the way back meets a whole
// index. The live-node forms of these (a fresh process on the data
// directory, stops sent by RPC) are in chainmaint_tests.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/txdb.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <util/shutdown.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Blocks by name: "A1".."A30" on genesis, "B11".."B31" on A10 with B20
// paying one unit more than its coinbase may, "C16".."C21" on A15.
const std::map<std::string, CBlock>& Blocks()
{
    static const std::map<std::string, CBlock> blocks = [] {
        std::map<std::string, CBlock> b;
        ChainBuilder maker;
        for (int h = 1; h <= 30; h++) b["A" + std::to_string(h)] = maker.Mine();
        // Stored without activation: the maker never connects B20.
        for (const auto& branch : {std::make_pair('B', 10), std::make_pair('C', 15)}) {
            std::string prev = "A" + std::to_string(branch.second);
            const int last = branch.first == 'B' ? 31 : 21;
            for (int h = branch.second + 1; h <= last; h++) {
                BlockOptions opts;
                {
                    LOCK(cs_main);
                    opts.pprev = mapBlockIndex.at(b[prev].GetHash());
                }
                if (branch.first == 'B' && h == 20) opts.coinbaseExtra = 1;
                const std::string name = std::string(1, branch.first) + std::to_string(h);
                b[name] = maker.MakeBlock({}, opts);
                CValidationState state;
                if (maker.Accept(b[name], state) == nullptr) throw std::runtime_error(name + " not stored");
                prev = name;
            }
        }
        return b;
    }();
    return blocks;
}

const CBlock& Block(const std::string& name) { return Blocks().at(name); }

CBlockIndex* Index(const std::string& name)
{
    LOCK(cs_main);
    return mapBlockIndex.at(Block(name).GetHash());
}

uint256 TipHash()
{
    LOCK(cs_main);
    return chainActive.Tip()->GetBlockHash();
}

void Feed(const std::string& letter, int from, int to)
{
    // As the submission command hands them over. The verdicts are looked
    // at through the index and the tip.
    for (int h = from; h <= to; h++)
        ProcessNewBlock(Params(), std::make_shared<const CBlock>(Block(letter + std::to_string(h))), true, nullptr);
}

// The entries whose stored record is missing or holds another status than
// the entry in memory, by name.
std::vector<std::string> UnwrittenStatus()
{
    std::map<uint256, std::unique_ptr<CBlockIndex>> stored;
    LOCK(cs_main);
    pblocktree->LoadBlockIndexGuts([&stored](const uint256& hash) -> CBlockIndex* {
        if (hash.IsNull()) return nullptr;
        std::unique_ptr<CBlockIndex>& entry = stored[hash];
        if (!entry) entry.reset(new CBlockIndex());
        return entry.get();
    });
    std::map<uint256, std::string> names;
    for (const auto& item : Blocks()) names[item.second.GetHash()] = item.first;
    std::vector<std::string> out;
    for (const BlockMap::value_type& item : mapBlockIndex) {
        const auto it = stored.find(item.first);
        if (it == stored.end() || it->second->nStatus != item.second->nStatus)
            out.push_back(names.count(item.first) ? names[item.first] : item.first.ToString());
    }
    return out;
}

class FailedBranchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Blocks();
        fCheckBlockIndex = true;
        FreshNode();
    }
    // A node on a fresh data directory (the last one goes first: one
    // builder at a time) with A1..A30.
    void FreshNode()
    {
        m_node.reset();
        m_node.reset(new ChainBuilder(false));
        Feed("A", 1, 30);
    }
    void TearDown() override
    {
        m_node.reset();
        fCheckBlockIndex = false;
        fRequestShutdown = false;
    }

    // A clean stop and the start's loading: false when the load refused.
    bool Reload(std::string& log)
    {
        FlushStateToDisk();
        m_node->Restart();
        UnloadBlockIndex();
        bool fLoaded = false;
        log = CaptureLog([&] { fLoaded = LoadBlockIndex(Params()); });
        if (!fLoaded) return false;
        CValidationState state;
        return InitBlockIndex(Params()) && ActivateBestChain(state, Params());
    }

    std::unique_ptr<ChainBuilder> m_node;
};

// The reorganisation onto B31 fails at B20 and goes back to A30, with
// B11..B30 written before; the invalidation of A11 meets C16..C21 (C21 not
// written yet) through A15. Every mark is written with the next flush, and
// the index loads again at the same tip.
TEST_F(FailedBranchTest, EveryMarkIsWrittenAndTheIndexLoadsAgain)
{
    const struct {
        const char* name;
        const char* tip;
        std::vector<std::string> marked; // BLOCK_FAILED_CHILD after the run
    } cases[] = {
        {"failed reorganisation", "A30", {"B21", "B25", "B30", "B31"}},
        {"invalidation", "A10", {"A12", "A30", "C16", "C20", "C21"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fReorg = std::string(c.tip) == "A30";
        if (!fReorg) FreshNode();
        Feed(fReorg ? "B" : "C", fReorg ? 11 : 16, fReorg ? 30 : 20);
        FlushStateToDisk();
        Feed(fReorg ? "B" : "C", fReorg ? 31 : 21, fReorg ? 31 : 21);
        if (!fReorg) {
            LOCK(cs_main);
            CValidationState state;
            ASSERT_TRUE(InvalidateBlock(state, Params(), Index("A11")));
        }
        CValidationState state;
        ASSERT_TRUE(ActivateBestChain(state, Params()));
        ASSERT_EQ(TipHash(), Block(c.tip).GetHash());
        for (const std::string& name : c.marked) EXPECT_TRUE(Index(name)->nStatus & BLOCK_FAILED_CHILD) << name;

        FlushStateToDisk();
        EXPECT_EQ(UnwrittenStatus(), std::vector<std::string>());
        std::string log;
        ASSERT_TRUE(Reload(log)) << log;
        EXPECT_EQ(log.find("marked failed"), std::string::npos) << log;
        EXPECT_EQ(TipHash(), Block(c.tip).GetHash());
        for (const std::string& name : c.marked) EXPECT_TRUE(Index(name)->nStatus & BLOCK_FAILED_CHILD) << name;
    }
}

// The index of the failed reorganisation as a node wrote it before every
// mark was written: B31 marked, B21..B30 not. It loads, the marks between
// B20 and B31 are completed and written with the next flush. With B20's
// own mark gone too, B21..B31 are marked for an ancestor no entry marks:
// refused as damage.
TEST_F(FailedBranchTest, IndexWithoutSomeMarksOfAFailedBranch)
{
    Feed("B", 11, 31);
    CValidationState state;
    ASSERT_TRUE(ActivateBestChain(state, Params()));
    ASSERT_EQ(TipHash(), Block("A30").GetHash());
    FlushStateToDisk();
    for (const bool fFailedKept : {true, false}) {
        SCOPED_TRACE(fFailedKept ? "B20 marked" : "B20 unmarked");
        {
            LOCK(cs_main);
            std::vector<const CBlockIndex*> entries;
            for (int h = 21; h <= 30; h++) {
                Index("B" + std::to_string(h))->nStatus &= ~BLOCK_FAILED_MASK;
                entries.push_back(Index("B" + std::to_string(h)));
            }
            if (!fFailedKept) {
                Index("B20")->nStatus &= ~BLOCK_FAILED_MASK;
                entries.push_back(Index("B20"));
            }
            int nLastFile = 0;
            {
                LOCK(cs_LastBlockFile);
                nLastFile = nLastBlockFile;
            }
            ASSERT_TRUE(pblocktree->WriteBatchSync({}, nLastFile, entries));
            setDirtyBlockIndex.clear();
        }
        std::string log;
        const bool fLoaded = Reload(log);
        if (!fFailedKept) {
            EXPECT_FALSE(fLoaded);
            EXPECT_NE(log.find("has a mark for a failed ancestor, but no ancestor is marked failed"), std::string::npos)
                << log;
            break;
        }
        ASSERT_TRUE(fLoaded) << log;
        EXPECT_EQ(TipHash(), Block("A30").GetHash());
        for (int h = 21; h <= 31; h++)
            EXPECT_EQ(Index("B" + std::to_string(h))->nStatus & BLOCK_FAILED_MASK, uint32_t(BLOCK_FAILED_CHILD)) << h;
        FlushStateToDisk();
        EXPECT_EQ(UnwrittenStatus(), std::vector<std::string>());
        CheckBlockIndex(Params().GetConsensus());
    }
}

// Between the steps of an activation (cs_main released): the consistency
// check another thread may run there, and a stop requested at one of them.
class StepWatch : public CValidationInterface
{
public:
    explicit StepWatch(int nStopAtHeight) : m_nStopAtHeight(nStopAtHeight) { RegisterValidationInterface(this); }
    ~StepWatch() { UnregisterValidationInterface(this); }
    void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex*, bool) override
    {
        m_heights.push_back(pindexNew->nHeight);
        CheckBlockIndex(Params().GetConsensus());
        if (pindexNew->nHeight == m_nStopAtHeight) StartShutdown();
    }
    std::vector<int> m_heights;

private:
    const int m_nStopAtHeight;
};

// B31 sets off the reorganisation: a step to B19 (B20 fails), one back to
// A20, then one per block to A30. The check runs between every two steps;
// a stop requested after the failing step, or on the way back, ends the
// activation there (with the check at its end), and the next activation
// reaches A30.
TEST_F(FailedBranchTest, StopOrCheckBetweenTheStepsOfAFailingReorganisation)
{
    Feed("B", 11, 30);
    for (const int nStopAt : {19, 20, 25, -1}) {
        SCOPED_TRACE(nStopAt);
        if (nStopAt != 19) {
            FreshNode();
            Feed("B", 11, 30);
        }
        {
            StepWatch watch(nStopAt);
            Feed("B", 31, 31);
            if (nStopAt > 0) {
                EXPECT_EQ(watch.m_heights.back(), nStopAt);
                EXPECT_TRUE(ShutdownRequested());
            } else {
                EXPECT_EQ(watch.m_heights, (std::vector<int>{19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}));
            }
        }
        if (nStopAt == 19) {
            EXPECT_EQ(TipHash(), Block("B19").GetHash());
        }
        fRequestShutdown = false;
        std::string log;
        ASSERT_TRUE(Reload(log)) << log;
        EXPECT_EQ(TipHash(), Block("A30").GetHash());
        EXPECT_TRUE(Index("B20")->nStatus & BLOCK_FAILED_VALID);
    }
}

} // namespace
