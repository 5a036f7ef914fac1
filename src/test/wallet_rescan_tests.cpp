// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Rescans of a regression-test chain, re-acceptance into the pool, relay
// without a connection manager, the rebroadcast schedule and zapping.

#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <test/helpers/walletchain.h>
#include <util/time.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Tests which transactions a wallet records from a built chain and which of them it puts back into
// the pool. Each test gets a wallet and chain from the base fixture, makes payments with Pay and
// Child, and either mines them, so that only a scan can find them, or hands them to the wallet
// with Commit. Results are read from mapWallet, the pool, the captured log and the progress values
// that a signal handler collects. Broadcasting must be switched on before anything is resubmitted,
// and the tests of resending also set a mock clock, which TearDown gives back.
class WalletRescan : public WalletChainTest
{
protected:
    std::vector<int> progress;
    // Declared after progress, so it is destroyed first and the handler cannot write to a vector
    // that is gone.
    boost::signals2::scoped_connection conn;

    void SetUp() override
    {
        WalletChainTest::SetUp();
        conn = wallet->ShowProgress.connect([this](const std::string&, int n) { progress.push_back(n); });
    }
    void TearDown() override
    {
        // Cut before the base tears down: the handler captures this fixture, and the connection's
        // own destructor would run only after TearDown.
        conn.disconnect();
        // RebroadcastSchedule ends with the clock still mocked; zero returns to real time, so the
        // next test does not inherit it.
        SetMockTime(0);
        WalletChainTest::TearDown();
    }
    bool InPool(const CMutableTransaction& mtx) { return mempool.exists(CTransaction(mtx).GetHash()); }
};

TEST_F(WalletRescan, FromGenesisFindsEveryTransaction)
{
    CMutableTransaction pay = Pay(1);
    chain->Mine({pay});
    CMutableTransaction child = Child(pay);
    chain->Mine({child});
    ASSERT_TRUE(wallet->mapWallet.empty()); // not registered: nothing seen

    // The scan returns the first block of the last run it could read. With every block readable,
    // that is the block it started from.
    const CBlockIndex* ret = wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
    EXPECT_EQ(ret, chainActive.Genesis());
    LOCK2(cs_main, wallet->cs_wallet);
    // Every block's coinbase and both payments, at their blocks.
    EXPECT_EQ(wallet->mapWallet.size(), (size_t)chainActive.Height() + 2);
    // Depth counts the block itself: pay is one block below the tip, so 2, and child is in the
    // tip, so 1.
    EXPECT_EQ(wallet->mapWallet.at(CTransaction(pay).GetHash()).GetDepthInMainChain(), 2);
    EXPECT_EQ(wallet->mapWallet.at(CTransaction(child).GetHash()).GetDepthInMainChain(), 1);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(WalletRescan, NullStartAndBirthTimeSkip)
{
    EXPECT_EQ(wallet->ScanForWalletTransactions(nullptr, true), nullptr);
    // Even a scan with no block to start from reports its beginning and its end, so a progress
    // display gets closed.
    EXPECT_EQ(progress, (std::vector<int>{0, 100}));
    EXPECT_TRUE(wallet->mapWallet.empty());

    // Blocks more than 7200 s before the oldest key are not read.
    const CBlockIndex* p8 = chainActive[8];
    // Block times need not rise with height. The checks below hold only if no later block is older
    // than block 8, so that is made sure first.
    for (int h = 9; h <= chainActive.Height(); ++h) ASSERT_GE(chainActive[h]->GetBlockTime(), p8->GetBlockTime());
    // The limit becomes (time of block 8 + 7200) - 7200, exactly the time of block 8, which is
    // therefore still read.
    wallet->nFirstKeyTime = p8->GetBlockTime() + 7200;
    const CBlockIndex* ret = wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
    ASSERT_NE(ret, nullptr);
    // Not simply equal to 8: an earlier block may carry the same time as block 8, and the scan
    // then starts there.
    EXPECT_LE(ret->nHeight, 8);
    EXPECT_GE(ret->GetBlockTime(), p8->GetBlockTime());
    LOCK(wallet->cs_wallet);
    for (const auto& item : wallet->mapWallet) {
        EXPECT_GE(mapBlockIndex.at(item.second.hashContainingBlock)->GetBlockTime(), p8->GetBlockTime());
    }
}

TEST_F(WalletRescan, ReacceptInOrderAndOnlyWhenBroadcasting)
{
    CMutableTransaction a = Pay(1), b = Child(a), c = Pay(2);
    Commit(a);
    Commit(b);
    Commit(c);
    // Abandoned before the first attempt, so c must stay out of the pool even once broadcasting is
    // on.
    ASSERT_TRUE(wallet->AbandonTransaction(CTransaction(c).GetHash()));

    wallet->ReacceptWalletTransactions(); // broadcasting off
    EXPECT_EQ(mempool.size(), 0u);

    wallet->fBroadcastEnabled = true;
    wallet->ReacceptWalletTransactions();
    EXPECT_TRUE(InPool(a));
    EXPECT_TRUE(InPool(b)); // after its parent
    EXPECT_FALSE(InPool(c)); // abandoned
}

// A chain of payments, each spending the one before, received in the same
// second and recorded parents first or children first (as imports can):
// re-acceptance and the rebroadcast put every one of them in the pool.
TEST_F(WalletRescan, ResubmissionPutsParentsBeforeChildren)
{
    wallet->fBroadcastEnabled = true;
    // The clock stands still from here on, so all twenty payments get the same time of receipt and
    // it cannot tell a parent from its child.
    SetMockTime(chainActive.Tip()->GetBlockTime() + 10000);
    std::vector<CMutableTransaction> txs = {Pay(1)};
    while (txs.size() < 20) txs.push_back(Child(txs.back()));
    struct Case {
        const char* name;
        bool fReversed;
        std::function<void()> fnResubmit;
    };
    const std::vector<Case> cases = {
        {"re-acceptance, recorded parents first", false, [&] { wallet->ReacceptWalletTransactions(); }},
        {"re-acceptance, recorded children first", true, [&] { wallet->ReacceptWalletTransactions(); }},
        {"rebroadcast, recorded parents first", false,
         [&] {
             LOCK(cs_main);
             wallet->ResendWalletTransactionsBefore(GetTime(), nullptr);
         }},
        {"rebroadcast, recorded children first", true,
         [&] {
             LOCK(cs_main);
             wallet->ResendWalletTransactionsBefore(GetTime(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mempool.clear();
        std::vector<uint256> vErase, vErased;
        for (const auto& tx : txs) vErase.push_back(CTransaction(tx).GetHash());
        // The records of the case before are erased as well as the pool, so that the Commit calls
        // below set the recorded order anew.
        ASSERT_EQ(wallet->ZapSelectTx(vErase, vErased), WALLETDB_LOAD_OK);
        // With fReversed, i = 0 commits txs[19], the last child, and i = 19 commits txs[0], the
        // root.
        for (size_t i = 0; i < txs.size(); i++) Commit(txs[c.fReversed ? txs.size() - 1 - i : i]);
        c.fnResubmit();
        size_t n = 0;
        // Adds one for each payment found. A child tried before its parent would be refused for
        // its missing input and leave the sum below 20.
        for (const auto& tx : txs) n += InPool(tx);
        EXPECT_EQ(n, txs.size());
    }
    SetMockTime(0);
}

TEST_F(WalletRescan, RelayWithoutConnectionManager)
{
    wallet->fBroadcastEnabled = true;
    CMutableTransaction a = Pay(1);
    Commit(a);
    LOCK2(cs_main, wallet->cs_wallet);
    CWalletTx& wtx = wallet->mapWallet.at(CTransaction(a).GetHash());
    // Starts as true, so that the false expected below must come from the call.
    bool fRelayed = true;
    std::string log = CaptureLog([&] { fRelayed = wtx.RelayWalletTransaction(nullptr); });
    // False means that it was sent to no peer; the log line and the pool entry show that the steps
    // before sending still ran.
    EXPECT_FALSE(fRelayed);
    EXPECT_NE(log.find("Relaying wtx " + wtx.GetHash().ToString() + "\n"), std::string::npos);
    EXPECT_TRUE(InPool(a));

    // A coinbase is never relayed, and logs nothing.
    CWalletTx cb(wallet.get(), chain->Block(chainActive[3]->GetBlockHash()).vtx[0]);
    log = CaptureLog([&] { fRelayed = cb.RelayWalletTransaction(nullptr); });
    EXPECT_FALSE(fRelayed);
    EXPECT_EQ(log.find("Relaying"), std::string::npos);

    // Broadcasting off: nothing is relayed, whoever asks.
    wallet->fBroadcastEnabled = false;
    EXPECT_TRUE(wallet->ResendWalletTransactionsBefore(GetTime(), nullptr).empty());
}

TEST_F(WalletRescan, RebroadcastSchedule)
{
    wallet->fBroadcastEnabled = true;
    // Times in this test are offsets from t0: oldTx is received at t0 and newTx at t0 + 1000.
    const int64_t t0 = chainActive.Tip()->GetBlockTime() + 10000;
    SetMockTime(t0);
    CMutableTransaction oldTx = Pay(1), newTx = Pay(2);
    Commit(oldTx);
    SetMockTime(t0 + 1000);
    Commit(newTx);

    // The first event only schedules.
    std::string log = CaptureLog([&] { wallet->ResendWalletTransactions(t0 + 1200, nullptr); });
    EXPECT_EQ(log.find("Relaying"), std::string::npos);
    EXPECT_GT(wallet->nNextResendTime, 0);

    // Later: only the one received more than 300 s before the best block.
    SetMockTime(wallet->nNextResendTime);
    log = CaptureLog([&] { wallet->ResendWalletTransactions(t0 + 1200, nullptr); });
    EXPECT_NE(log.find("Relaying wtx " + CTransaction(oldTx).GetHash().ToString()), std::string::npos) << log;
    EXPECT_EQ(log.find("Relaying wtx " + CTransaction(newTx).GetHash().ToString()), std::string::npos) << log;

    // Within the drawn interval: nothing.
    log = CaptureLog([&] { wallet->ResendWalletTransactions(t0 + 5000, nullptr); });
    EXPECT_EQ(log.find("Relaying"), std::string::npos);
}

TEST_F(WalletRescan, Zapping)
{
    CWallet scratch;
    std::vector<CWalletTx> vWtx;
    // A wallet constructed without a file name has no records to zap, and that counts as success.
    EXPECT_EQ(scratch.ZapWalletTx(vWtx), WALLETDB_LOAD_OK);

    CMutableTransaction a = Pay(1), b = Child(a);
    Commit(a);
    Commit(b);
    std::vector<uint256> in = {CTransaction(b).GetHash()}, out;
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_EQ(wallet->ZapSelectTx(in, out), WALLETDB_LOAD_OK);
        EXPECT_EQ(out, in);
        // Erasing b must also drop its note of spending a's output, or a would still seem spent by
        // a transaction the wallet no longer has.
        EXPECT_FALSE(wallet->HasWalletSpend(CTransaction(a).GetHash()));
        // The walks run over the remaining records only.
        EXPECT_TRUE(wallet->AbandonTransaction(CTransaction(a).GetHash()));
    }
    ASSERT_EQ(wallet->ZapWalletTx(vWtx), WALLETDB_LOAD_OK);
    // Only a is left to hand back; a count of 2 would mean that b's record had outlived
    // ZapSelectTx.
    EXPECT_EQ(vWtx.size(), 1u);
}

} // namespace
