// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Transaction lookup over a real regtest chain: the pool first (the block id
// left alone), then the transaction index that connecting blocks writes,
// then the slow search through the height the coins database records; read
// failures give false with their log texts and change neither output.

#include <node/txlookup.h>

#include <common/chainparams.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/dbwrapper.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <util/shutdown.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <climits>

namespace {

const uint256 SENTINEL = uint256S("5e");

// Two blocks above maturity: the first holds a version -1 and an INT32_MIN
// transaction, each leaving an output unspent.
class TxLookupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fTxIndex = true;
        m_chain.reset(new ChainBuilder());
        m_chain->MineEmpty(COINBASE_MATURITY + 2);
        const CScript script = m_chain->Script();
        m_a = MakeSharedTransaction(m_chain->Spend({m_chain->CoinbaseOutpoint(1)}, {CTxOut(5000, script)}, -1));
        m_b = MakeSharedTransaction(m_chain->Spend({m_chain->CoinbaseOutpoint(2)}, {CTxOut(6000, script)}, INT32_MIN));
        const CBlock block = m_chain->Mine({CMutableTransaction(*m_a), CMutableTransaction(*m_b)});
        m_hashBlock = block.GetHash();
        m_chain->MineEmpty(1);
    }

    void TearDown() override
    {
        {
            LOCK(cs_main);
            mempool.clear();
        }
        m_chain.reset();
        fTxIndex = false;
    }

    std::unique_ptr<ChainBuilder> m_chain;
    SharedTransaction m_a, m_b;
    uint256 m_hashBlock;
};

TEST_F(TxLookupTest, PoolIndexAndSlowSearch)
{
    const auto& consensus = Params().GetConsensus();

    // The pool answers first and leaves the block id alone.
    const SharedTransaction pooled =
        MakeSharedTransaction(m_chain->Spend({m_chain->CoinbaseOutpoint(3)}, {CTxOut(7000, m_chain->Script())}));
    {
        LOCK(cs_main);
        mempool.addUnchecked(pooled->GetHash(), CTxMemPoolEntry(pooled, 1000, 0, 0.0, 1, 0, true, 4, LockPoints()));
    }
    SharedTransaction tx;
    uint256 hashBlock = SENTINEL;
    ASSERT_TRUE(GetTransaction(pooled->GetHash(), tx, consensus, hashBlock));
    EXPECT_EQ(tx, pooled);
    EXPECT_EQ(hashBlock, SENTINEL);

    // Through the index that connecting wrote, for both negative versions.
    for (const SharedTransaction& wanted : {m_a, m_b}) {
        tx.reset();
        hashBlock = SENTINEL;
        ASSERT_TRUE(GetTransaction(wanted->GetHash(), tx, consensus, hashBlock));
        EXPECT_EQ(tx->GetHash(), wanted->GetHash());
        EXPECT_EQ(tx->nVersion, wanted->nVersion);
        EXPECT_EQ(hashBlock, m_hashBlock);
    }

    // Without the index and without a slow search a confirmed transaction
    // is not found; the slow search finds it in the block at the height its
    // coins record names.
    fTxIndex = false;
    tx.reset();
    hashBlock = SENTINEL;
    EXPECT_FALSE(GetTransaction(m_a->GetHash(), tx, consensus, hashBlock));
    EXPECT_FALSE(tx);
    ASSERT_TRUE(GetTransaction(m_a->GetHash(), tx, consensus, hashBlock, true));
    EXPECT_EQ(tx->GetHash(), m_a->GetHash());
    EXPECT_EQ(hashBlock, m_hashBlock);

    // An id that neither the pool, nor the coins, nor the chain knows.
    EXPECT_FALSE(GetTransaction(uint256S("1234"), tx, consensus, hashBlock, true));
    EXPECT_EQ(hashBlock, m_hashBlock);
}

TEST_F(TxLookupTest, IndexReadFailures)
{
    const auto& consensus = Params().GetConsensus();
    CDiskTxPos posA, posB;
    ASSERT_TRUE(pblocktree->ReadTxIndex(m_a->GetHash(), posA));
    ASSERT_TRUE(pblocktree->ReadTxIndex(m_b->GetHash(), posB));
    const CDiskTxPos missing(CDiskBlockPos(4, 8), 0);
    struct Case {
        CDiskTxPos pos;
        std::string log;
    };
    const std::vector<Case> cases = {
        // The record names the other transaction of the block.
        {posB, "ERROR: GetTransaction: txid mismatch\n"},
        // A file that does not exist.
        {missing, "Unable to open file " + GetBlockPosFilename(missing, "blk").string() +
                      "\nERROR: GetTransaction: OpenBlockFile failed\n"},
        // An offset behind the end of the file.
        {CDiskTxPos(posA, 0x7fffffff), "ERROR: GetTransaction: Deserialize or I/O error - CAutoFile::read: end of file\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pblocktree->WriteTxIndex({{m_a->GetHash(), c.pos}}));
        SharedTransaction tx;
        uint256 hashBlock = SENTINEL;
        bool ok = true;
        const std::string log = CaptureLog([&] { ok = GetTransaction(m_a->GetHash(), tx, consensus, hashBlock); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(log, c.log);
        EXPECT_FALSE(tx);
        EXPECT_EQ(hashBlock, SENTINEL);
    }
    EXPECT_FALSE(boost::filesystem::exists(GetBlockPosFilename(missing, "blk")));
}

// A database that cannot be read ends in the fatal-error path, not in an
// exception out of cs_main.
TEST_F(TxLookupTest, DatabaseFailureAbortsTheNode)
{
    struct BrokenView : public CCoinsView {
        bool GetCoins(const uint256&, CCoins&) const override { throw dbwrapper_error("Database corrupted"); }
    } broken;
    CCoinsViewCache cache(&broken);
    CCoinsViewCache* const saved = pcoinsTip;
    pcoinsTip = &cache;
    fTxIndex = false;
    SharedTransaction tx;
    uint256 hashBlock = SENTINEL;
    bool ok = true;
    std::string log;
    EXPECT_NO_THROW(log = CaptureLog([&] { ok = GetTransaction(m_a->GetHash(), tx, Params().GetConsensus(), hashBlock, true); }));
    pcoinsTip = saved;
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("*** System error: Database corrupted\n"), std::string::npos) << log;
    EXPECT_TRUE(ShutdownRequested());
    EXPECT_EQ(hashBlock, SENTINEL);
    fRequestShutdown = false;
}

} // namespace
