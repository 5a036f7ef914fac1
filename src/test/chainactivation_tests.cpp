// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Chain activation over real regtest chains: a reorganisation against a
// node that only ever saw the winning chain, the exact order of the events
// across a reorganisation, ties of equal work, an invalid block inside a
// candidate chain, a system error in the middle of a step, and the manual
// operations (invalidate, reconsider, prefer). The block-index consistency
// check is on throughout and runs after every step.

#include <common/chainparams.h>
#include <consensus/merkle.h>
#include <consensus/validationstate.h>
#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/coins.h>
#include <node/pow.h>
#include <node/txdb.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <util/hash.h>
#include <util/shutdown.h>
#include <util/strformat.h>
#include <util/ui_interface.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace {

const CAmount FEE = 100000;

// What a listener heard, one line per event, with names instead of hashes.
class Recorder : public CValidationInterface
{
public:
    Recorder()
    {
        RegisterValidationInterface(this);
        m_ui = uiInterface.BlockTipUpdated.connect(
            [this](bool, const CBlockIndex* tip) { events.push_back("ui " + Name(tip)); });
    }
    ~Recorder()
    {
        m_ui.disconnect();
        UnregisterValidationInterface(this);
    }

    void Name(const uint256& hash, const std::string& name) { m_names[hash] = name; }

    void UpdatedBlockTip(const CBlockIndex* pindexNew, const CBlockIndex* pindexFork, bool) override
    {
        events.push_back("tip " + Name(pindexNew) + " fork " + Name(pindexFork));
    }
    void SyncTransaction(const CTransaction& tx, const CBlockIndex* pindex, int posInBlock) override
    {
        events.push_back(strprintf("sync %s %s %d", Name(tx.GetHash()), Name(pindex), posInBlock));
    }
    void UpdatedTransaction(const uint256&) override { events.push_back("updatedtx"); }
    void BlockChecked(const CBlock& block, const CValidationState& state) override
    {
        events.push_back("checked " + Name(block.GetHash()) + (state.IsValid() ? "" : " " + state.GetRejectReason()));
    }

    std::vector<std::string> events;

private:
    std::string Name(const uint256& hash) const
    {
        const auto it = m_names.find(hash);
        return it == m_names.end() ? hash.GetHex().substr(0, 8) : it->second;
    }
    std::string Name(const CBlockIndex* pindex) const { return pindex ? Name(pindex->GetBlockHash()) : "null"; }

    std::map<uint256, std::string> m_names;
    boost::signals2::connection m_ui;
};

// The consistency check on for the scope.
struct CheckIndexScope {
    CheckIndexScope() { fCheckBlockIndex = true; }
    ~CheckIndexScope() { fCheckBlockIndex = false; }
};

void CheckIndex() { CheckBlockIndex(Params().GetConsensus()); }

// A spend of the coinbase of the active block at nHeight back to the
// builder, leaving FEE plus extraFee.
CMutableTransaction PayCoinbase(ChainBuilder& chain, int nHeight, CAmount extraFee = 0)
{
    const CAmount value = GetBlockSubsidy(nHeight, Params().GetConsensus());
    return chain.Spend({chain.CoinbaseOutpoint(nHeight)}, {CTxOut(value - FEE - extraFee, chain.Script())});
}

bool AcceptToPool(const CMutableTransaction& tx)
{
    LOCK(cs_main);
    CValidationState state;
    return AcceptToMemoryPool(mempool, state, MakeSharedTransaction(CMutableTransaction(tx)), false, nullptr);
}

std::set<uint256> PoolTxids()
{
    std::vector<uint256> hashes;
    mempool.queryHashes(hashes);
    return std::set<uint256>(hashes.begin(), hashes.end());
}

uint256 Txid(const CMutableTransaction& tx) { return CTransaction(tx).GetHash(); }

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) n++;
    return n;
}

// A hash of every coins record of the chain state, in key order.
uint256 CoinSetHash(ChainBuilder& chain)
{
    CHashWriter ss(SERTYPE_HASH, 0);
    for (const auto& entry : chain.CoinsSnapshot()) ss << entry.first << entry.second;
    return ss.GetHash();
}

CBlock MakeOn(ChainBuilder& chain, const CBlock& parent, const std::vector<CMutableTransaction>& txs = {},
              CAmount coinbaseExtra = 0)
{
    BlockOptions opts;
    {
        LOCK(cs_main);
        opts.pprev = mapBlockIndex.at(parent.GetHash());
    }
    opts.coinbaseExtra = coinbaseExtra;
    return chain.MakeBlock(txs, opts);
}

CBlockIndex* IndexOf(const CBlock& block)
{
    LOCK(cs_main);
    return mapBlockIndex.at(block.GetHash());
}

bool SubmitOk(ChainBuilder& chain, const CBlock& block)
{
    CValidationState state;
    const bool ok = chain.Submit(block, state);
    CheckIndex();
    return ok;
}

// Three blocks after genesis (the last is the fork point), then x1 on it
// (active) and y1 beside it: two tips of equal work, x1's data first.
struct EqualTips {
    CBlock fork, x1, y1;
};

EqualTips MakeEqualTips(ChainBuilder& chain)
{
    EqualTips tips;
    chain.MineEmpty(3);
    tips.fork = chain.Block(chain.Tip()->GetBlockHash());
    tips.x1 = chain.Mine();
    tips.y1 = MakeOn(chain, tips.fork);
    EXPECT_TRUE(SubmitOk(chain, tips.y1));
    EXPECT_EQ(chain.Tip()->GetBlockHash(), tips.x1.GetHash());
    return tips;
}

// The consistency check on, and two equal tips on a fresh chain.
class EqualTipsTest : public ::testing::Test
{
protected:
    CheckIndexScope check;
    ChainBuilder chain;
    const EqualTips tips = MakeEqualTips(chain);
    const CBlock& x1 = tips.x1;
    const CBlock& y1 = tips.y1;
};

} // namespace

// Node A sees chain X, then a longer chain Y that conflicts with it; node B
// sees only Y and is then offered X's transactions. Both end alike.
TEST(ChainActivation, ReorganisationMatchesFreshNode)
{
    CheckIndexScope check;
    std::vector<CBlock> shared; // blocks both nodes get, in order
    std::vector<CMutableTransaction> offered; // transactions node A saw, in order
    uint256 tipA, coinsA;
    std::set<uint256> poolA;
    uint256 t2;
    {
        ChainBuilder chain;
        for (int i = 0; i < COINBASE_MATURITY + 3; i++) shared.push_back(chain.Mine());
        const CBlock fork = shared.back();

        const CMutableTransaction t1 = PayCoinbase(chain, 1);
        const CMutableTransaction tx2 = PayCoinbase(chain, 2);
        const CMutableTransaction t3 = PayCoinbase(chain, 3);
        const CMutableTransaction conflict2 = PayCoinbase(chain, 2, 5000); // spends what tx2 spends
        t2 = Txid(tx2);
        chain.Mine({t1, tx2});
        const CMutableTransaction child =
            chain.Spend({COutPoint(Txid(t1), 0)}, {CTxOut(t1.vout[0].nValue - FEE, chain.Script())});
        ASSERT_TRUE(AcceptToPool(child));
        ASSERT_TRUE(AcceptToPool(t3));
        chain.Mine();
        offered = {t1, child, tx2, t3};

        const CBlock y1 = MakeOn(chain, fork, {conflict2});
        ASSERT_TRUE(SubmitOk(chain, y1));
        const CBlock y2 = MakeOn(chain, y1);
        ASSERT_TRUE(SubmitOk(chain, y2));
        EXPECT_NE(chain.Tip()->GetBlockHash(), y2.GetHash()); // equal work: the first stays
        const CBlock y3 = MakeOn(chain, y2);
        ASSERT_TRUE(SubmitOk(chain, y3));
        ASSERT_EQ(chain.Tip()->GetBlockHash(), y3.GetHash());
        shared.insert(shared.end(), {y1, y2, y3});

        tipA = chain.Tip()->GetBlockHash();
        coinsA = CoinSetHash(chain);
        poolA = PoolTxids();
        EXPECT_EQ(poolA, std::set<uint256>({Txid(t1), Txid(child), Txid(t3)}));
        LOCK(mempool.cs);
        EXPECT_EQ(mempool.mapTx.find(Txid(t1))->GetCountWithDescendants(), 2u); // the child is linked again
    }
    {
        ChainBuilder chain;
        for (const CBlock& block : shared) ASSERT_TRUE(SubmitOk(chain, block));
        for (const CMutableTransaction& tx : offered) EXPECT_EQ(AcceptToPool(tx), Txid(tx) != t2);
        EXPECT_EQ(chain.Tip()->GetBlockHash(), tipA);
        EXPECT_EQ(CoinSetHash(chain), coinsA);
        EXPECT_EQ(PoolTxids(), poolA);
    }
}

// The order of every announcement across a reorganisation two blocks deep,
// after a tie of equal work that changed nothing.
TEST(ChainActivation, EventOrderAcrossReorganisation)
{
    CheckIndexScope check;
    ChainBuilder chain;
    for (int i = 0; i < COINBASE_MATURITY + 3; i++) chain.Mine();
    const CBlock fork = chain.Block(chain.Tip()->GetBlockHash());
    const CMutableTransaction a = PayCoinbase(chain, 1);
    const CMutableTransaction p = PayCoinbase(chain, 2);
    const CMutableTransaction b = PayCoinbase(chain, 2, 5000); // conflicts with p
    ASSERT_TRUE(AcceptToPool(p));
    const CBlock x1 = chain.Mine({a});
    const CBlock y1 = MakeOn(chain, fork, {b});
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_NE(chain.Accept(y1, state), nullptr); // stored only: y2 needs its entry
    }
    const CBlock y2 = MakeOn(chain, y1);

    Recorder rec;
    for (const auto& named : std::vector<std::pair<uint256, std::string>>{
             {fork.GetHash(), "F"}, {x1.GetHash(), "X1"}, {y1.GetHash(), "Y1"}, {y2.GetHash(), "Y2"},
             {x1.vtx[0]->GetHash(), "cbX1"}, {y1.vtx[0]->GetHash(), "cbY1"}, {y2.vtx[0]->GetHash(), "cbY2"},
             {Txid(a), "a"}, {Txid(b), "b"}, {Txid(p), "p"}})
        rec.Name(named.first, named.second);

    ASSERT_TRUE(SubmitOk(chain, y1));
    EXPECT_EQ(chain.Tip()->GetBlockHash(), x1.GetHash());
    EXPECT_TRUE(rec.events.empty()); // nothing better: no signal at all

    ASSERT_TRUE(SubmitOk(chain, y2));
    EXPECT_EQ(rec.events, std::vector<std::string>({
                              "sync a null -1",    // taken back into the pool
                              "sync cbX1 F -1",    // the disconnected block
                              "sync a F -1",       //
                              "updatedtx",         // connecting Y1
                              "checked Y1",        //
                              "updatedtx",         // connecting Y2
                              "checked Y2",        //
                              "sync p null -1",    // the pool conflict of b
                              "sync cbY1 Y1 0",    // the connected blocks
                              "sync b Y1 1",       //
                              "sync cbY2 Y2 0",    //
                              "tip Y2 fork F",     // after cs_main
                              "ui Y2",             //
                          }));
    EXPECT_EQ(PoolTxids(), std::set<uint256>({Txid(a)}));
}

// An invalid block inside a longer candidate chain: the good blocks before
// it are tried, it is marked failed, and the best remaining chain wins.
TEST_F(EqualTipsTest, InvalidBlockInCandidateChain)
{
    const CBlock y2 = MakeOn(chain, y1, {}, 1); // pays itself one dorniel too many
    CValidationState state;
    EXPECT_FALSE(chain.Submit(y2, state));
    CheckIndex();
    EXPECT_EQ(state.GetRejectReason(), "bad-cb-amount");
    EXPECT_EQ(chain.Tip()->GetBlockHash(), x1.GetHash()); // back to the earlier of the equal tips
    EXPECT_TRUE(IndexOf(y2)->nStatus & BLOCK_FAILED_VALID);
    EXPECT_FALSE(IndexOf(y1)->nStatus & BLOCK_FAILED_MASK);

    const CBlock y3 = MakeOn(chain, y2);
    EXPECT_FALSE(SubmitOk(chain, y3));
    EXPECT_TRUE(IndexOf(y3)->nStatus & BLOCK_FAILED_CHILD);
    EXPECT_EQ(chain.Tip()->GetBlockHash(), x1.GetHash());
    EXPECT_EQ(pindexBestInvalid, IndexOf(y3));
}

// A candidate above a block whose data are gone (pruned) is dropped and
// waits in mapBlocksUnlinked for the data; the tip stays.
TEST_F(EqualTipsTest, CandidateAboveMissingDataIsUnlinked)
{
    const CBlock y2 = MakeOn(chain, y1);
    CBlockIndex* p1 = IndexOf(y1);
    CBlockIndex* p2;
    {
        LOCK(cs_main);
        CValidationState state;
        p2 = chain.Accept(y2, state);
        ASSERT_NE(p2, nullptr);
        setBlockIndexCandidates.insert(p2);
        fHavePruned = true;
        p1->nStatus &= ~BLOCK_HAVE_DATA;
    }
    CValidationState state;
    EXPECT_TRUE(ActivateBestChain(state, Params()));
    {
        LOCK(cs_main);
        EXPECT_EQ(chainActive.Tip()->GetBlockHash(), x1.GetHash());
        EXPECT_EQ(setBlockIndexCandidates.count(p1) + setBlockIndexCandidates.count(p2), 0u);
        const auto range = mapBlocksUnlinked.equal_range(p1);
        ASSERT_EQ(std::distance(range.first, range.second), 1);
        EXPECT_EQ(range.first->second, p2);
        EXPECT_EQ(pindexBestInvalid, nullptr); // missing data is no failure
    }
    CheckIndex();
    fHavePruned = false;
}

// Preferring flips between two tips of equal work; the sequence ids count
// down while the tip's work stays and start again once it grows; a block of
// less work changes nothing.
TEST_F(EqualTipsTest, PreciousBlockFlipsTips)
{

    const struct {
        const CBlock& block;
        int32_t id;
    } flips[] = {{y1, -1}, {x1, -2}, {y1, -3}};
    for (const auto& flip : flips) {
        CValidationState state;
        EXPECT_TRUE(PreciousBlock(state, Params(), IndexOf(flip.block)));
        CheckIndex();
        EXPECT_EQ(chain.Tip()->GetBlockHash(), flip.block.GetHash());
        EXPECT_EQ(IndexOf(flip.block)->nSequenceId, flip.id);
    }

    const CBlock z = chain.Mine(); // on y1
    CValidationState state;
    const int32_t x1Id = IndexOf(x1)->nSequenceId;
    EXPECT_TRUE(PreciousBlock(state, Params(), IndexOf(x1))); // less work
    EXPECT_EQ(IndexOf(x1)->nSequenceId, x1Id);
    EXPECT_EQ(chain.Tip()->GetBlockHash(), z.GetHash());
    EXPECT_TRUE(PreciousBlock(state, Params(), IndexOf(z)));
    EXPECT_EQ(IndexOf(z)->nSequenceId, -1); // the counter started again
    CheckIndex();
}

// Invalidating a block five deep takes five blocks off and their
// transactions back into the pool; reconsidering it restores all.
TEST(ChainActivation, InvalidateFiveDeepThenReconsider)
{
    CheckIndexScope check;
    ChainBuilder chain;
    chain.MineEmpty(COINBASE_MATURITY + 5);
    std::set<uint256> spent;
    for (int h = 1; h <= 5; h++) {
        const CMutableTransaction tx = PayCoinbase(chain, h);
        spent.insert(Txid(tx));
        chain.Mine({tx});
    }
    const CBlockIndex* tip = chain.Tip();
    const uint256 coins = CoinSetHash(chain);
    CBlockIndex* target = chainActive[tip->nHeight - 4];
    CBlockIndex* parent = target->pprev;

    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(InvalidateBlock(state, Params(), target));
        ASSERT_TRUE(state.IsValid());
    }
    CheckIndex();
    EXPECT_EQ(chain.Tip(), parent);
    EXPECT_EQ(target->nStatus & BLOCK_FAILED_MASK, BLOCK_FAILED_MASK);
    for (const CBlockIndex* p = tip; p != target; p = p->pprev)
        EXPECT_EQ(p->nStatus & BLOCK_FAILED_MASK, BLOCK_FAILED_CHILD) << p->nHeight;
    EXPECT_EQ(PoolTxids(), spent);
    CValidationState state;
    ASSERT_TRUE(ActivateBestChain(state, Params()));
    EXPECT_EQ(chain.Tip(), parent); // nothing else to go to

    {
        LOCK(cs_main);
        EXPECT_TRUE(ResetBlockFailureFlags(target));
    }
    ASSERT_TRUE(ActivateBestChain(state, Params()));
    CheckIndex();
    EXPECT_EQ(chain.Tip(), tip);
    for (const CBlockIndex* p = tip; p != nullptr; p = p->pprev) EXPECT_FALSE(p->nStatus & BLOCK_FAILED_MASK);
    EXPECT_EQ(pindexBestInvalid, nullptr);
    EXPECT_TRUE(PoolTxids().empty());
    EXPECT_EQ(CoinSetHash(chain), coins);
}

// The genesis block cannot be invalidated: a clear refusal, nothing changed.
TEST(ChainActivation, InvalidateGenesisRefused)
{
    CheckIndexScope check;
    ChainBuilder chain;
    chain.MineEmpty(2);
    LOCK(cs_main);
    const CBlockIndex* tip = chainActive.Tip();
    CBlockIndex* genesis = chainActive.Genesis();
    const uint32_t status = genesis->nStatus;
    const auto candidates = setBlockIndexCandidates;
    CValidationState state;
    EXPECT_FALSE(InvalidateBlock(state, Params(), genesis));
    EXPECT_TRUE(state.IsInvalid());
    EXPECT_EQ(state.GetRejectReason(), "cannot invalidate the genesis block");
    EXPECT_EQ(chainActive.Tip(), tip);
    EXPECT_EQ(genesis->nStatus, status);
    EXPECT_EQ(setBlockIndexCandidates, candidates);
    CheckIndex();
}

// A block that cannot be read ends the step as a system error; the blocks
// the step connected before it are still announced.
TEST(ChainActivation, SystemErrorStillAnnouncesConnectedBlocks)
{
    CheckIndexScope check;
    ChainBuilder chain;
    chain.MineEmpty(3);
    const CBlock fork = chain.Block(chain.Tip()->GetBlockHash());
    chain.Mine();
    chain.Mine();
    const CBlock y1 = MakeOn(chain, fork);
    ASSERT_TRUE(SubmitOk(chain, y1));
    const CBlock y2 = MakeOn(chain, y1);
    ASSERT_TRUE(SubmitOk(chain, y2));
    const CBlock y3 = MakeOn(chain, y2);
    CBlockIndex* p3;
    {
        LOCK(cs_main);
        CValidationState state;
        p3 = chain.Accept(y3, state);
        ASSERT_NE(p3, nullptr);
        setBlockIndexCandidates.insert(p3);
    }
    ASSERT_TRUE(FlushBlockFile());
    {
        // One byte of the stored header inverted (a fixed value would be
        // no change where the byte already holds it): the block read no
        // longer has the hash of its entry.
        std::fstream file(strprintf("%s/regtest/blocks/blk%05u.dat", chain.DataDir(), p3->nFile),
                          std::ios::in | std::ios::out | std::ios::binary);
        const std::streamoff at = std::streamoff(p3->nBlockDataPos) + 10;
        file.seekg(at);
        const char byte = char(file.get());
        file.seekp(at);
        file.put(char(~byte));
    }

    Recorder rec;
    rec.Name(fork.GetHash(), "F");
    rec.Name(y1.GetHash(), "Y1");
    rec.Name(y2.GetHash(), "Y2");
    rec.Name(y1.vtx[0]->GetHash(), "cbY1");
    rec.Name(y2.vtx[0]->GetHash(), "cbY2");
    CValidationState state;
    const std::string log = CaptureLog([&] { EXPECT_FALSE(ActivateBestChain(state, Params())); });
    EXPECT_TRUE(state.IsError());
    EXPECT_EQ(chain.Tip()->GetBlockHash(), y2.GetHash());
    // Y3 was read ahead while Y2 connected; that read's failure is not
    // reported, the ordinary read's is, once.
    EXPECT_EQ(CountOf(log, "ReadBlockFromDisk"), 1u) << log;
    EXPECT_EQ(CountOf(log, "*** Failed to read block"), 1u) << log;
    // The damage is recorded for the next start, with file and position.
    EXPECT_EQ(CountOf(log, strprintf("The block data of block %s in blk%05u.dat at position %u cannot be read",
                                     y3.GetHash().ToString(), p3->nFile, p3->nBlockDataPos)),
              1u)
        << log;
    bool fDamaged = false;
    EXPECT_TRUE(pblocktree->ReadFlag(DAMAGED_BLOCK_FILES_FLAG, fDamaged) && fDamaged);
    const std::vector<std::string> tail(rec.events.end() - 4, rec.events.end());
    EXPECT_EQ(tail, std::vector<std::string>({"sync cbY1 Y1 0", "sync cbY2 Y2 0", "tip Y2 fork F", "ui Y2"}));
    fRequestShutdown = false; // the failure asked the node to stop
}

// A block read ahead that fails the context-free checks is checked again
// when it is connected: refused with its own reason and marked failed, the
// block before it stays the tip.
TEST(ChainActivation, BlockReadAheadThatFailsItsChecksIsRefusedWhenConnected)
{
    CheckIndexScope check;
    ChainBuilder chain;
    chain.MineEmpty(3);
    const CBlock base = chain.Block(chain.Tip()->GetBlockHash());
    CBlock z1, z2;
    {
        LOCK(cs_main);
        CValidationState state;
        z1 = MakeOn(chain, base);
        CBlockIndex* p1 = chain.Accept(z1, state);
        ASSERT_NE(p1, nullptr);
        // A transaction that spends its one coin twice, under a header that
        // commits to it and has its proof of work.
        z2 = MakeOn(chain, z1);
        CMutableTransaction bad = PayCoinbase(chain, 1);
        bad.vin.push_back(bad.vin[0]);
        z2.vtx.push_back(MakeSharedTransaction(std::move(bad)));
        z2.hashMerkleRoot = BlockMerkleRoot(z2);
        while (!CheckProofOfWork(z2.GetPoWHash(), z2.nBits, Params().GetConsensus())) ++z2.nNonce;
        CBlockIndex* p2 = chain.Accept(z2, state);
        ASSERT_NE(p2, nullptr);
        setBlockIndexCandidates.insert(p1);
        setBlockIndexCandidates.insert(p2);
    }
    ASSERT_TRUE(FlushBlockFile());

    Recorder rec;
    rec.Name(z1.GetHash(), "Z1");
    rec.Name(z2.GetHash(), "Z2");
    CValidationState state;
    EXPECT_TRUE(ActivateBestChain(state, Params()));
    EXPECT_EQ(chain.Tip()->GetBlockHash(), z1.GetHash());
    EXPECT_TRUE(IndexOf(z2)->nStatus & BLOCK_FAILED_VALID);
    const std::vector<std::string> checked = {"checked Z1", "checked Z2 bad-txns-inputs-duplicate"};
    std::vector<std::string> got;
    for (const std::string& e : rec.events)
        if (e.rfind("checked ", 0) == 0) got.push_back(e);
    EXPECT_EQ(got, checked);
}
