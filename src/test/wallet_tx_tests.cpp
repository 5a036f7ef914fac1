// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Wallet transactions on a real regression-test chain: depth, maturity,
// credits and trust for confirmed, conflicted, abandoned, orphaned and
// pooled transactions; spent outputs; the split into sent and received
// outputs; conflicts, equivalence, request counts, range errors; key birth
// times.

#include <consensus/validationstate.h>
#include <node/chain.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/chainbuilder.h>
#include <test/helpers/ecc.h>
#include <test/helpers/logcapture.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

namespace {

// Places transactions into a wallet by hand and checks what it derives from them and from a real
// chain: depth, maturity, credit, trust, spent state, conflicts and key birth times. The wallet
// has no file and does not listen to validation; records go straight into its maps, and tests then
// rewrite a record's block hash and position to put it into a chosen state. WalletSpend builds on
// this with a mature coinbase and a transaction that spends it. Computed amounts are cached in the
// records, so a test that changes a state must bypass or clear the cache.
class WalletTx : public testing::Test
{
protected:
    ChainBuilder chain;
    CWallet wallet; // without a file: these operations need none

    // The chain's coinbases pay this key, so each block mined yields an output that belongs to the
    // wallet.
    void SetUp() override
    {
        LOCK(wallet.cs_wallet);
        wallet.AddKey(chain.Key());
    }
    // The pool and the zero-confirmation switch are global and would carry over into the next
    // test.
    void TearDown() override
    {
        mempool.clear();
        bSpendZeroConfChange = DEFAULT_SPEND_ZEROCONF_CHANGE;
    }

    // Records tx in w as confirmed in pindex at pos (unconfirmed for null).
    CWalletTx& Add(CWallet& w, const SharedTransaction& tx, const CBlockIndex* pindex = nullptr, int pos = 0)
    {
        CWalletTx wtx(&w, tx);
        if (pindex) wtx.SetMerkleBranch(pindex, pos);
        // Normal recording is bypassed, so the inputs are entered here as well; without them the
        // spent and conflict checks would not find this transaction.
        for (const CTxIn& txin : tx->vin) w.mapOutpointSpends.insert(std::make_pair(txin.prevout, tx->GetHash()));
        // Overwrites a record already held under this hash, along with its cached amounts. The
        // reference returned is to the wallet's own record, so tests can change its state in
        // place.
        return w.mapWallet[tx->GetHash()] = wtx;
    }
    // A coinbase is the first transaction of its block, hence vtx[0] and position 0. The height
    // must exist in the active chain.
    CWalletTx& AddCoinbase(int nHeight)
    {
        const CBlockIndex* pindex = chainActive[nHeight];
        return Add(wallet, chain.Block(pindex->GetBlockHash()).vtx[0], pindex, 0);
    }
    SharedTransaction Share(const CMutableTransaction& mtx) { return MakeSharedTransaction(mtx); }
};

TEST_F(WalletTx, DepthMaturityAndCreditsOnTheChain)
{
    chain.MineEmpty(20);
    LOCK2(cs_main, wallet.cs_wallet);

    enum Where { IN_BLOCK, CONFLICT, UNCONFIRMED, ABANDONED, UNKNOWN_BLOCK };
    // With the tip at height 20, a block at height h gives depth 20 - h + 1, and a conflict gives
    // the same figure negated. The blocks left to maturity are 11 less the depth, but not below 0:
    // height 15 gives 6 and 5, and a conflict with block 15 gives -6 and 17.
    struct Case {
        int nHeight; // the coinbase of this block
        Where where;
        int nConflictHeight; // CONFLICT: the block holding the conflicting transaction
        int nDepth, nToMaturity;
        bool fCredit, fImmature;
    };
    const Case cases[] = {
        {20, IN_BLOCK, 0, 1, 10, false, true},     // in the tip
        {15, IN_BLOCK, 0, 6, 5, false, true},      // five below the tip
        {11, IN_BLOCK, 0, 10, 1, false, true},     // one short of maturity
        {10, IN_BLOCK, 0, 11, 0, true, false},     // mature from depth 11
        {1, IN_BLOCK, 0, 20, 0, true, false},
        {19, CONFLICT, 20, -1, 12, false, false},  // conflicting with the tip
        {18, CONFLICT, 15, -6, 17, false, false},
        {17, UNCONFIRMED, 0, 0, 11, false, false},
        {16, ABANDONED, 0, 0, 11, false, false},
        {14, UNKNOWN_BLOCK, 0, 0, 11, false, false},
    };
    for (const Case& c : cases) {
        CWalletTx& wtx = AddCoinbase(c.nHeight);
        const CAmount nValue = wtx.tx->vout[0].nValue;
        if (c.where == CONFLICT) {
            // The record names the block of the rival transaction, not its own; position -1 tells
            // the two meanings apart.
            wtx.hashContainingBlock = chainActive[c.nConflictHeight]->GetBlockHash();
            wtx.nPosInBlock = -1;
        } else if (c.where == UNCONFIRMED) {
            wtx.hashContainingBlock.SetNull();
            wtx.nPosInBlock = -1;
        } else if (c.where == ABANDONED) {
            // The abandon mark sits in the block hash field, so a record cannot be abandoned and
            // name a block at once.
            wtx.hashContainingBlock = CMerkleTx::ABANDON_HASH;
            wtx.nPosInBlock = -1;
        } else if (c.where == UNKNOWN_BLOCK) {
            // Position 0 stays as it was: a hash missing from the index is enough for depth 0.
            wtx.hashContainingBlock = uint256S("77");
        }
        // Starts as null, so a depth of 0 must leave it untouched or null.
        const CBlockIndex* pindex = nullptr;
        EXPECT_EQ(wtx.GetDepthInMainChain(pindex), c.nDepth) << c.nHeight;
        if (c.nDepth != 0) {
            // For a conflict this is the block holding the rival, whose height the depth is
            // counted from.
            EXPECT_EQ(pindex, chainActive[c.where == CONFLICT ? c.nConflictHeight : c.nHeight]);
        } else {
            EXPECT_EQ(pindex, nullptr);
        }
        EXPECT_EQ(wtx.GetBlocksToMaturity(), c.nToMaturity) << c.nHeight;
        EXPECT_EQ(wtx.GetCredit(ISMINE_ALL), c.fCredit ? nValue : 0) << c.nHeight;
        EXPECT_EQ(wtx.GetImmatureCredit(), c.fImmature ? nValue : 0) << c.nHeight;
        EXPECT_EQ(wtx.GetImmatureWatchOnlyCredit(), 0);
        EXPECT_EQ(wtx.GetAvailableCredit(), c.fCredit ? nValue : 0) << c.nHeight;
        // Trust does not wait for maturity: the tip's coinbase at depth 1 is trusted although its
        // credit is still 0.
        EXPECT_EQ(wtx.IsTrusted(), c.nDepth >= 1) << c.nHeight;
        EXPECT_EQ(wtx.IsAbandoned(), c.where == ABANDONED);
    }
    EXPECT_EQ(uint256S("1"), CMerkleTx::ABANDON_HASH);
    // The null hash means unconfirmed, so the two must differ or an unconfirmed transaction would
    // read as abandoned.
    EXPECT_NE(uint256(), CMerkleTx::ABANDON_HASH);

    // A block that leaves the active chain takes its transactions' depth.
    CWalletTx& tip = AddCoinbase(20);
    CValidationState state;
    ASSERT_TRUE(chain.Disconnect(state));
    EXPECT_EQ(tip.GetDepthInMainChain(), 0);
    // With block 20 gone the tip is 19, so this depth is 19 - 19 + 1. Adding the coinbase again
    // also replaces the record that the loop had turned into a conflict.
    EXPECT_EQ(AddCoinbase(19).GetDepthInMainChain(), 1);
}

// An unconfirmed spend of a mature coinbase, submitted to the memory pool.
class WalletSpend : public WalletTx
{
protected:
    SharedTransaction coinbase, spend;
    CAmount nValue = 0;
    void SetUp() override
    {
        WalletTx::SetUp();
        // Enough blocks on top of the first for its coinbase to be spent.
        chain.MineEmpty(COINBASE_MATURITY_DEPTH + 1);
        LOCK2(cs_main, wallet.cs_wallet);
        coinbase = chain.Block(chainActive[1]->GetBlockHash()).vtx[0];
        nValue = coinbase->vout[0].nValue;
        // Pays back to the chain's own script and leaves 1000000 as fee. It is only built here;
        // each test decides whether it enters the wallet or the pool.
        spend = Share(chain.Spend({chain.CoinbaseOutpoint(1)}, {CTxOut(nValue - 1000000, chain.Script())}));
    }
};

TEST_F(WalletSpend, TrustSpentOutputsAndAvailableCredit)
{
    LOCK2(cs_main, wallet.cs_wallet);
    CWalletTx& parent = AddCoinbase(1);
    CWalletTx& wtx = Add(wallet, spend);
    EXPECT_FALSE(wtx.IsTrusted()); // not in the pool yet
    CValidationState state;
    ASSERT_TRUE(wtx.AcceptToMemoryPool(maxTxFee, state)) << state.GetRejectReason();
    EXPECT_TRUE(wtx.InMempool());
    EXPECT_TRUE(wtx.IsTrusted());
    // The transaction is still in the pool and still the wallet's own; the switch alone takes the
    // trust away.
    bSpendZeroConfChange = false;
    EXPECT_FALSE(wtx.IsTrusted());
    bSpendZeroConfChange = true;

    // The debit is the full value of the coinbase output, looked up in the parent record, so the
    // parent has to be in the wallet.
    EXPECT_EQ(wtx.GetDebit(ISMINE_SPENDABLE), nValue);
    EXPECT_EQ(wtx.GetDebit(ISMINE_WATCH_ONLY), 0);
    EXPECT_TRUE(wallet.IsFromMe(*spend));
    EXPECT_TRUE(wallet.IsAllFromMe(*spend, ISMINE_SPENDABLE));
    EXPECT_FALSE(wallet.IsAllFromMe(*spend, ISMINE_WATCH_ONLY));

    // Who spends the coinbase output decides whether it is spent.
    struct Case {
        const char* what;
        uint256 hashBlock;
        // The conflicted and the confirmed case name the same block, and only the position, -1 or
        // 1, separates them.
        int nPos;
        bool fSpent;
    };
    const Case cases[] = {
        {"unconfirmed", uint256(), -1, true},
        {"conflicted", chainActive.Tip()->GetBlockHash(), -1, false},
        {"confirmed", chainActive.Tip()->GetBlockHash(), 1, true},
        {"orphaned", uint256S("77"), 1, true}, // depth 0, not abandoned
        {"abandoned", CMerkleTx::ABANDON_HASH, -1, false},
    };
    for (const Case& c : cases) {
        wtx.hashContainingBlock = c.hashBlock;
        wtx.nPosInBlock = c.nPos;
        EXPECT_EQ(wallet.IsSpent(coinbase->GetHash(), 0), c.fSpent) << c.what;
        // False bypasses the cache; otherwise the first case's amount would be returned for the
        // later ones.
        EXPECT_EQ(parent.GetAvailableCredit(false), c.fSpent ? 0 : nValue) << c.what;
    }
    // The cache answers until it is cleared.
    wtx.hashContainingBlock.SetNull();
    // The spender is unconfirmed again, so the true amount is 0. The answer is still the one
    // computed for the abandoned case, because changing the spender does not touch the parent's
    // cache.
    EXPECT_EQ(parent.GetAvailableCredit(), nValue);
    parent.MarkDirty();
    EXPECT_EQ(parent.GetAvailableCredit(), 0);

    // A wallet that only watches the coinbase's script does not trust it.
    CWallet watcher;
    {
        LOCK(watcher.cs_wallet);
        // The wallet knows the script but not its key, so the coinbase counts as watch-only and
        // yields no spendable debit.
        ASSERT_TRUE(watcher.AddWatchOnly(chain.Script(), 1));
        Add(watcher, coinbase, chainActive[1], 0);
        CWalletTx& watched = Add(watcher, spend);
        EXPECT_GT(watched.GetDebit(ISMINE_WATCH_ONLY), 0);
        EXPECT_EQ(watched.GetDebit(ISMINE_SPENDABLE), 0);
        // The pool is shared by both wallets, so being pooled is not what is lacking here; the
        // missing spendable debit is.
        EXPECT_TRUE(watched.InMempool());
        EXPECT_FALSE(watched.IsTrusted());
    }
}

TEST_F(WalletSpend, SentReceivedChangeAndFee)
{
    LOCK2(cs_main, wallet.cs_wallet);
    AddCoinbase(1);
    CKey kBook, kChange, kForeign;
    kBook.MakeNewKey(true);
    kChange.MakeNewKey(true);
    kForeign.MakeNewKey(true);
    wallet.AddKey(kBook);
    wallet.AddKey(kChange);
    // An address book entry is what separates a payment to oneself from change: both keys belong
    // to the wallet, but only this one is listed.
    wallet.SetAddressBook(kBook.GetPubKey().GetID(), "mine", "receive");
    wallet.SetAddressBook(kForeign.GetPubKey().GetID(), "payee", "send");

    const CScript scriptBook = GetScriptForDestination(kBook.GetPubKey().GetID());
    const CScript scriptChange = GetScriptForDestination(kChange.GetPubKey().GetID());
    const CScript scriptForeign = GetScriptForDestination(kForeign.GetPubKey().GetID());
    const std::vector<CTxOut> outs = {CTxOut(1000, scriptForeign), CTxOut(2000, scriptBook),
                                      CTxOut(3000, scriptChange), CTxOut(0, CScript()),
                                      CTxOut(0, CScript() << OP_RETURN << std::vector<unsigned char>{1, 2})};
    const SharedTransaction pay = Share(chain.Spend({chain.CoinbaseOutpoint(1)}, outs));
    CWalletTx& wtx = Add(wallet, pay);
    wtx.strSendingAccount = "acct";

    EXPECT_FALSE(wallet.IsChange(outs[0]));
    EXPECT_FALSE(wallet.IsChange(outs[1]));
    EXPECT_TRUE(wallet.IsChange(outs[2]));
    EXPECT_EQ(wtx.GetChange(), 3000);
    // The two outputs the wallet can spend, 2000 + 3000; change counts as credit too.
    EXPECT_EQ(wallet.GetCredit(*pay, ISMINE_SPENDABLE), 5000);

    std::list<COutputEntry> received, sent;
    // Starts at a value no fee can have, so a fee left unset would show.
    CAmount nFee = -1;
    std::string strAccount;
    const std::string log = CaptureLog([&] { wtx.GetAmounts(received, sent, nFee, strAccount, ISMINE_ALL); });
    // The outputs add up to 1000 + 2000 + 3000 = 6000, and what remains of the coinbase is the
    // fee.
    EXPECT_EQ(nFee, nValue - 6000);
    EXPECT_EQ(strAccount, "acct");
    std::vector<int> vSent, vReceived;
    for (const COutputEntry& e : sent) vSent.push_back(e.outputIndex);
    for (const COutputEntry& e : received) vReceived.push_back(e.outputIndex);
    // Output 2 is change and is in neither list. Output 1 is in both, since the wallet pays itself
    // there; outputs 3 and 4 are listed although they have no address.
    EXPECT_EQ(vSent, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(vReceived, (std::vector<int>{1}));
    EXPECT_TRUE(sent.front().destination == CTxDestination(kForeign.GetPubKey().GetID()));
    // The third entry is output 3, as the change was left out.
    EXPECT_TRUE(boost::get<CNoDestination>(&std::next(sent.begin(), 2)->destination));
    EXPECT_TRUE(boost::get<CNoDestination>(&sent.back().destination));
    const std::string strLine = "CWalletTx::GetAmounts: Unknown transaction type found, txid " +
                                pay->GetHash().ToString() + "\n";
    EXPECT_NE(log.find(strLine), std::string::npos) << log;
    // The first and the last match coincide, so the line was logged exactly once, for the empty
    // script.
    EXPECT_EQ(log.find(strLine), log.rfind(strLine)); // the OP_RETURN output is not unknown

    // Received by a wallet that did not pay: only what matches the filter.
    CWallet payee;
    {
        LOCK(payee.cs_wallet);
        payee.AddKey(kForeign);
        CWalletTx& got = Add(payee, pay);
        // The lists still hold the payer's entries, so the checks below also show that they are
        // emptied first.
        got.GetAmounts(received, sent, nFee, strAccount, ISMINE_ALL);
        // None of the inputs belong to this wallet, so it has no debit to work out a fee from.
        EXPECT_EQ(nFee, 0);
        EXPECT_TRUE(sent.empty());
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received.front().amount, 1000);
    }
}

TEST_F(WalletSpend, ConflictsEquivalenceAndRequestCounts)
{
    LOCK2(cs_main, wallet.cs_wallet);
    AddCoinbase(1);
    const SharedTransaction rival =
        Share(chain.Spend({chain.CoinbaseOutpoint(1)}, {CTxOut(nValue - 2000000, chain.Script())}));
    CWalletTx& a = Add(wallet, spend);
    CWalletTx& b = Add(wallet, rival);
    // The record's own list leaves the record out, while the wallet's list for the same hash
    // includes it.
    EXPECT_EQ(a.GetConflicts(), std::set<uint256>{rival->GetHash()});
    EXPECT_EQ(wallet.GetConflicts(spend->GetHash()), (std::set<uint256>{spend->GetHash(), rival->GetHash()}));
    EXPECT_TRUE(wallet.GetConflicts(uint256S("99")).empty());
    // A record without a wallet has nowhere to look, and the result is empty.
    EXPECT_TRUE(CWalletTx().GetConflicts().empty());

    // Equivalence ignores unlocking scripts only.
    CMutableTransaction m(*spend);
    m.vin[0].scriptSig = CScript() << OP_1;
    EXPECT_TRUE(a.IsEquivalentTo(CWalletTx(&wallet, Share(m))));
    // The sequence number is part of the comparison, so this copy no longer matches although its
    // inputs and outputs are otherwise the same.
    m.vin[0].nSequence = 5;
    EXPECT_FALSE(a.IsEquivalentTo(CWalletTx(&wallet, Share(m))));
    EXPECT_FALSE(a.IsEquivalentTo(b));

    // Request counts: -1 untracked; a tracked 0 in a block takes the block's.
    const uint256 hashBlock = chainActive.Tip()->GetBlockHash();
    EXPECT_EQ(a.GetRequestCount(), -1);
    wallet.mapRequestCounts[spend->GetHash()] = 0;
    EXPECT_EQ(a.GetRequestCount(), 0);
    a.hashContainingBlock = hashBlock;
    // The block itself is not tracked yet, and that counts as 1.
    EXPECT_EQ(a.GetRequestCount(), 1);
    wallet.mapRequestCounts[hashBlock] = 4;
    EXPECT_EQ(a.GetRequestCount(), 4);
    wallet.mapRequestCounts[spend->GetHash()] = 2;
    // A count of its own above 0 wins over the block's 4.
    EXPECT_EQ(a.GetRequestCount(), 2);
    CWalletTx& cb = wallet.mapWallet[coinbase->GetHash()];
    cb.hashContainingBlock = hashBlock;
    // A coinbase is never offered by itself, so its block's count is used although its own hash is
    // untracked.
    EXPECT_EQ(cb.GetRequestCount(), 4);
    cb.hashContainingBlock = CMerkleTx::ABANDON_HASH;
    // The abandon mark is not a block, so there is no count to take.
    EXPECT_EQ(cb.GetRequestCount(), -1);
}

TEST_F(WalletTx, RangeErrorsAndEdgeCases)
{
    LOCK2(cs_main, wallet.cs_wallet);
    CMutableTransaction m;
    m.vout.push_back(CTxOut(MAX_MONEY + 1, chain.Script()));
    CWalletTx& wtx = Add(wallet, Share(m));
    // Caught by hand because the message is checked too, not only the type.
    try {
        wtx.GetCredit(ISMINE_SPENDABLE);
        ADD_FAILURE() << "no range error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "GetCredit: value out of range");
    }
    // The error must leave nothing cached, or the next call would return a bad amount without
    // throwing.
    EXPECT_FALSE(wtx.fCreditIsCached);
    m.vout[0].nValue = MAX_MONEY;
    // Each output is now in range by itself, but the total is MAX_MONEY + 1, so the running sum
    // has to be checked as well.
    m.vout.push_back(CTxOut(1, chain.Script()));
    CWalletTx& sum = Add(wallet, Share(m));
    EXPECT_THROW(sum.GetAvailableCredit(), std::runtime_error);
    EXPECT_THROW(sum.GetChange(), std::runtime_error);

    // Without inputs: all from me, no debit.
    EXPECT_TRUE(wallet.IsAllFromMe(*wtx.tx, ISMINE_ALL));
    EXPECT_EQ(wtx.GetDebit(ISMINE_ALL), 0);
    EXPECT_EQ(wallet.IsMine(CTxIn(COutPoint(uint256S("99"), 0))), ISMINE_NO);
    // The transaction is known but has a single output; index 5 must be turned down before it is
    // used.
    EXPECT_EQ(wallet.IsMine(CTxIn(COutPoint(wtx.GetHash(), 5))), ISMINE_NO);
    EXPECT_EQ(wallet.IsMine(CTxIn(COutPoint(wtx.GetHash(), 0))), ISMINE_SPENDABLE);
    EXPECT_EQ(wallet.GetWalletTx(uint256S("99")), nullptr);
    EXPECT_EQ(CWalletTx().GetAvailableCredit(), 0);

    CWalletTx timed;
    timed.nReceivedTime = 100;
    EXPECT_EQ(timed.GetTxTime(), 100);
    // A smart time takes precedence once it is set; at 0 the receive time is used.
    timed.nSmartTime = 90;
    EXPECT_EQ(timed.GetTxTime(), 90);
}

TEST_F(WalletTx, KeyBirthTimes)
{
    chain.MineEmpty(150);
    LOCK2(cs_main, wallet.cs_wallet);
    CKey kUnpaid, kTimed;
    kUnpaid.MakeNewKey(true);
    kTimed.MakeNewKey(true);
    wallet.AddKey(kUnpaid);
    // The metadata must be in place before AddKey, so that the key is added with its time known.
    wallet.mapKeyMeta[kTimed.GetPubKey().GetID()] = CKeyMetadata(123456);
    wallet.AddKey(kTimed);
    const CScript watched = CScript() << OP_TRUE;
    wallet.AddWatchOnly(watched, 777);

    AddCoinbase(3); // pays the chain's key, which has no metadata
    AddCoinbase(9);
    std::map<CTxDestination, int64_t> births;
    wallet.GetKeyBirthTimes(births);
    // The chain's key, the two keys made here and the watched script.
    EXPECT_EQ(births.size(), 4u);
    // The earliest block paying the key counts, 3 and not 9, less 7200 seconds of margin for block
    // times that run ahead.
    EXPECT_EQ(births[chain.Key().GetPubKey().GetID()], chainActive[3]->GetBlockTime() - 7200);
    // No payment limits this key, so it gets the block 144 below the tip: 150 - 144 = 6, with the
    // same margin.
    EXPECT_EQ(births[kUnpaid.GetPubKey().GetID()], chainActive[150 - 144]->GetBlockTime() - 7200);
    // A recorded time is returned as it is, with no margin taken off.
    EXPECT_EQ(births[kTimed.GetPubKey().GetID()], 123456);
    EXPECT_EQ(births[CScriptID(watched)], 777);
}

} // namespace
