// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Opt-in replaceability: the sequence threshold of one transaction, and the
// pool's view through unconfirmed ancestors.

#include <node/policy/rbf.h>

#include <node/txmempool.h>
#include <primitives/transaction.h>
#include <script/script.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes an outpoint that no pool transaction created, so it counts as confirmed. Only the low byte
// of n is used, so numbers must stay below 256 to be distinct.
COutPoint Confirmed(uint32_t n)
{
    uint256 h;
    h.begin()[0] = 0xbf;
    h.begin()[1] = (unsigned char)n;
    return COutPoint(h, 0);
}

SharedTransaction Tx(const std::vector<std::pair<COutPoint, uint32_t>>& ins)
{
    CMutableTransaction mtx;
    for (const auto& in : ins) mtx.vin.emplace_back(in.first, CScript() << OP_TRUE, in.second);
    mtx.vout.emplace_back(1000, CScript() << OP_TRUE);
    return MakeSharedTransaction(mtx);
}

// Enters the pool without the acceptance checks, so the invented inputs need not exist.
void Add(CTxMemPool& pool, const SharedTransaction& tx)
{
    pool.addUnchecked(tx->GetHash(), CTxMemPoolEntry(tx, 1000, 0, 0.0, 1, 0, false, 0, LockPoints()));
}

} // namespace

TEST(ReplaceByFee, SignalsOptIn)
{
    struct Case {
        std::vector<uint32_t> sequences;
        bool signals;
    };
    // One input at or below 0xfffffffd is enough to signal, whatever the others hold. The
    // comparison is unsigned: 0x80000000 and 0 both signal, while 0xfffffffe is just above the
    // limit.
    const std::vector<Case> cases = {
        {{}, false},
        {{0xffffffff}, false},
        {{0xfffffffe}, false},
        {{0xfffffffe, 0xffffffff}, false},
        {{0xfffffffd}, true},
        {{0}, true},
        {{0xffffffff, 0xfffffffd}, true},
        {{0x80000000}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<COutPoint, uint32_t>> ins;
        for (size_t i = 0; i < c.sequences.size(); i++) ins.emplace_back(Confirmed(uint32_t(i)), c.sequences[i]);
        EXPECT_EQ(SignalsOptInRBF(*Tx(ins)), c.signals) << c.sequences.size();
    }
}

TEST(ReplaceByFee, ThroughUnconfirmedAncestors)
{
    CTxMemPool pool(CFeeRate(1000));
    // The two values on either side of the threshold.
    const uint32_t NO = 0xfffffffe, YES = 0xfffffffd;
    SharedTransaction signalling = Tx({{Confirmed(1), YES}});
    SharedTransaction child = Tx({{COutPoint(signalling->GetHash(), 0), NO}});
    SharedTransaction grandchild = Tx({{COutPoint(child->GetHash(), 0), NO}});
    SharedTransaction plain = Tx({{Confirmed(2), NO}});
    SharedTransaction plainChild = Tx({{COutPoint(plain->GetHash(), 0), NO}});
    // Parents go in before their children, so that each child is linked to its ancestors on entry.
    for (const auto& tx : {signalling, child, grandchild, plain, plainChild}) Add(pool, tx);
    SharedTransaction outside = Tx({{Confirmed(3), NO}});

    LOCK(pool.cs);
    EXPECT_EQ(IsRBFOptIn(*signalling, pool), RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125);
    EXPECT_EQ(IsRBFOptIn(*child, pool), RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125);
    // The signal is two generations up, so the search must cover all ancestors and not just direct
    // parents.
    EXPECT_EQ(IsRBFOptIn(*grandchild, pool), RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125);
    EXPECT_EQ(IsRBFOptIn(*plain, pool), RBF_TRANSACTIONSTATE_FINAL);
    EXPECT_EQ(IsRBFOptIn(*plainChild, pool), RBF_TRANSACTIONSTATE_FINAL);
    // It does not signal by itself, and without a pool entry its ancestors cannot be looked up, so
    // the answer is unknown rather than final.
    EXPECT_EQ(IsRBFOptIn(*outside, pool), RBF_TRANSACTIONSTATE_UNKNOWN);
    // Outside the pool a signalling transaction says so by itself.
    EXPECT_EQ(IsRBFOptIn(*Tx({{Confirmed(4), YES}}), pool), RBF_TRANSACTIONSTATE_REPLACEABLE_QEP125);
}
