// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Invalidating and reconsidering blocks through the commands a user sends
// (invalidateblock, reconsiderblock, preciousblock, submitblock,
// getchaintips), over real regtest blocks made once by one builder and fed
// to a fresh node for every case: a side branch that an invalidation marked
// through a shared ancestor is valid again once that ancestor is
// reconsidered (and a restart loads the index so written), a block stored
// while its parent was marked failed is linked when the parent is
// reconsidered and its data arrive, the consistency check run by another
// thread between the steps of a reconsideration sees a whole index, and a
// short run of competing submissions, peers' headers and blocks and
// invalidate/reconsider/prefer loops ends where a node fed the same blocks
// one by one ends.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/rpctables.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// A builder's blocks by name: "A1".."A600" on genesis, and branches named
// by a letter and the height of the block ("C26".."C31" on A25).
struct Blocks {
    std::map<std::string, CBlock> byName;
    const CBlock& operator[](const std::string& name) const { return byName.at(name); }
};

// Makes a chain of nMain blocks "A<h>" on genesis, then for each branch
// (letter, fork height, last height) the blocks on A<fork>, none of them
// connected by the maker beyond what its own activation does.
Blocks MakeBlocks(int nMain, const std::vector<std::tuple<char, int, int>>& branches)
{
    Blocks b;
    ChainBuilder maker;
    for (int h = 1; h <= nMain; h++) b.byName["A" + std::to_string(h)] = maker.Mine();
    for (const auto& branch : branches) {
        const char letter = std::get<0>(branch);
        std::string prev = "A" + std::to_string(std::get<1>(branch));
        for (int h = std::get<1>(branch) + 1; h <= std::get<2>(branch); h++) {
            BlockOptions opts;
            {
                LOCK(cs_main);
                opts.pprev = mapBlockIndex.at(b[prev].GetHash());
            }
            const std::string name = std::string(1, letter) + std::to_string(h);
            b.byName[name] = maker.MakeBlock({}, opts);
            CValidationState state;
            if (!maker.Submit(b[name], state)) throw std::runtime_error(name + ": " + FormatStateMessage(state));
            prev = name;
        }
    }
    return b;
}

std::string Hex(const CBlock& block)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << block;
    return HexStr(ss.begin(), ss.end());
}

UniValue Arg(const std::string& text)
{
    UniValue a(UniValue::VARR);
    a.push_back(text);
    return a;
}

UniValue HashArg(const CBlock& block) { return Arg(block.GetHash().GetHex()); }

// submitblock's result: null when accepted, else its reason.
std::string SubmitBlock(const CBlock& block)
{
    const UniValue result = CallRpc("submitblock", Arg(Hex(block)));
    return result.isNull() ? "accepted" : result.getValStr();
}

CBlockIndex* Index(const CBlock& block)
{
    LOCK(cs_main);
    const BlockMap::iterator it = mapBlockIndex.find(block.GetHash());
    return it == mapBlockIndex.end() ? nullptr : it->second;
}

uint32_t Marks(const CBlock& block)
{
    LOCK(cs_main);
    const CBlockIndex* pindex = Index(block);
    return pindex == nullptr ? 0xffffffff : pindex->nStatus & BLOCK_FAILED_MASK;
}

uint256 TipHash()
{
    LOCK(cs_main);
    return chainActive.Tip()->GetBlockHash();
}

// getchaintips' status of the tip entry with this block's hash, or "".
std::string TipStatus(const CBlock& block)
{
    const UniValue tips = CallRpc("getchaintips");
    for (size_t i = 0; i < tips.size(); i++)
        if (tips[i]["hash"].get_str() == block.GetHash().GetHex()) return tips[i]["status"].get_str();
    return "";
}

// What gettxoutsetinfo reports, without the fields that depend on how the
// coins were written rather than what they are.
std::string CoinSet()
{
    const UniValue info = CallRpc("gettxoutsetinfo");
    return strprintf("%s %d %d %s %s", info["bestblock"].get_str(), info["transactions"].get_int(),
                     info["txouts"].get_int(), info["hash_serialized"].get_str(), info["total_amount"].getValStr());
}

class ReconsiderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterRpcTablesOnce({&RegisterBlockchainRPCCommands, &RegisterMiningRPCCommands});
    }
    void SetUp() override { fCheckBlockIndex = true; }
    void TearDown() override
    {
        m_node.reset();
        fCheckBlockIndex = false;
    }
    // A fresh node (the last one goes first: one builder at a time).
    void FreshNode(bool fMemory = true)
    {
        m_node.reset();
        m_node.reset(new ChainBuilder(fMemory));
    }
    static void Feed(const Blocks& b, const std::string& letter, int from, int to)
    {
        for (int h = from; h <= to; h++) ASSERT_EQ(SubmitBlock(b[letter + std::to_string(h)]), "accepted") << letter << h;
    }

    std::unique_ptr<ChainBuilder> m_node;
};

// A40 on genesis with a side branch C26..C30 on A25. Invalidating A21 marks
// A21..A40, and the activation that follows meets the C branch through A25
// and marks it too. Reconsidering A35 clears A21..A40: the C branch must
// lose its marks with them, whether or not the consistency check runs, at
// one and at four script-check threads, and C31 is then a valid fork.
TEST_F(ReconsiderTest, SideBranchMarkedThroughAClearedAncestorIsValidAgain)
{
    static const Blocks b = MakeBlocks(40, {std::make_tuple('C', 25, 31)});
    for (const bool fCheck : {true, false}) {
        for (const int nThreads : {1, 4}) {
            SCOPED_TRACE(strprintf("check %d, -par=%d", fCheck, nThreads));
            FreshNode();
            ScopedScriptCheckThreads par(nThreads);
            fCheckBlockIndex = fCheck;
            Feed(b, "A", 1, 40);
            for (int h = 26; h <= 30; h++) SubmitBlock(b["C" + std::to_string(h)]);
            ASSERT_EQ(TipHash(), b["A40"].GetHash());

            CallRpc("invalidateblock", HashArg(b["A21"]));
            ASSERT_EQ(TipHash(), b["A20"].GetHash());
            EXPECT_EQ(Marks(b["C26"]), uint32_t(BLOCK_FAILED_CHILD)); // met through A25
            CallRpc("reconsiderblock", HashArg(b["A35"]));

            EXPECT_EQ(TipHash(), b["A40"].GetHash());
            for (const char* name : {"A21", "A25", "A40", "C26", "C30"}) EXPECT_EQ(Marks(b[name]), 0u) << name;
            EXPECT_EQ(pindexBestInvalid, nullptr);
            EXPECT_EQ(SubmitBlock(b["C31"]), "inconclusive");
            EXPECT_TRUE(Index(b["C31"])->nStatus & BLOCK_HAVE_DATA);
            EXPECT_EQ(Marks(b["C31"]), 0u);
            EXPECT_EQ(TipStatus(b["C31"]), "valid-headers"); // never connected
            fCheckBlockIndex = true;
            CheckBlockIndex(Params().GetConsensus());
        }
    }
}

// G-A-B with a stale X on A: invalidating A marks B (on the active chain)
// and X (met by the activation). Reconsidering B, or X, clears A: the other
// one's mark goes with it, and the index written at a clean stop loads
// again without a fault and starts at the same tip.
TEST_F(ReconsiderTest, RestartAfterReconsideringOneOfTwoBranchesLoads)
{
    static const Blocks b = MakeBlocks(2, {std::make_tuple('X', 1, 2)});
    for (const char* reconsidered : {"A2", "X2"}) {
        SCOPED_TRACE(reconsidered);
        FreshNode(false);
        // Checked at the end: the point here is what the index on disk holds.
        fCheckBlockIndex = false;
        Feed(b, "A", 1, 2);
        SubmitBlock(b["X2"]);
        ASSERT_EQ(TipHash(), b["A2"].GetHash());
        CallRpc("invalidateblock", HashArg(b["A1"]));
        EXPECT_EQ(Marks(b["X2"]), uint32_t(BLOCK_FAILED_CHILD));
        CallRpc("reconsiderblock", HashArg(b[reconsidered]));
        const uint256 tip = TipHash();
        EXPECT_TRUE(tip == b["A2"].GetHash() || tip == b["X2"].GetHash());
        for (const char* name : {"A1", "A2", "X2"}) EXPECT_EQ(Marks(b[name]), 0u) << name;

        // A clean stop, then the start's loading and activation.
        FlushStateToDisk();
        m_node->Restart();
        UnloadBlockIndex();
        bool fLoaded = false;
        const std::string log = CaptureLog([&] { fLoaded = LoadBlockIndex(Params()); });
        ASSERT_TRUE(fLoaded) << log;
        EXPECT_EQ(log.find("failed ancestor"), std::string::npos) << log;
        EXPECT_EQ(TipHash(), tip);
        ASSERT_TRUE(InitBlockIndex(Params()));
        CValidationState state;
        ASSERT_TRUE(ActivateBestChain(state, Params()));
        // Blocks loaded from disk tie on their sequence ids: either tip of
        // the two of equal work may win now.
        EXPECT_TRUE(TipHash() == b["A2"].GetHash() || TipHash() == b["X2"].GetHash());
        for (const char* name : {"A1", "A2", "X2"}) EXPECT_EQ(Marks(b[name]), 0u) << name;
        fCheckBlockIndex = true;
        CheckBlockIndex(Params().GetConsensus());
    }
}

// A20 on genesis and a branch H11..H35 on A10. A peer announces H11..H15
// without their data; H12 (a header only) is invalidated; H13 arrives
// while its parent is marked failed; H12 is reconsidered; then the rest
// arrives. H13 must be linked like every other block, and the node must
// follow the branch to H35, which getchaintips then calls active.
TEST_F(ReconsiderTest, BlockStoredUnderAFailedParentIsLinked)
{
    static const Blocks b = MakeBlocks(20, {std::make_tuple('H', 10, 35)});
    for (const bool fCheck : {true, false}) {
        SCOPED_TRACE(strprintf("check %d", fCheck));
        FreshNode();
        fCheckBlockIndex = fCheck;
        Feed(b, "A", 1, 20);
        std::vector<CBlockHeader> headers;
        for (int h = 11; h <= 15; h++) headers.push_back(b["H" + std::to_string(h)].GetBlockHeader());
        CValidationState state;
        ASSERT_TRUE(ProcessNewBlockHeaders(headers, state, Params()));

        CallRpc("invalidateblock", HashArg(b["H12"]));
        SubmitBlock(b["H13"]);
        EXPECT_TRUE(Index(b["H13"])->nStatus & BLOCK_HAVE_DATA);
        CallRpc("reconsiderblock", HashArg(b["H12"]));
        EXPECT_EQ(Marks(b["H12"]), 0u);
        for (int h = 11; h <= 35; h++) {
            if (h != 13) SubmitBlock(b["H" + std::to_string(h)]);
        }

        EXPECT_EQ(TipHash(), b["H35"].GetHash());
        EXPECT_EQ(TipStatus(b["H35"]), "active");
        EXPECT_EQ(TipStatus(b["A20"]), "valid-fork");
        fCheckBlockIndex = true;
        CheckBlockIndex(Params().GetConsensus());
    }
}

// Runs an action at every tip update at or above a height, on the thread
// that raised it (after cs_main was released, between two steps of the
// activation).
class AtTipUpdate : public CValidationInterface
{
public:
    AtTipUpdate(int nHeight, std::function<void()> action) : m_nHeight(nHeight), m_action(std::move(action))
    {
        RegisterValidationInterface(this);
    }
    ~AtTipUpdate() { UnregisterValidationInterface(this); }
    void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex*, bool) override
    {
        if (pindexNew->nHeight < m_nHeight) return;
        m_nCalls++;
        m_action();
    }
    int Calls() const { return m_nCalls; }

private:
    const int m_nHeight;
    std::function<void()> m_action;
    std::atomic<int> m_nCalls{0};
};

// A600 on genesis, A21 invalidated, then A600 reconsidered: every block
// from A21 up is cleared at once and must be a candidate at once, as the
// consistency check that a submission of a block failing its own checks
// runs under cs_main between the reconnecting steps demands. The check is
// run so at every step (deterministically) and by four clients looping at
// the same time.
TEST_F(ReconsiderTest, ChecksBetweenTheStepsOfAReconsiderationSeeAWholeIndex)
{
    static const Blocks b = MakeBlocks(600, {});
    CBlock bad = b["A600"];
    bad.hashMerkleRoot = uint256S("1234"); // fails CheckBlock: bad-txnmrklroot
    for (const int nThreads : {1, 4}) {
        SCOPED_TRACE(strprintf("-par=%d", nThreads));
        FreshNode();
        ScopedScriptCheckThreads par(nThreads);
        fCheckBlockIndex = false; // the 600 blocks go in fast; checked below
        Feed(b, "A", 1, 600);
        fCheckBlockIndex = true;
        CallRpc("invalidateblock", HashArg(b["A21"]));
        ASSERT_EQ(TipHash(), b["A20"].GetHash());

        std::atomic<bool> fDone{false};
        std::atomic<int> nRefused{0};
        auto submitBad = [&] {
            if (SubmitBlock(bad) != "accepted") nRefused++;
        };
        std::vector<std::thread> clients;
        for (int i = 0; i < 4; i++)
            clients.emplace_back([&] {
                while (!fDone) submitBad();
            });
        {
            AtTipUpdate between(21, submitBad);
            CallRpc("reconsiderblock", HashArg(b["A600"]));
            EXPECT_GE(between.Calls(), 500);
        }
        fDone = true;
        for (std::thread& t : clients) t.join();
        EXPECT_GT(nRefused.load(), 0);
        EXPECT_EQ(TipHash(), b["A600"].GetHash());
        CheckBlockIndex(Params().GetConsensus());
    }
}

// The short form of the concurrency run: three clients submit competing
// branches, one peer pushes the headers and blocks of a fourth, another
// announces the headers of a fifth without ever serving its blocks, and two
// clients loop invalidateblock, reconsiderblock and preciousblock over the
// branches (from fixed seeds), while the consistency check runs at every
// step. At the end every invalidation is reconsidered and every block has
// been offered again: tip and coins must be those of a node fed the same
// blocks one by one.
TEST_F(ReconsiderTest, CompetingBranchesAndLoopsEndLikeAOneByOneNode)
{
    // B, C and D by RPC, E by a pushing peer, F announced only. E is the
    // longest, so one tip has the most work.
    static const Blocks b = MakeBlocks(
        10, {std::make_tuple('B', 4, 20), std::make_tuple('C', 6, 19), std::make_tuple('D', 8, 18),
             std::make_tuple('E', 5, 22), std::make_tuple('F', 7, 30)});
    const std::vector<std::pair<char, std::pair<int, int>>> stored = {
        {'A', {1, 10}}, {'B', {5, 20}}, {'C', {7, 19}}, {'D', {9, 18}}, {'E', {6, 22}}};
    auto blocksOf = [&](char letter, int from, int to) {
        std::vector<CBlock> v;
        for (int h = from; h <= to; h++) v.push_back(b[std::string(1, letter) + std::to_string(h)]);
        return v;
    };
    std::vector<CBlock> all;
    for (const auto& s : stored) {
        const std::vector<CBlock> v = blocksOf(s.first, s.second.first, s.second.second);
        all.insert(all.end(), v.begin(), v.end());
    }

    FreshNode();
    for (const CBlock& block : all) SubmitBlock(block);
    const uint256 refTip = TipHash();
    const std::string refCoins = CoinSet();
    ASSERT_EQ(refTip, b["E22"].GetHash());

    for (const int nThreads : {1, 4}) {
        for (int nRound = 0; nRound < 3; nRound++) {
            SCOPED_TRACE(strprintf("-par=%d round %d", nThreads, nRound));
            FreshNode();
            ScopedScriptCheckThreads par(nThreads);
            Feed(b, "A", 1, 10);
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (char letter : {'B', 'C', 'D'}) {
                const auto& range = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == letter; })->second;
                const std::vector<CBlock> branch = blocksOf(letter, range.first, range.second);
                threads.emplace_back([&go, branch] {
                    while (!go) std::this_thread::yield();
                    for (const CBlock& block : branch) SubmitBlock(block);
                });
            }
            const std::vector<CBlock> pushed = blocksOf('E', 6, 22);
            threads.emplace_back([&go, pushed] {
                while (!go) std::this_thread::yield();
                for (const CBlock& block : pushed) {
                    CValidationState state;
                    ProcessNewBlockHeaders({block.GetBlockHeader()}, state, Params());
                    ProcessNewBlock(Params(), std::make_shared<const CBlock>(block), false, nullptr);
                }
            });
            const std::vector<CBlock> announced = blocksOf('F', 8, 30);
            threads.emplace_back([&go, announced] {
                while (!go) std::this_thread::yield();
                for (const CBlock& block : announced) {
                    CValidationState state;
                    ProcessNewBlockHeaders({block.GetBlockHeader()}, state, Params());
                }
            });
            // The loopers pick among the blocks of every branch and those
            // below the forks; each reconsiders what it invalidated before
            // it ends.
            std::vector<CBlock> targets = blocksOf('A', 2, 10);
            for (const auto& s : stored)
                if (s.first != 'A') {
                    const std::vector<CBlock> v = blocksOf(s.first, s.second.first, s.second.second);
                    targets.insert(targets.end(), v.begin(), v.end());
                }
            const std::vector<CBlock> headersOnly = blocksOf('F', 8, 12);
            targets.insert(targets.end(), headersOnly.begin(), headersOnly.end());
            for (int nLooper = 0; nLooper < 2; nLooper++) {
                threads.emplace_back([&go, &targets, nLooper, nRound, nThreads] {
                    std::mt19937 rng(1000 * nThreads + 10 * nRound + nLooper);
                    while (!go) std::this_thread::yield();
                    std::vector<const CBlock*> invalidated;
                    for (int i = 0; i < 40; i++) {
                        const CBlock& target = targets[rng() % targets.size()];
                        if (!Index(target)) continue;
                        try {
                            switch (rng() % 3) {
                            case 0:
                                CallRpc("invalidateblock", HashArg(target));
                                invalidated.push_back(&target);
                                break;
                            case 1: CallRpc("reconsiderblock", HashArg(target)); break;
                            default: CallRpc("preciousblock", HashArg(target)); break;
                            }
                        } catch (const std::runtime_error& e) {
                            ADD_FAILURE() << e.what();
                        }
                    }
                    for (const CBlock* p : invalidated) CallRpc("reconsiderblock", HashArg(*p));
                });
            }
            go = true;
            for (std::thread& t : threads) t.join();

            // A child offered while its parent was marked failed was
            // refused: everything is offered once more.
            for (const CBlock& block : all) SubmitBlock(block);
            EXPECT_EQ(TipHash(), refTip);
            EXPECT_EQ(CoinSet(), refCoins);
            CheckBlockIndex(Params().GetConsensus());
            if (HasFailure()) return;
        }
    }
}

} // namespace
