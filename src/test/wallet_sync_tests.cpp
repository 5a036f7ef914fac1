// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The wallet following a real regression-test chain through validation's
// signals: recording from the pool and from blocks, merging, -walletnotify,
// reorganisations, mined double spends with descendants, abandonment,
// loading conflicts, shared metadata, the replacement marker, request
// counts and refused writes.

#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/walletchain.h>
#include <util/strformat.h>
#include <util/time.h>
#include <util/timedata.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

// Checks that what validation reports about a regression-test chain arrives alike in the wallet's
// memory, in its file and in its change signals. The fixture registers the wallet as a listener,
// so accepting a transaction into the pool or mining a block is enough to make the wallet record
// it. Change signals collect in one shared list, which a test can clear before the step it
// examines. Memory is read through the wallet's map, the file through a separate read-only handle,
// and depth against the active chain, so one step can be checked from several sides.
class WalletSync : public WalletChainTest
{
protected:
    std::vector<std::pair<uint256, ChangeType>> changes;
    boost::signals2::scoped_connection conn;

    // The base class goes first because the inherited wallet is used right after it. The handler
    // is connected before the wallet starts to listen, so no change that validation causes is
    // missed.
    void SetUp() override
    {
        WalletChainTest::SetUp();
        conn = wallet->NotifyTransactionChanged.connect(
            [this](CWallet*, const uint256& hash, ChangeType ct) { changes.emplace_back(hash, ct); });
        RegisterValidationInterface(wallet.get());
    }
    // Undoes SetUp in reverse: the wallet stops hearing validation, then the handler that writes
    // into this object's list goes, and only then does the base class take down its own part.
    void TearDown() override
    {
        UnregisterValidationInterface(wallet.get());
        conn.disconnect();
        WalletChainTest::TearDown();
    }
    // Runs pool acceptance under cs_main and returns false when the pool refuses. The wallet is
    // not called directly; it learns of the transaction through the signal.
    bool ToPool(const CMutableTransaction& mtx)
    {
        LOCK(cs_main);
        CValidationState state;
        return AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, nullptr);
    }
    // Reads the record back from the file, so a test can tell a saved change from one made in
    // memory only. A missing record fails the test but does not stop it; the caller then gets a
    // default-constructed record.
    CWalletTx Stored(const uint256& hash)
    {
        CWalletTx wtx;
        TestDB db("wallet.dat", "r");
        EXPECT_TRUE(db.Read(std::make_pair(std::string("tx"), hash), wtx));
        return wtx;
    }
    // Takes cs_main before cs_wallet, the order used throughout these tests; the reverse order
    // elsewhere could deadlock.
    int Depth(const uint256& hash)
    {
        LOCK2(cs_main, wallet->cs_wallet);
        return wallet->mapWallet.at(hash).GetDepthInMainChain();
    }
    // Uses at() so that an unknown hash throws, where operator[] would quietly add an empty
    // record.
    const CWalletTx& W(const uint256& hash) { return wallet->mapWallet.at(hash); }
};

// The notify commands finish in their own time, so the file is read afresh every 10 ms until it
// holds n lines. After 500 tries, about five seconds, whatever was found is returned and the
// caller's check fails on it.
std::vector<std::string> WaitForLines(const std::string& path, size_t n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 500; ++i) {
        lines.clear();
        std::ifstream f(path);
        std::string line;
        while (std::getline(f, line)) lines.push_back(line);
        if (lines.size() >= n) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return lines;
}

TEST_F(WalletSync, PoolPaymentThenMinedWithNotify)
{
    const std::string notifyFile = (DataDir() / "notify.txt").string();
    SetArg("-walletnotify", "echo %s-%s >> " + notifyFile);
    CMutableTransaction pay = Pay(1);
    const uint256 txid = CTransaction(pay).GetHash();
    // Taken before the payment is offered, as a lower bound for the receive time the wallet will
    // stamp.
    const int64_t tBefore = GetAdjustedTime();

    std::string log = CaptureLog([&] { ASSERT_TRUE(ToPool(pay)); });
    EXPECT_NE(log.find("AddToWallet " + txid.ToString() + "  new\n"), std::string::npos) << log;
    ASSERT_TRUE(wallet->mapWallet.count(txid));
    EXPECT_TRUE(W(txid).hashContainingBlock.IsNull());
    EXPECT_GE((int64_t)W(txid).nReceivedTime, tBefore);
    EXPECT_EQ(W(txid).nSmartTime, W(txid).nReceivedTime);
    EXPECT_EQ(changes.back(), std::make_pair(txid, CHANGE_NEW));
    EXPECT_TRUE(Stored(txid).hashContainingBlock.IsNull());

    changes.clear();
    log = CaptureLog([&] { chain->Mine({pay}); });
    EXPECT_NE(log.find("AddToWallet " + txid.ToString() + "  update\n"), std::string::npos) << log;
    EXPECT_EQ(W(txid).hashContainingBlock, chain->Tip()->GetBlockHash());
    // The coinbase has position 0, so the only other transaction in the block has position 1.
    EXPECT_EQ(W(txid).nPosInBlock, 1);
    EXPECT_EQ(Stored(txid).hashContainingBlock, chain->Tip()->GetBlockHash());
    EXPECT_EQ(Stored(txid).nPosInBlock, 1);
    // Searches the whole list, because the block's coinbase is recorded too and may be signalled
    // after the payment.
    EXPECT_NE(std::find(changes.begin(), changes.end(), std::make_pair(txid, CHANGE_UPDATED)), changes.end());

    // Offered again unchanged: two blanks and nothing else, still signalled.
    changes.clear();
    // A null block and position -1 carry no confirmation. The log line lacks "update", so the
    // block already recorded is not wiped by an offer that knows less.
    log = CaptureLog([&] { wallet->SyncTransaction(CTransaction(pay), nullptr, -1); });
    EXPECT_NE(log.find("AddToWallet " + txid.ToString() + "  \n"), std::string::npos) << log;
    EXPECT_EQ(changes, (std::vector<std::pair<uint256, ChangeType>>{{txid, CHANGE_UPDATED}}));

    // Each recording of pay ran the command once, "%s" replaced twice; the
    // mined block's coinbase ran it too.
    std::vector<std::string> lines = WaitForLines(notifyFile, 4);
    const std::string expect = txid.GetHex() + "-" + txid.GetHex();
    // Three lines come from the pool, the block and the repeated offer; the fourth one waited for
    // is the coinbase's. Counting matches leaves the order open, since the commands may finish in
    // any order.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), expect), 3);
}

TEST_F(WalletSync, ForeignTransactionIsNotRecorded)
{
    CKey other;
    other.MakeNewKey(true);
    CMutableTransaction mtx;
    // The wallet holds no transaction with this hash, and the output below pays a key it was never
    // given, so neither side of the transaction concerns it.
    mtx.vin.emplace_back(COutPoint(uint256S("0101"), 0));
    mtx.vout.emplace_back(1000, GetScriptForDestination(other.GetPubKey().GetID()));
    changes.clear();
    LOCK2(cs_main, wallet->cs_wallet);
    EXPECT_FALSE(wallet->AddToWalletIfInvolvingMe(CTransaction(mtx), nullptr, -1, true));
    EXPECT_FALSE(wallet->mapWallet.count(CTransaction(mtx).GetHash()));
    EXPECT_TRUE(changes.empty());
}

TEST_F(WalletSync, ReorganisationLeavesDepthZeroUntilMinedAgain)
{
    CMutableTransaction pay = Pay(1);
    const uint256 txid = CTransaction(pay).GetHash();
    // Remembered before the payment is mined, so that the rival branch can start one block below
    // it.
    CBlockIndex* pfork = chain->Tip();
    chain->Mine({pay});
    const uint256 hashOld = chain->Tip()->GetBlockHash();
    EXPECT_EQ(Depth(txid), 1);

    // A longer branch without the payment takes over.
    BlockOptions opts;
    opts.pprev = pfork;
    CBlock b1 = chain->MakeBlock({}, opts);
    CValidationState state;
    ASSERT_TRUE(chain->Submit(b1, state));
    // The second block needs the index entry of the first, which exists only once b1 has been
    // submitted. With the fork at height h, the payment's block and b1 are both at h+1; the block
    // at h+2 makes the new branch the longer one.
    opts.pprev = mapBlockIndex.at(b1.GetHash());
    ASSERT_TRUE(chain->Submit(chain->MakeBlock({}, opts), state));
    ASSERT_NE(chain->Tip()->GetBlockHash(), hashOld);
    // The record still names the old block. Depth is 0 only because that block is no longer in the
    // active chain, so depth must be computed and not read off the record.
    EXPECT_EQ(W(txid).hashContainingBlock, hashOld);
    EXPECT_EQ(Depth(txid), 0);

    chain->Mine({pay});
    EXPECT_EQ(W(txid).hashContainingBlock, chain->Tip()->GetBlockHash());
    EXPECT_EQ(Depth(txid), 1);
}

TEST_F(WalletSync, MinedDoubleSpendConflictsDescendants)
{
    CMutableTransaction a = Pay(1, 100000);
    CMutableTransaction b = Child(a);
    CMutableTransaction c = Child(b);
    Commit(a);
    Commit(b);
    Commit(c);
    const uint256 ha = CTransaction(a).GetHash(), hb = CTransaction(b).GetHash(), hc = CTransaction(c).GetHash();
    // Spends the same coinbase as a; the different second argument makes it another transaction
    // with its own hash.
    CMutableTransaction rival = Pay(1, 200000);
    const uint256 hr = CTransaction(rival).GetHash();

    std::string log = CaptureLog([&] { chain->Mine({rival}); });
    const uint256 hashBlock = chain->Tip()->GetBlockHash();
    EXPECT_NE(log.find(strprintf("Transaction %s (in block %s) conflicts with wallet transaction %s (both spend %s:%i)\n",
                                 hr.ToString(), hashBlock.ToString(), ha.ToString(),
                                 chain->CoinbaseOutpoint(1).hash.ToString(), 0)),
              std::string::npos)
        << log;
    // Only a shares an input with the rival, yet b and c get the same mark because they build on
    // a. A block hash with position -1 means a conflict with that block, and its depth counts
    // downwards: -1 when the block is the tip.
    for (const uint256& h : {ha, hb, hc}) {
        EXPECT_EQ(Depth(h), -1);
        EXPECT_EQ(W(h).hashContainingBlock, hashBlock);
        EXPECT_EQ(W(h).nPosInBlock, -1);
        EXPECT_EQ(Stored(h).hashContainingBlock, hashBlock);
    }
    EXPECT_EQ(Depth(hr), 1);

    // A deeper conflict is kept when a shallower block conflicts again.
    chain->MineEmpty(1);
    // One block later the recorded conflict stands at depth -2, while the new tip would give only
    // -1, so the earlier block stays.
    wallet->MarkConflicted(chain->Tip()->GetBlockHash(), ha);
    EXPECT_EQ(W(ha).hashContainingBlock, hashBlock);
    // A block off the active chain changes nothing.
    wallet->MarkConflicted(uint256S("0badb10c"), ha);
    EXPECT_EQ(W(ha).hashContainingBlock, hashBlock);
}

TEST_F(WalletSync, AbandonFreesCoinsAndFollowsDescendants)
{
    CMutableTransaction a = Pay(1);
    CMutableTransaction b = Child(a);
    Commit(a);
    Commit(b);
    const uint256 ha = CTransaction(a).GetHash(), hb = CTransaction(b).GetHash();
    const COutPoint coin = chain->CoinbaseOutpoint(1);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_TRUE(wallet->IsSpent(coin.hash, coin.n));
    }

    changes.clear();
    EXPECT_TRUE(wallet->AbandonTransaction(ha));
    EXPECT_TRUE(W(ha).IsAbandoned());
    EXPECT_TRUE(W(hb).IsAbandoned());
    EXPECT_TRUE(Stored(hb).IsAbandoned());
    // Two signals for two changed records: the transaction asked for and its child.
    EXPECT_EQ(changes.size(), 2u);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        // An abandoned spender no longer counts, so the coinbase output is free again.
        EXPECT_FALSE(wallet->IsSpent(coin.hash, coin.n));
    }
    changes.clear();
    EXPECT_TRUE(wallet->AbandonTransaction(ha)); // again: nothing changes
    EXPECT_TRUE(changes.empty());

    // Accepted into the pool again: unconfirmed, no longer abandoned.
    ASSERT_TRUE(ToPool(a));
    EXPECT_TRUE(W(ha).hashContainingBlock.IsNull());
    EXPECT_FALSE(wallet->AbandonTransaction(ha)); // in the pool
    // Emptied first, so that the next refusal can only come from the block and not from the pool.
    mempool.clear();
    chain->Mine({a});
    EXPECT_FALSE(wallet->AbandonTransaction(ha)); // confirmed
    EXPECT_EQ(Depth(ha), 1);
}

TEST_F(WalletSync, LoadedChildOfConflictedParentIsConflicted)
{
    CMutableTransaction a = Pay(1);
    CMutableTransaction b = Child(a);
    chain->MineEmpty(1);
    const uint256 hashBlock = chain->Tip()->GetBlockHash();
    CWalletTx wa(nullptr, MakeSharedTransaction(a)), wb(nullptr, MakeSharedTransaction(b));
    // Set by hand into the stored form of a conflict: the block's hash with position -1.
    wa.hashContainingBlock = hashBlock;
    wa.nPosInBlock = -1;
    wa.nOrderPosition = 0;
    wb.nOrderPosition = 1;
    LOCK2(cs_main, wallet->cs_wallet);
    // The parent goes in first, so that its conflict is already known when the child is loaded.
    // The child's own record names no block and takes over the parent's.
    EXPECT_TRUE(wallet->LoadToWallet(wa));
    EXPECT_TRUE(wallet->LoadToWallet(wb));
    EXPECT_EQ(W(wb.GetHash()).hashContainingBlock, hashBlock);
    EXPECT_EQ(W(wb.GetHash()).GetDepthInMainChain(), -1);
    // True because b spends an output of a; nothing in the wallet spends b.
    EXPECT_TRUE(wallet->HasWalletSpend(wa.GetHash()));
    EXPECT_FALSE(wallet->HasWalletSpend(wb.GetHash()));
}

TEST_F(WalletSync, EquivalentSpendsShareMetadataFromTheOlder)
{
    CMutableTransaction a = Pay(1);
    CMutableTransaction a2 = a;
    // A changed unlocking script changes the hash, so the wallet holds two records that spend the
    // same coin.
    a2.vin[0].scriptSig = CScript() << OP_TRUE; // other signature, same payment
    CWalletTx w1(nullptr, MakeSharedTransaction(a)), w2(nullptr, MakeSharedTransaction(a2));
    w1.nOrderPosition = 5;
    w1.mapValue["comment"] = "rent";
    w1.vOrderEntries.emplace_back("a", "b");
    w1.nSmartTime = 1234;
    w1.fSentByMe = true;
    w1.strSendingAccount = "acct";
    w2.nOrderPosition = 7;
    w2.nReceivedTime = 99;
    LOCK2(cs_main, wallet->cs_wallet);
    // The newer record is loaded first and has nothing to copy from. Loading the older one must
    // then fill it in: position 5 comes before 7, whatever the order of loading.
    wallet->LoadToWallet(w2);
    wallet->LoadToWallet(w1);
    const CWalletTx& got = W(w2.GetHash());
    EXPECT_EQ(got.mapValue, w1.mapValue);
    EXPECT_EQ(got.vOrderEntries, w1.vOrderEntries);
    EXPECT_EQ(got.nSmartTime, 1234u);
    EXPECT_TRUE(got.fSentByMe);
    EXPECT_EQ(got.strSendingAccount, "acct");
    // Receive time and order position belong to each record and are not shared.
    EXPECT_EQ(got.nReceivedTime, 99u);
    EXPECT_EQ(got.nOrderPosition, 7);
}

TEST_F(WalletSync, SmartTimeClampsTheBlockTime)
{
    // R = receive time (adjusted now), B = block time, E = last entry's time.
    const int64_t R = GetAdjustedTime();
    // The expected values follow max(E, min(B, max(R, E))), with E left out when there is no
    // usable entry. Fifth case: min(R + 1000, R + 200) is R + 200, and the maximum with E changes
    // nothing.
    struct Case {
        int64_t nEntry; // 0: no entry
        int64_t nBlock;
        int64_t nExpect;
    } cases[] = {
        {0, R - 1000, R - 1000},        // no entry: the earlier of B and R
        {0, R + 1000, R},               //
        {R - 100, R - 1000, R - 100},   // B before E: E
        {R - 100, R - 50, R - 50},      // between: B
        {R + 200, R + 1000, R + 200},   // after the later of R and E
        {R + 1000, R - 1000, R - 1000}, // entry beyond R + 300 is passed over
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        CWallet w;
        CBlockIndex* pindex = chain->Tip();
        // The case rewrites the time of the real tip in the shared index, so the old value is put
        // back afterwards.
        const uint32_t nSavedTime = pindex->nTime;
        CAccountingEntry entry;
        entry.nTime = c.nEntry;
        // The null transaction pointer marks this item as an accounting entry. It takes position 0
        // and the next free position becomes 1, so the transaction is ordered after it.
        if (c.nEntry) w.mapOrderedTxItems.insert(std::make_pair(0, CWallet::TxPair(nullptr, &entry)));
        w.nNextOrderPos = 1;
        CMutableTransaction mtx;
        mtx.vin.emplace_back(COutPoint(uint256S("ab"), i));
        CWalletTx wtx(&w, MakeSharedTransaction(mtx));
        LOCK2(cs_main, w.cs_wallet);
        pindex->nTime = c.nBlock;
        wtx.SetMerkleBranch(pindex, 1);
        // Holds the clock at R, so that seconds passing during the loop cannot shift the receive
        // time; 0 returns to the real clock.
        SetMockTime(R);
        ASSERT_TRUE(w.AddToWallet(wtx));
        SetMockTime(0);
        pindex->nTime = nSavedTime;
        EXPECT_EQ((int64_t)w.mapWallet.at(wtx.GetHash()).nSmartTime, c.nExpect);
    }
    // A block the index does not hold keeps R.
    CWallet w;
    CMutableTransaction mtx;
    mtx.vin.emplace_back(COutPoint(uint256S("cd"), 0));
    CWalletTx wtx(&w, MakeSharedTransaction(mtx));
    // Written directly, because SetMerkleBranch takes an index entry and this hash has none.
    wtx.hashContainingBlock = uint256S("feed");
    std::string log = CaptureLog([&] { ASSERT_TRUE(w.AddToWallet(wtx)); });
    EXPECT_NE(log.find("AddToWallet(): found " + wtx.GetHash().ToString() + " in block " +
                       uint256S("feed").ToString() + " not in index\n"),
              std::string::npos);
    // The clock is not held here, so the comparison is with the record's own receive time.
    EXPECT_EQ(w.mapWallet.at(wtx.GetHash()).nSmartTime, w.mapWallet.at(wtx.GetHash()).nReceivedTime);
}

TEST_F(WalletSync, ReplacedMarkerRequestCountsAndRefusedWrites)
{
    CMutableTransaction a = Pay(1);
    Commit(a);
    const uint256 ha = CTransaction(a).GetHash();
    // No such transaction is in the wallet; the marker is stored as text and does not need one.
    const uint256 hnew = uint256S("1234");
    changes.clear();
    EXPECT_TRUE(wallet->MarkReplaced(ha, hnew));
    EXPECT_EQ(W(ha).mapValue.at("replaced_by_txid"), hnew.ToString());
    EXPECT_EQ(Stored(ha).mapValue.at("replaced_by_txid"), hnew.ToString());
    EXPECT_EQ(changes.back(), std::make_pair(ha, CHANGE_UPDATED));

    // An announcement counts only for a hash already tracked. ResetRequestCount starts the
    // tracking at 0, so the two announcements after it give 2.
    wallet->Inventory(ha);
    EXPECT_FALSE(wallet->mapRequestCounts.count(ha));
    wallet->ResetRequestCount(ha);
    wallet->Inventory(ha);
    wallet->Inventory(ha);
    EXPECT_EQ(wallet->mapRequestCounts.at(ha), 2);

    // A record that cannot be written: false, memory keeps it, no signal.
    CMutableTransaction b = Pay(2);
    const uint256 hb = CTransaction(b).GetHash();
    changes.clear();
    {
        // Writes are refused only until the end of this block, so the checks after it run against
        // a file that works again.
        ScopedRefusedWrites refuse("wallet.dat");
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_FALSE(wallet->AddToWallet(CWalletTx(wallet.get(), MakeSharedTransaction(b))));
    }
    EXPECT_TRUE(wallet->mapWallet.count(hb));
    EXPECT_TRUE(changes.empty());
}

TEST_F(WalletSync, BestChainRecord)
{
    CBlockLocator loc = chainActive.GetLocator();
    wallet->SetBestChain(loc);
    CBlockLocator back;
    // A separate read-only handle, so the locator compared is the one that reached the file.
    CWalletDB db("wallet.dat", "r");
    ASSERT_TRUE(db.ReadBestBlock(back));
    EXPECT_EQ(back.vHashes, loc.vHashes);
}

} // namespace
