// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain activation with several callers at once, through the commands a
// user or a miner would send (submitblock, invalidateblock,
// reconsiderblock): a caller whose target another caller has passed or
// extended meanwhile, a caller whose target another caller has invalidated
// meanwhile, and rounds of threads submitting overlapping branches while
// another flips a rival branch between invalid and valid. The block-index
// consistency check is on throughout. After every case the tip must be the
// most-work valid block, no block marked failed may ever have been the tip,
// and the coin set must equal that of a single-threaded sync of the same
// blocks. The full run is 100 rounds at each script-check thread count (1
// and 4); VESTRALON_TEST_SHORT=1 (as CI runs it) makes it 4, and
// VESTRALON_RACE_ROUNDS=<n> makes it n.

#include <common/chainparams.h>
#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/pow.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <rpc/register.h>
#include <rpc/server.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/rpccall.h>
#include <test/helpers/rpctables.h>
#include <util/clientversion.h>
#include <util/serialize.h>
#include <util/streams.h>
#include <util/strencodings.h>
#include <util/strformat.h>
#include <util/version.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const CAmount FEE = 100000;
const int BASE = COINBASE_MATURITY + 3; // blocks on genesis shared by all branches
const int LONG = 24;                     // the long branch on the base
const int EXTENSION = 3;                 // blocks on the long branch
const int RIVAL = LONG + EXTENSION + 2;  // the rival branch on the base: the most work

// The blocks every case replays into a fresh node: made once, by one
// builder, so every node and every reference sees the same blocks.
struct Blocks {
    std::vector<CBlock> base, longBranch, extension, rival;
};

// A spend of the coinbase at nHeight; the branches spend the same coinbases
// to different amounts, so a reorganisation changes the coin set.
CMutableTransaction PayCoinbase(ChainBuilder& maker, int nHeight, CAmount fee)
{
    const CAmount value = GetBlockSubsidy(nHeight, Params().GetConsensus());
    return maker.Spend({maker.CoinbaseOutpoint(nHeight)}, {CTxOut(value - fee, maker.Script())});
}

const Blocks& TheBlocks()
{
    static const Blocks blocks = [] {
        Blocks b;
        ChainBuilder maker;
        for (int i = 0; i < BASE; i++) b.base.push_back(maker.Mine());
        for (int i = 0; i < RIVAL; i++)
            b.rival.push_back(i < 3 ? maker.Mine({PayCoinbase(maker, i + 1, FEE)}) : maker.Mine());
        for (int i = 0; i < RIVAL; i++) {
            CValidationState state;
            if (!maker.Disconnect(state)) throw std::runtime_error("disconnect: " + FormatStateMessage(state));
        }
        for (int i = 0; i < LONG; i++)
            b.longBranch.push_back(i < 3 ? maker.Mine({PayCoinbase(maker, i + 1, 2 * FEE)}) : maker.Mine());
        for (int i = 0; i < EXTENSION; i++) b.extension.push_back(maker.Mine({PayCoinbase(maker, 10 + i, FEE)}));
        return b;
    }();
    return blocks;
}

std::string Hex(const CBlock& block)
{
    CDataStream ss(SERTYPE_NETWORK, PROTOCOL_VERSION);
    ss << block;
    return HexStr(ss.begin(), ss.end());
}

UniValue HashArg(const CBlock& block)
{
    UniValue a(UniValue::VARR);
    a.push_back(block.GetHash().GetHex());
    return a;
}

void SubmitBlock(const CBlock& block)
{
    UniValue a(UniValue::VARR);
    a.push_back(Hex(block));
    CallRpc("submitblock", a); // "duplicate" and the like are results, not errors
}

// Fails the test (from any thread) when a block marked failed is the tip:
// checked at every tip update and whenever a case asks.
class FailedTipWatch : public CValidationInterface
{
public:
    FailedTipWatch() { RegisterValidationInterface(this); }
    ~FailedTipWatch() { UnregisterValidationInterface(this); }

    void UpdatedBlockTip(const CBlockIndex*, const CBlockIndex*, bool) override { Check(); }

    void Check()
    {
        LOCK(cs_main);
        const CBlockIndex* tip = chainActive.Tip();
        if (tip != nullptr && (tip->nStatus & BLOCK_FAILED_MASK)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_first.empty()) m_first = strprintf("failed block %s at height %d", tip->GetBlockHash().GetHex(), tip->nHeight);
            m_nSeen++;
        }
    }

    int Seen() const { return m_nSeen; }
    std::string First()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_first;
    }

private:
    std::atomic<int> m_nSeen{0};
    std::mutex m_mutex;
    std::string m_first;
};

// Runs an action on a thread of its own at the first tip update that
// reaches nHeight, and lets the activation that raised it go on once the
// action is done or after a second, whichever comes first (an action that
// has to wait for that activation cannot finish before it).
class ActionBetweenSteps : public CValidationInterface
{
public:
    ActionBetweenSteps(int nHeight, std::function<void()> action) : m_nHeight(nHeight), m_action(std::move(action))
    {
        RegisterValidationInterface(this);
    }
    ~ActionBetweenSteps()
    {
        UnregisterValidationInterface(this);
        if (m_thread.joinable()) m_thread.join();
    }

    void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex*, bool) override
    {
        if (pindexNew->nHeight != m_nHeight || m_started.exchange(true)) return;
        std::packaged_task<void()> task(m_action);
        std::future<void> done = task.get_future();
        m_thread = std::thread(std::move(task));
        done.wait_for(std::chrono::seconds(1));
    }

    bool Started() const { return m_started; }
    void Join()
    {
        if (m_thread.joinable()) m_thread.join();
    }

private:
    const int m_nHeight;
    std::function<void()> m_action;
    std::atomic<bool> m_started{false};
    std::thread m_thread;
};

// What gettxoutsetinfo reports, without the fields that depend on how the
// coins were written rather than what they are.
std::string CoinSet()
{
    const UniValue info = CallRpc("gettxoutsetinfo");
    return strprintf("%s %d %d %s %s", info["bestblock"].get_str(), info["transactions"].get_int(),
                     info["txouts"].get_int(), info["hash_serialized"].get_str(), info["total_amount"].getValStr());
}

// The coin set of a node that was handed the base and then the blocks,
// one at a time on one thread.
std::string CleanSync(const std::vector<CBlock>& blocks)
{
    ChainBuilder node;
    for (const CBlock& block : TheBlocks().base) SubmitBlock(block);
    for (const CBlock& block : blocks) SubmitBlock(block);
    return CoinSet();
}

class ChainActivationRace : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterRpcTablesOnce({&RegisterBlockchainRPCCommands, &RegisterMiningRPCCommands});
        const Blocks& b = TheBlocks();
        s_rivalCoins = CleanSync(b.rival);
        std::vector<CBlock> longAndExtension = b.longBranch;
        longAndExtension.insert(longAndExtension.end(), b.extension.begin(), b.extension.end());
        s_longCoins = CleanSync(longAndExtension);
        s_rivalShortCoins = CleanSync(std::vector<CBlock>(b.rival.begin(), b.rival.end() - 2));
    }

    void SetUp() override
    {
        fCheckBlockIndex = true;
        m_node.reset(new ChainBuilder());
        for (const CBlock& block : TheBlocks().base) SubmitBlock(block);
    }
    void TearDown() override
    {
        m_node.reset();
        fCheckBlockIndex = false;
    }

    static CBlockIndex* Index(const CBlock& block)
    {
        LOCK(cs_main);
        const BlockMap::iterator it = mapBlockIndex.find(block.GetHash());
        return it == mapBlockIndex.end() ? nullptr : it->second;
    }
    static uint256 TipHash()
    {
        LOCK(cs_main);
        return chainActive.Tip()->GetBlockHash();
    }
    // The rival chain active, the long branch stored beside it.
    static void RivalActiveLongStored()
    {
        for (const CBlock& block : TheBlocks().rival) SubmitBlock(block);
        for (const CBlock& block : TheBlocks().longBranch) SubmitBlock(block);
        ASSERT_EQ(TipHash(), TheBlocks().rival.back().GetHash());
    }
    // Ends a case: the consistency check, the tip, and its coins.
    void ExpectSettledOn(const CBlock& tip, const std::string& coins)
    {
        CheckBlockIndex(Params().GetConsensus());
        m_watch.Check();
        EXPECT_EQ(m_watch.Seen(), 0) << m_watch.First();
        EXPECT_EQ(TipHash(), tip.GetHash());
        EXPECT_EQ(CoinSet(), coins);
    }

    static std::string s_rivalCoins, s_longCoins, s_rivalShortCoins;
    std::unique_ptr<ChainBuilder> m_node;
    FailedTipWatch m_watch;
};

std::string ChainActivationRace::s_rivalCoins;
std::string ChainActivationRace::s_longCoins;
std::string ChainActivationRace::s_rivalShortCoins;

// The rival is invalidated: activation moves to the long branch block by
// block. Part way, the extension of the long branch arrives; the first
// activation must not go back to the end of the long branch afterwards.
TEST_F(ChainActivationRace, TargetExtendedByAnotherCaller)
{
    const Blocks& b = TheBlocks();
    RivalActiveLongStored();
    std::vector<CBlock> lastOfLong(b.longBranch.end() - 2, b.longBranch.end());
    ActionBetweenSteps extend(BASE + LONG - 3, [&] {
        for (const CBlock& block : b.extension) SubmitBlock(block);
    });
    CallRpc("invalidateblock", HashArg(b.rival.front()));
    extend.Join();
    ASSERT_TRUE(extend.Started());
    ExpectSettledOn(b.extension.back(), s_longCoins);
}

// With both branches invalidated the tip is back on the base; the rival is
// reconsidered and connected block by block. Part way, another caller
// invalidates a rival block not yet connected: through the command, which
// waits for the activation, and directly under cs_main alone, which does
// not. Either way the activation must stop below that block.
TEST_F(ChainActivationRace, TargetInvalidatedByAnotherCaller)
{
    const Blocks& b = TheBlocks();
    const CBlock& late = b.rival[RIVAL - 2];
    const struct {
        const char* name;
        std::function<void()> invalidate;
    } cases[] = {
        {"invalidateblock", [&] { CallRpc("invalidateblock", HashArg(late)); }},
        {"InvalidateBlock under cs_main",
         [&] {
             LOCK(cs_main);
             CValidationState state;
             EXPECT_TRUE(InvalidateBlock(state, Params(), Index(late)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases[0]) {
            m_node.reset();
            m_node.reset(new ChainBuilder());
            for (const CBlock& block : b.base) SubmitBlock(block);
        }
        RivalActiveLongStored();
        CallRpc("invalidateblock", HashArg(b.longBranch.front()));
        CallRpc("invalidateblock", HashArg(b.rival.front()));
        ASSERT_EQ(TipHash(), b.base.back().GetHash());

        ActionBetweenSteps invalidate(BASE + 3, c.invalidate);
        CallRpc("reconsiderblock", HashArg(b.rival.front()));
        invalidate.Join();
        ASSERT_TRUE(invalidate.Started());
        EXPECT_TRUE(Index(late)->nStatus & BLOCK_FAILED_VALID);
        ExpectSettledOn(b.rival[RIVAL - 3], s_rivalShortCoins);

        CallRpc("reconsiderblock", HashArg(late));
        ExpectSettledOn(b.rival.back(), s_rivalCoins);
    }
}

int Rounds()
{
    if (const char* rounds = std::getenv("VESTRALON_RACE_ROUNDS")) return std::atoi(rounds);
    const char* shortRun = std::getenv("VESTRALON_TEST_SHORT");
    return shortRun != nullptr && std::string(shortRun) == "1" ? 4 : 100;
}

// One round: one thread submits the long branch, one submits its last
// blocks and the extension as soon as it can, one submits the rival, and
// one flips the rival's first block between invalid and valid (at least six
// times, and until the whole rival is stored), ending invalid in odd
// rounds. Every round starts on a fresh node with the base.
void Round(int nRound, FailedTipWatch& watch)
{
    const Blocks& b = TheBlocks();
    const CBlock& flip = b.rival.front();
    std::atomic<bool> go{false};
    auto known = [](const CBlock& block) {
        LOCK(cs_main);
        const BlockMap::iterator it = mapBlockIndex.find(block.GetHash());
        return it != mapBlockIndex.end() && (it->second->nStatus & BLOCK_HAVE_DATA);
    };
    auto waitFor = [&](const CBlock& block) {
        for (int i = 0; i < 20000 && !known(block); i++) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        for (const CBlock& block : b.longBranch) SubmitBlock(block);
    });
    threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        waitFor(b.longBranch[LONG - 4]);
        for (int i = LONG - 4; i < LONG; i++) SubmitBlock(b.longBranch[i]);
        for (const CBlock& block : b.extension) SubmitBlock(block);
    });
    threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        // A child of the invalidated block is refused: it is offered again
        // until the flips let it in.
        for (const CBlock& block : b.rival) {
            for (int i = 0; i < 20000 && !known(block); i++) {
                SubmitBlock(block);
                if (!known(block)) std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
    });
    threads.emplace_back([&] {
        while (!go) std::this_thread::yield();
        waitFor(flip);
        for (int i = 0; i < 20000 && (i < 6 || !known(b.rival.back())); i++) {
            CallRpc("invalidateblock", HashArg(flip));
            watch.Check();
            CallRpc("reconsiderblock", HashArg(flip));
            watch.Check();
        }
        if (nRound % 2) CallRpc("invalidateblock", HashArg(flip));
    });
    go = true;
    for (std::thread& t : threads) t.join();
}

TEST_F(ChainActivationRace, RoundsOfOverlappingBranchesAndFlips)
{
    const Blocks& b = TheBlocks();
    const int nRounds = Rounds();
    for (int nThreads : {1, 4}) {
        ScopedScriptCheckThreads par(nThreads);
        for (int nRound = 0; nRound < nRounds; nRound++) {
            SCOPED_TRACE(strprintf("-par=%d round %d", nThreads, nRound));
            if (nRound > 0 || nThreads > 1) {
                m_node.reset();
                m_node.reset(new ChainBuilder());
                for (const CBlock& block : b.base) SubmitBlock(block);
            }
            Round(nRound, m_watch);
            if (nRound % 2)
                ExpectSettledOn(b.extension.back(), s_longCoins);
            else
                ExpectSettledOn(b.rival.back(), s_rivalCoins);
            if (HasFailure()) return;
        }
    }
}

} // namespace

namespace {

// Two clients at once: one submits a valid block, the other its child that
// pays its coinbase one unit too much, while another activation holds the
// chain (a peer's block, say). Both blocks are stored; the first of the two
// activations to get in connects both, the other finds nothing left to do.
// Each answer is its block's verdict whichever thread checked it: valid for
// the parent, the reject reason for the child; never "inconclusive". 300
// rounds, each on the last round's tip.
TEST_F(ChainActivationRace, EachSubmissionGetsItsVerdictFromWhicheverThreadChecks)
{
    const int nRounds = 300;
    // The pairs are made first, on a chain of the parents; then a fresh node
    // with the base gets them.
    std::vector<std::pair<CBlock, CBlock>> pairs;
    for (int i = 0; i < nRounds; i++) {
        BlockOptions opts;
        opts.coinbaseExtra = 1;
        const CBlock parent = m_node->Mine();
        pairs.emplace_back(parent, m_node->MakeBlock({}, opts));
    }
    m_node.reset();
    m_node.reset(new ChainBuilder());
    for (const CBlock& block : TheBlocks().base) SubmitBlock(block);

    auto stored = [](const CBlock& block) {
        LOCK(cs_main);
        const CBlockIndex* pindex = Index(block);
        return pindex != nullptr && (pindex->nStatus & BLOCK_HAVE_DATA);
    };
    auto submit = [](const CBlock& block) {
        UniValue a(UniValue::VARR);
        a.push_back(Hex(block));
        return CallRpc("submitblock", a);
    };
    int nWrong = 0, nChildInconclusive = 0;
    std::string first;
    for (int nRound = 0; nRound < nRounds; nRound++) {
        const CBlock& parent = pairs[nRound].first;
        const CBlock& child = pairs[nRound].second;
        UniValue parentAnswer, childAnswer;
        std::thread parentThread, childThread;
        {
            LOCK(cs_chainActivation);
            parentThread = std::thread([&] { parentAnswer = submit(parent); });
            // The child's header needs its parent's entry.
            while (!stored(parent)) std::this_thread::yield();
            childThread = std::thread([&] { childAnswer = submit(child); });
            while (!stored(child)) std::this_thread::yield();
        }
        parentThread.join();
        childThread.join();
        if (childAnswer.write() != "\"bad-cb-amount\"" || !parentAnswer.isNull()) {
            if (nWrong++ == 0) first = strprintf("round %d: parent %s, child %s", nRound, parentAnswer.write(), childAnswer.write());
        }
        if (childAnswer.isStr() && childAnswer.get_str() == "inconclusive") nChildInconclusive++;
        ASSERT_EQ(TipHash(), parent.GetHash()) << nRound;
    }
    EXPECT_EQ(nWrong, 0) << first;
    EXPECT_EQ(nChildInconclusive, 0);
    CheckBlockIndex(Params().GetConsensus());
}

} // namespace
