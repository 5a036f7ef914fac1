// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The history rows of a regression-test wallet: how each kind of wallet
// transaction decomposes, and the status and sort key of its records.

#include "qt/transactionrecord.h"

#include "base58.h"
#include "key.h"
#include "script/standard.h"
#include "test/helpers/ecc.h"
#include "test/helpers/walletchain.h"
#include "validation.h"
#include "wallet/wallet.h"

#include <gtest/gtest.h>

namespace {

// Runs wallet transactions through the history-row code and checks the type, amount and status of
// what comes out. A test first calls FollowChain, then takes a coinbase or builds a spend that it
// commits or mines, and reads the rows back through Records, which decomposes the transaction and
// refreshes each row's status. Cases that spend the same coinbase take turns: each transaction is
// zapped from the wallet before the next one is made.
class TransactionRecordTest : public WalletChainTest
{
protected:
    CScript ForeignScript()
    {
        // The key is made afresh and dropped on return, so the wallet never holds it and the
        // output counts as someone else's.
        CKey key;
        key.MakeNewKey(true);
        return GetScriptForDestination(key.GetPubKey().GetID());
    }

    QList<TransactionRecord> Records(const uint256& hash)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        const CWalletTx* wtx = wallet->GetWalletTx(hash);
        // ASSERT_NE needs a function returning void, so the miss is recorded here and an empty
        // list goes back; the callers' size checks then stop the test.
        EXPECT_NE(wtx, nullptr);
        if (!wtx) return {};
        QList<TransactionRecord> recs = TransactionRecord::decomposeTransaction(wallet.get(), *wtx);
        // The status is a snapshot of the chain at this call; after mining another block, call
        // Records again.
        for (TransactionRecord& rec : recs) rec.updateStatus(*wtx);
        return recs;
    }
};

TEST_F(TransactionRecordTest, MinedOutputsByMaturity)
{
    FollowChain();
    // Coinbase 1 has 12 confirmations (mature), coinbase 12 has 1.
    const uint256 mature = chain->CoinbaseOutpoint(1).hash;
    const uint256 young = chain->CoinbaseOutpoint(12).hash;
    const CAmount value = chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue;

    QList<TransactionRecord> a = Records(mature);
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].type, TransactionRecord::Mined);
    EXPECT_EQ(a[0].credit + a[0].debit, value);
    EXPECT_EQ(a[0].address, CKorvaneAddress(chain->Key().GetPubKey().GetID()).ToString());
    EXPECT_EQ(a[0].status.code, TransactionRecordStatus::Confirmed);
    EXPECT_TRUE(a[0].status.countsForBalance);
    // Ten zero-padded digits of block height, a dash, a 1 and a dash make the 13 characters
    // compared.
    EXPECT_EQ(a[0].status.sortKey.substr(0, 13), "0000000001-1-");

    QList<TransactionRecord> b = Records(young);
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].type, TransactionRecord::Mined);
    EXPECT_TRUE(b[0].status.code == TransactionRecordStatus::Immature ||
                b[0].status.code == TransactionRecordStatus::NotRelayed);
    // One confirmation plus 10 to come makes 11, a depth that coinbase 1 with its 12 has already
    // passed.
    EXPECT_EQ(b[0].status.maturesIn, 10);
    EXPECT_FALSE(b[0].status.countsForBalance);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(TransactionRecord::showTransaction(*wallet->GetWalletTx(young)));
        // No block has arrived since Records refreshed this row, so its status is still current.
        EXPECT_FALSE(b[0].statusUpdateNeeded());
    }
    EXPECT_EQ(b[0].getTxID(), QString::fromStdString(young.ToString()));
}

TEST_F(TransactionRecordTest, PaymentsDecompose)
{
    FollowChain();
    const COutPoint prev = chain->CoinbaseOutpoint(1);
    const CAmount in = chain->OutputFor(prev).nValue;
    const CAmount fee = 100000;
    const CAmount ten = 10 * DORNIELS_PER_COIN;

    struct Case {
        const char* name;
        std::vector<CTxOut> outs;
        std::vector<int> types;
        std::vector<CAmount> amounts;
    };
    const CScript mine = chain->Script();
    // The outputs of each case must total in - fee. The expected amounts are net of change: paying
    // in - fee to others costs the wallet in, and paying it to itself costs only fee.
    const std::vector<Case> cases = {
        // Change comes back: one record, the fee on the foreign output.
        {"send with change", {CTxOut(ten, ForeignScript()), CTxOut(in - ten - fee, mine)},
         {TransactionRecord::SentToAddress}, {-(ten + fee)}},
        // Two foreign outputs: only the first carries the fee.
        {"two payees", {CTxOut(ten, ForeignScript()), CTxOut(in - ten - fee, ForeignScript())},
         {TransactionRecord::SentToAddress, TransactionRecord::SentToAddress}, {-(ten + fee), -(in - ten - fee)}},
        // A script without a single destination is SentToOther.
        {"to other", {CTxOut(in - fee, CScript() << OP_TRUE)}, {TransactionRecord::SentToOther}, {-in}},
        // Everything the wallet's: one record worth minus the fee.
        {"to self", {CTxOut(in - fee, mine)}, {TransactionRecord::PaymentToSelf}, {-fee}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CMutableTransaction mtx = chain->Spend({prev}, c.outs);
        Commit(mtx);
        QList<TransactionRecord> recs = Records(mtx.GetHash());
        // Must stop on a mismatch, since the loop below indexes recs by the positions in types.
        ASSERT_EQ((size_t)recs.size(), c.types.size());
        for (size_t i = 0; i < c.types.size(); i++) {
            EXPECT_EQ(recs[i].type, c.types[i]);
            EXPECT_EQ(recs[i].credit + recs[i].debit, c.amounts[i]);
            EXPECT_EQ(recs[i].hash, mtx.GetHash());
            // Unconfirmed and just made: no block, not stale.
            EXPECT_EQ(recs[i].status.code, TransactionRecordStatus::Unconfirmed);
            // With no block, the largest 32-bit signed integer takes the place of the height, so
            // as text the key sorts after that of a mined row such as "0000000013-".
            EXPECT_EQ(recs[i].status.sortKey.substr(0, 11), "2147483647-");
        }
        if (c.types[0] == TransactionRecord::PaymentToSelf) {
            EXPECT_EQ(recs[0].address, "");
        }
        LOCK(wallet->cs_wallet);
        std::vector<uint256> zap{mtx.GetHash()}, removed;
        // Every case spends prev, so this spend has to leave the wallet before the next one is
        // committed.
        wallet->ZapSelectTx(zap, removed);
    }
}

TEST_F(TransactionRecordTest, StatusByDepthAndLockTime)
{
    FollowChain();
    const CMutableTransaction pay = Pay(2);
    // The chain had 12 blocks, so the payment lands at height 13. Its sort key keeps that height
    // while the depth grows.
    chain->Mine({pay});
    for (int depth = 1; depth <= 6; depth++) {
        SCOPED_TRACE(depth);
        QList<TransactionRecord> recs = Records(pay.GetHash());
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].status.depth, depth);
        EXPECT_EQ(recs[0].status.code,
                  depth < 6 ? TransactionRecordStatus::Confirming : TransactionRecordStatus::Confirmed);
        EXPECT_EQ(recs[0].status.sortKey.substr(0, 11), "0000000013-");
        // Adds the confirmation that the next pass expects; after the last pass the tip is at
        // height 19.
        chain->MineEmpty(1);
    }

    struct LockCase {
        uint32_t nLockTime;
        int code;
    };
    // Lock times below 500000000 are block heights, the others Unix times. The second sum is
    // 2500000000, which fits uint32_t but not a signed 32-bit integer.
    for (const LockCase& c : std::vector<LockCase>{{499999999, TransactionRecordStatus::OpenForBlocks},
                                                   {500000000 + 2000000000u, TransactionRecordStatus::OpenUntilDate}}) {
        SCOPED_TRACE(c.nLockTime);
        CMutableTransaction mtx = Pay(3);
        mtx.nLockTime = c.nLockTime;
        // An input with the maximum sequence number would make the transaction final whatever its
        // lock time.
        mtx.vin[0].nSequence = 0;
        // The signature covers the lock time and the sequence, so signing again has to follow both
        // changes and precede the commit.
        chain->Sign(mtx, 0, chain->OutputFor(chain->CoinbaseOutpoint(3)));
        Commit(mtx);
        QList<TransactionRecord> recs = Records(mtx.GetHash());
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].status.code, c.code);
        // A height lock counts the blocks left, here 499999999 - 19 = 499999980; a time lock
        // reports the time itself.
        if (c.code == TransactionRecordStatus::OpenForBlocks)
            EXPECT_EQ(recs[0].status.openFor, (int64_t)c.nLockTime - chainActive.Height());
        else
            EXPECT_EQ(recs[0].status.openFor, (int64_t)c.nLockTime);
        LOCK(wallet->cs_wallet);
        std::vector<uint256> zap{mtx.GetHash()}, removed;
        wallet->ZapSelectTx(zap, removed);
    }
}

} // namespace
