// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Absolute lock times (finality) and relative lock times (sequence locks).

#include <common/chainparams.h>
#include <consensus/consensus.h>
#include <node/tx_verify.h>
#include <node/validation.h>
#include <primitives/transaction.h>
#include <test/helpers/blockindex.h>
#include <util/time.h>

#include <gtest/gtest.h>

namespace {

CTransaction TxWith(uint32_t nLockTime, std::vector<uint32_t> sequences, int32_t nVersion = 2)
{
    CMutableTransaction mtx;
    mtx.nVersion = nVersion;
    mtx.nLockTime = nLockTime;
    for (size_t i = 0; i < sequences.size(); i++) {
        CTxIn in(COutPoint(uint256S("01"), uint32_t(i)));
        in.nSequence = sequences[i];
        mtx.vin.push_back(in);
    }
    mtx.vout.resize(1);
    return CTransaction(mtx);
}

const uint32_t FINAL = CTxIn::FINAL_SEQUENCE;
const uint32_t DISABLE = CTxIn::RELATIVE_LOCK_DISABLE_FLAG;
const uint32_t TIMEF = CTxIn::RELATIVE_LOCK_TIME_FLAG;

} // namespace

TEST(LockTimeTests, IsFinalTxTable)
{
    struct {
        uint32_t lockTime;
        std::vector<uint32_t> seq;
        int height;
        int64_t time;
        bool final;
        const char* what;
    } cases[] = {
        {0, {0}, 0, 0, true, "lock time 0"},
        {99, {0}, 100, 0, true, "height below"},
        {100, {0}, 100, 0, false, "height equal"},
        {100, {FINAL, FINAL}, 100, 0, true, "height equal, all inputs final"},
        {100, {FINAL, FINAL - 1}, 100, 0, false, "one input not final"},
        {499999999, {0}, 499999999, 2000000000, false, "just below threshold compares with the height"},
        {499999999, {0}, 500000000, 0, true, "height above"},
        {500000000, {0}, 2000000000, 500000000, false, "threshold compares with the time (equal)"},
        {500000000, {0}, 0, 500000001, true, "time above"},
        {0xffffffff, {0}, 0x7fffffff, 0xffffffffLL, false, "largest lock time, time equal"},
        {0xffffffff, {0}, 0, 0x100000000LL, true, "largest lock time, time above 32 bits"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFinalTx(TxWith(c.lockTime, c.seq), c.height, c.time), c.final) << c.what;
}

TEST(LockTimeTests, SequenceLocksTable)
{
    // A chain of 300 blocks 600 s apart; the block being checked is at 300.
    TestBlockTree tree;
    CBlockIndex* tip = tree.Extend(nullptr, 301, 600);
    const CBlockIndex& block = *tip;
    const int64_t mtpParent = tip->pprev->GetMedianTimePast();

    struct {
        std::vector<uint32_t> seq;
        std::vector<int> heights;
        int flags;
        int32_t version;
        int expHeight;
        int64_t expTime; // -2: relative to the coin's median time past, see below
        bool ok;
        const char* what;
    } cases[] = {
        {{10}, {290}, LOCKTIME_VERIFY_SEQUENCE, 2, 299, -1, true, "10 blocks from 290: met at 300"},
        {{11}, {290}, LOCKTIME_VERIFY_SEQUENCE, 2, 300, -1, false, "11 blocks from 290: not yet"},
        {{10}, {290}, LOCKTIME_VERIFY_SEQUENCE, 1, -1, -1, true, "version 1 has no relative locks"},
        {{10}, {290}, 0, 2, -1, -1, true, "flag clear"},
        {{10}, {290}, -1, 2, -1, -1, true, "negative flags: none"},
        {{DISABLE | 50}, {299}, LOCKTIME_VERIFY_SEQUENCE, 2, -1, -1, true, "disable flag"},
        {{0}, {300}, LOCKTIME_VERIFY_SEQUENCE, 2, 299, -1, true, "zero lock on a coin of this height"},
        {{1 | 0x00010000}, {299}, LOCKTIME_VERIFY_SEQUENCE, 2, 299, -1, true, "bits above the mask ignored"},
        {{5, 20}, {100, 290}, LOCKTIME_VERIFY_SEQUENCE, 2, 309, -1, false, "the larger lock counts"},
    };
    for (const auto& c : cases) {
        CTransaction tx = TxWith(0, c.seq, c.version);
        std::vector<int> heights = c.heights;
        const auto lock = CalculateSequenceLocks(tx, c.flags, &heights, block);
        EXPECT_EQ(lock.first, c.expHeight) << c.what;
        EXPECT_EQ(lock.second, c.expTime) << c.what;
        std::vector<int> heights2 = c.heights;
        EXPECT_EQ(SequenceLocks(tx, c.flags, &heights2, block), c.ok) << c.what;
    }

    // Time locks: value × 512 s from the median time past of the block
    // before the coin's.
    {
        const int coinHeight = 250;
        const int64_t coinTime = tip->GetAncestor(coinHeight - 1)->GetMedianTimePast();
        const int64_t units = (mtpParent - coinTime) / 512; // whole units that have passed
        for (int64_t v : {units, units + 1}) {
            CTransaction tx = TxWith(0, {TIMEF | uint32_t(v)});
            std::vector<int> heights{coinHeight};
            const auto lock = CalculateSequenceLocks(tx, LOCKTIME_VERIFY_SEQUENCE, &heights, block);
            EXPECT_EQ(lock.first, -1);
            EXPECT_EQ(lock.second, coinTime + v * 512 - 1);
            EXPECT_EQ(EvaluateSequenceLocks(block, lock), coinTime + v * 512 - 1 < mtpParent) << v;
        }
        // A coin at height 0 uses the genesis block's median time past.
        CTransaction tx = TxWith(0, {TIMEF | 1});
        std::vector<int> heights{0};
        EXPECT_EQ(CalculateSequenceLocks(tx, LOCKTIME_VERIFY_SEQUENCE, &heights, block).second,
                  tip->GetAncestor(0)->GetMedianTimePast() + 511);
    }

    // Unlocked inputs get height 0; others keep theirs; untouched when
    // nothing is enforced.
    {
        CTransaction tx = TxWith(0, {DISABLE, 3});
        std::vector<int> heights{120, 130};
        CalculateSequenceLocks(tx, LOCKTIME_VERIFY_SEQUENCE, &heights, block);
        EXPECT_EQ(heights, (std::vector<int>{0, 130}));
        std::vector<int> untouched{120, 130};
        CalculateSequenceLocks(TxWith(0, {DISABLE, 3}, 1), LOCKTIME_VERIFY_SEQUENCE, &untouched, block);
        EXPECT_EQ(untouched, (std::vector<int>{120, 130}));
    }
}

TEST(LockTimeTests, CheckFinalTxAndLockPoints)
{
    TestBlockTree tree;
    CBlockIndex* tip = tree.Extend(nullptr, 50, 600, 0x207fffff, 4, 1600000000);
    CBlockIndex* side = tree.Extend(tip->GetAncestor(40), 3, 601);
    LOCK(cs_main);
    chainActive.SetTip(tip);
    SetMockTime(1700000000);

    // Next block height 50.
    EXPECT_TRUE(CheckFinalTx(TxWith(49, {0})));
    EXPECT_FALSE(CheckFinalTx(TxWith(50, {0})));
    // Time: the adjusted time without the flag, the tip's median time past
    // with it.
    const int64_t mtp = tip->GetMedianTimePast();
    EXPECT_TRUE(CheckFinalTx(TxWith(uint32_t(mtp), {0}), 0));
    EXPECT_FALSE(CheckFinalTx(TxWith(uint32_t(mtp), {0}), LOCKTIME_MEDIAN_TIME_PAST));
    EXPECT_TRUE(CheckFinalTx(TxWith(uint32_t(mtp - 1), {0}), LOCKTIME_MEDIAN_TIME_PAST));
    EXPECT_FALSE(CheckFinalTx(TxWith(1700000000, {0}), 0));
    EXPECT_TRUE(CheckFinalTx(TxWith(1699999999, {0}), -5)); // negative flags count as 0

    LockPoints lp;
    EXPECT_TRUE(TestLockPointValidity(&lp));
    lp.highestInputBlock = tip->GetAncestor(45);
    EXPECT_TRUE(TestLockPointValidity(&lp));
    lp.highestInputBlock = side;
    EXPECT_FALSE(TestLockPointValidity(&lp));
    chainActive.SetTip(side);
    EXPECT_TRUE(TestLockPointValidity(&lp));

    chainActive.SetTip(nullptr);
    SetMockTime(0);
}

// Before the chain has a tip (a reindex before the genesis block is read
// back) the wallet and the GUI still ask: the answer is that of the chain
// of the genesis block alone, never an abort.
TEST(LockTimeTests, CheckFinalTxWithoutTip)
{
    SelectParams(CBaseChainParams::REGTEST);
    LOCK(cs_main);
    chainActive.SetTip(nullptr);
    SetMockTime(1700000000);
    const int64_t genesisTime = Params().GenesisBlock().GetBlockTime();
    struct {
        uint32_t lockTime;
        std::vector<uint32_t> sequences;
        int flags;
        bool final;
    } cases[] = {
        {0, {0}, 0, true},
        {0, {0}, LOCKTIME_MEDIAN_TIME_PAST, true},
        {1, {0}, 0, false}, // the next block's height is 1
        {1, {FINAL}, 0, true},
        {uint32_t(genesisTime - 1), {0}, LOCKTIME_MEDIAN_TIME_PAST, true},
        {uint32_t(genesisTime), {0}, LOCKTIME_MEDIAN_TIME_PAST, false},
        {1699999999, {0}, 0, true}, // without the flag: the adjusted time
        {1700000000, {0}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckFinalTx(TxWith(c.lockTime, c.sequences), c.flags), c.final)
            << "lock time " << c.lockTime << " flags " << c.flags;
    }
    SetMockTime(0);
}
