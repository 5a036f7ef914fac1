// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Balances and address groupings on a regression-test chain: the six
// totals against sums computed here from the chain's coinbases and the
// payments made, an unconfirmed payment from someone else in and out of
// the pool, watch-only outputs, per-destination balances, and the
// groupings of linked destinations; the kept totals against the walk
// over every transaction and against a fresh start (a second wallet on the
// same file) after each step of a table of wallet and chain changes, of
// four sequences that once left a stale cached amount, and of random steps.

#include <consensus/validationstate.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/sign.h>
#include <util/time.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

class WalletBalance : public WalletChainTest
{
protected:
    CBasicKeyStore keys; // keys of the payments made here
    void SetUp() override
    {
        WalletChainTest::SetUp();
        FollowChain();
    }
    // A new key: the wallet's (optionally with an address-book entry) or a stranger's.
    CKeyID NewKey(bool fWallet, bool fLabel = false)
    {
        CKey k;
        k.MakeNewKey(true);
        keys.AddKey(k);
        if (fWallet) {
            LOCK(wallet->cs_wallet);
            wallet->AddKey(k);
        }
        if (fLabel) wallet->SetAddressBook(k.GetPubKey().GetID(), "label", "receive");
        return k.GetPubKey().GetID();
    }
    // Spends outputs of mined transactions into outs, signed with keys.
    CMutableTransaction SpendWith(const std::vector<COutPoint>& prevouts, const std::vector<CTxOut>& outs)
    {
        CMutableTransaction mtx;
        for (const COutPoint& p : prevouts) mtx.vin.push_back(CTxIn(p));
        mtx.vout = outs;
        for (unsigned int i = 0; i < prevouts.size(); i++) {
            const CTxOut prev = OutputOf(prevouts[i]);
            EXPECT_TRUE(SignSignature(keys, prev.scriptPubKey, mtx, i, prev.nValue, SIGHASH_ALL));
        }
        const uint256 h = CTransaction(mtx).GetHash();
        for (unsigned int i = 0; i < mtx.vout.size(); i++) m_outputs[COutPoint(h, i)] = mtx.vout[i];
        return mtx;
    }
    // An output of the chain, of ChainBuilder::Spend or of SpendWith.
    CTxOut OutputOf(const COutPoint& p) const
    {
        const auto it = m_outputs.find(p);
        return it != m_outputs.end() ? it->second : chain->OutputFor(p);
    }
    std::map<COutPoint, CTxOut> m_outputs; // made by SpendWith
    static CScript To(const CKeyID& id) { return GetScriptForDestination(id); }
    bool ToPool(const CMutableTransaction& mtx)
    {
        LOCK(cs_main);
        CValidationState state;
        return AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, nullptr);
    }
    // n empty blocks on prev, each submitted as a peer's block would be; the
    // entry of the last (null when one is refused).
    const CBlockIndex* MineBranch(const CBlockIndex* prev, int n)
    {
        for (int i = 0; i < n; i++) {
            BlockOptions opts;
            opts.pprev = prev;
            const CBlock block = chain->MakeBlock({}, opts);
            CValidationState state;
            if (!chain->Submit(block, state)) {
                ADD_FAILURE() << state.GetRejectReason();
                return nullptr;
            }
            prev = mapBlockIndex.at(block.GetHash());
        }
        return prev;
    }
    // The six totals and the account balances of "" (spendable, and
    // watch-only included, from 0 and 1 confirmations) as a fresh start
    // finds them: a second wallet loads the file, then hears of every pool
    // transaction, parents first, as a start that loads the pool does.
    // Nothing the wallet under test caches is read.
    static std::vector<CAmount> Totals(CWallet& w)
    {
        std::vector<CAmount> v = {w.GetBalance(),          w.GetUnconfirmedBalance(),
                                  w.GetImmatureBalance(),  w.GetWatchOnlyBalance(),
                                  w.GetUnconfirmedWatchOnlyBalance(), w.GetImmatureWatchOnlyBalance()};
        LOCK2(cs_main, w.cs_wallet);
        for (int nMinDepth : {0, 1}) {
            v.push_back(w.GetAccountBalance("", nMinDepth, ISMINE_SPENDABLE));
            v.push_back(w.GetAccountBalance("", nMinDepth, ISMINE_ALL));
        }
        return v;
    }
    std::vector<CAmount> FreshTotals()
    {
        CWallet fresh(wallet->strWalletFileName);
        bool fFirstRun = false;
        EXPECT_EQ(fresh.LoadWallet(fFirstRun), WALLETDB_LOAD_OK);
        fresh.fHasFile = false; // what it learns from the pool stays out of the file under test
        for (const TxMempoolInfo& info : mempool.infoAll()) fresh.SyncTransaction(*info.txRef, nullptr, -1);
        return Totals(fresh);
    }
    // Every total of the wallet under test (read first, so that nothing the
    // reference does can help it) equals the fresh start's.
    void ExpectAsFresh(const std::string& step)
    {
        static const char* const names[] = {"available", "unconfirmed", "immature", "watch-only available",
                                            "watch-only unconfirmed", "watch-only immature", "account 0 spendable",
                                            "account 0 all", "account 1 spendable", "account 1 all"};
        const std::vector<CAmount> kept = Totals(*wallet);
        const std::vector<CAmount> fresh = FreshTotals();
        for (size_t k = 0; k < kept.size(); k++) EXPECT_EQ(kept[k], fresh[k]) << step << ": " << names[k];
    }
    // The coins offered to coin selection (confirmed only or not, zero
    // values or not, watch-only spendable or not, a locked coin and coin
    // control's choice among them) equal, in the same order, those of the
    // walk over every transaction: the coin index skips only what gives
    // nothing.
    void ExpectCoinsAsWalk(const std::string& step)
    {
        CCoinControl watch;
        watch.fAllowWatchOnlyInputs = true;
        for (int k = 0; k < 8; k++) {
            const bool fOnlyConfirmed = k & 1, fZero = k & 2;
            const CCoinControl* cc = (k & 4) ? &watch : nullptr;
            std::vector<COutput> kept, walked;
            wallet->AvailableCoins(kept, fOnlyConfirmed, cc, fZero);
            wallet->AvailableCoinsOverWallet(walked, fOnlyConfirmed, cc, fZero);
            ASSERT_EQ(kept.size(), walked.size()) << step << ": case " << k;
            for (size_t i = 0; i < kept.size(); i++) {
                EXPECT_EQ(kept[i].ToString(), walked[i].ToString()) << step << ": case " << k;
                EXPECT_EQ(kept[i].fCanSpend, walked[i].fCanSpend) << step << ": case " << k;
                EXPECT_EQ(kept[i].fCanSolve, walked[i].fCanSolve) << step << ": case " << k;
            }
        }
    }
    // Activation after a change of the block flags, as invalidateblock and
    // reconsiderblock do.
    void Invalidate(CBlockIndex* pindex)
    {
        CValidationState state;
        {
            LOCK(cs_main);
            ASSERT_TRUE(InvalidateBlock(state, Params(), pindex));
        }
        ASSERT_TRUE(ActivateBestChain(state, Params()));
    }
    void Reconsider(CBlockIndex* pindex)
    {
        {
            LOCK(cs_main);
            ASSERT_TRUE(ResetBlockFailureFlags(pindex));
        }
        CValidationState state;
        ASSERT_TRUE(ActivateBestChain(state, Params()));
    }
    // Available and immature coinbase value, from the chain's own blocks.
    void CoinbaseSums(CAmount& nMature, CAmount& nImmature)
    {
        nMature = nImmature = 0;
        for (int h = 1; h <= chainActive.Height(); h++) {
            const CAmount v = chain->Block(chainActive[h]->GetBlockHash()).vtx[0]->vout[0].nValue;
            (chainActive.Height() - h + 1 >= COINBASE_MATURITY_DEPTH ? nMature : nImmature) += v;
        }
    }
};

TEST_F(WalletBalance, EmptyWalletHasNothing)
{
    CWallet empty;
    EXPECT_EQ(empty.GetBalance(), 0);
    EXPECT_EQ(empty.GetUnconfirmedBalance(), 0);
    EXPECT_EQ(empty.GetImmatureBalance(), 0);
    EXPECT_EQ(empty.GetWatchOnlyBalance(), 0);
    EXPECT_EQ(empty.GetUnconfirmedWatchOnlyBalance(), 0);
    EXPECT_EQ(empty.GetImmatureWatchOnlyBalance(), 0);
    LOCK2(cs_main, empty.cs_wallet);
    EXPECT_TRUE(empty.GetAddressBalances().empty());
    EXPECT_TRUE(empty.GetAddressGroupings().empty());
}

TEST_F(WalletBalance, TotalsForCoinbasesForeignPaymentsAndWatchOnly)
{
    CAmount nMature, nImmature;
    CoinbaseSums(nMature, nImmature);
    EXPECT_GT(nMature, 0);
    EXPECT_EQ(wallet->GetBalance(), nMature);
    EXPECT_EQ(wallet->GetImmatureBalance(), nImmature);
    EXPECT_EQ(wallet->GetUnconfirmedBalance(), 0);

    // A stranger is paid from coinbase 1 (mined), then pays the wallet back
    // through the pool, and a watch-only script is paid from coinbase 2.
    const CKeyID stranger = NewKey(false);
    const CKeyID mine = NewKey(true);
    CKey watchKey;
    watchKey.MakeNewKey(true);
    const CScript watch = To(watchKey.GetPubKey().GetID());
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddWatchOnly(watch, 0));
    }
    const CAmount v1 = chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue;
    const CAmount v2 = chain->OutputFor(chain->CoinbaseOutpoint(2)).nValue;
    CMutableTransaction toStranger = chain->Spend({chain->CoinbaseOutpoint(1)}, {CTxOut(v1 - 100000, To(stranger))});
    CMutableTransaction toWatch = chain->Spend({chain->CoinbaseOutpoint(2)}, {CTxOut(v2 - 100000, watch)});
    chain->Mine({toStranger, toWatch});
    CMutableTransaction fromStranger =
        SpendWith({COutPoint(CTransaction(toStranger).GetHash(), 0)}, {CTxOut(v1 - 200000, To(mine))});
    ASSERT_TRUE(ToPool(fromStranger));

    CoinbaseSums(nMature, nImmature);
    const CAmount nSpent = v1 + v2; // both coinbases left the wallet's spendable coins
    EXPECT_EQ(wallet->GetBalance(), nMature - nSpent);
    EXPECT_EQ(wallet->GetImmatureBalance(), nImmature);
    EXPECT_EQ(wallet->GetUnconfirmedBalance(), v1 - 200000);
    EXPECT_EQ(wallet->GetWatchOnlyBalance(), v2 - 100000);
    EXPECT_EQ(wallet->GetUnconfirmedWatchOnlyBalance(), 0);
    EXPECT_EQ(wallet->GetImmatureWatchOnlyBalance(), 0);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        const std::map<CTxDestination, CAmount> balances = wallet->GetAddressBalances();
        EXPECT_EQ(balances.at(CTxDestination(watchKey.GetPubKey().GetID())), v2 - 100000);
        EXPECT_EQ(balances.count(CTxDestination(mine)), 0u); // untrusted: not listed
    }

    // Out of the pool unconfirmed: in no total.
    mempool.clear();
    wallet->MarkDirty();
    EXPECT_EQ(wallet->GetUnconfirmedBalance(), 0);
    EXPECT_EQ(wallet->GetBalance(), nMature - nSpent);
}

// Each step changes the wallet or the chain as the node does (or behind
// the wallet's back, as a disconnection without signals, a pool that drops
// a transaction, or the clock do), then every total read through the kept
// sums must equal the walk over every transaction. The totals are read
// before the walk, so the walk's credit caches do not help them.
TEST_F(WalletBalance, KeptTotalsEqualTheWalkThroughEveryChange)
{
    const char* const names[BALANCE_KINDS] = {"available", "unconfirmed", "immature", "watch-only available",
                                              "watch-only unconfirmed", "watch-only immature"};
    auto check = [&](const std::string& step) {
        const CAmount kept[BALANCE_KINDS] = {
            wallet->GetBalance(), wallet->GetUnconfirmedBalance(), wallet->GetImmatureBalance(),
            wallet->GetWatchOnlyBalance(), wallet->GetUnconfirmedWatchOnlyBalance(),
            wallet->GetImmatureWatchOnlyBalance()};
        for (int k = 0; k < BALANCE_KINDS; k++)
            EXPECT_EQ(kept[k], wallet->SumBalanceOverWallet(BalanceKind(k), "walk")) << step << ": " << names[k];
        // The walk reads the same cached amounts: a fresh start is the
        // reference, except after a change the wallet was not told of.
        if (step.find("without signals") == std::string::npos) ExpectAsFresh(step);
        ExpectCoinsAsWalk(step);
    };

    const CKeyID stranger = NewKey(false);
    CKey watchKey;
    watchKey.MakeNewKey(true);
    keys.AddKey(watchKey);
    const CScript watch = To(watchKey.GetPubKey().GetID());
    const CScript foreign = GetScriptForDestination(ForeignDest());
    auto value = [&](const COutPoint& p) { return chain->OutputFor(p).nValue; };
    const int64_t fee = 100000;
    CMutableTransaction toStranger, fromStranger, spend, doomed, doomed2, abandoned, locked, toWatch;
    int nForkBase = 0;
    keys.AddKey(chain->Key()); // the wallet's coins, for payments that mix in a stranger's
    // Recorded as the wallet's commitment records a payment, the coins it
    // spends marked changed, but not handed to the pool.
    auto record = [&](const CMutableTransaction& mtx) {
        Commit(mtx);
        LOCK(wallet->cs_wallet);
        for (const CTxIn& txin : mtx.vin) {
            const auto it = wallet->mapWallet.find(txin.prevout.hash);
            if (it != wallet->mapWallet.end()) it->second.MarkDirty();
        }
    };

    const std::vector<std::pair<std::string, std::function<void()>>> steps = {
        {"twelve coinbases, two mature", [] {}},
        {"a stranger is paid two coins from coinbase 1",
         [&] {
             const CAmount v = value(chain->CoinbaseOutpoint(1));
             toStranger = chain->Spend({chain->CoinbaseOutpoint(1)},
                                       {CTxOut(v / 2, To(stranger)), CTxOut(v / 2 - fee, To(stranger))});
             chain->Mine({toStranger});
         }},
        {"the stranger pays the wallet through the pool",
         [&] {
             const COutPoint p(CTransaction(toStranger).GetHash(), 0);
             fromStranger = SpendWith({p}, {CTxOut(value(p) - fee, chain->Script())});
             ASSERT_TRUE(ToPool(fromStranger));
         }},
        {"the receipt is mined", [&] { chain->Mine({fromStranger}); }},
        {"a spend with change waits in the pool",
         [&] {
             const COutPoint p = chain->CoinbaseOutpoint(2);
             spend = chain->Spend({p}, {CTxOut(value(p) / 3, foreign), CTxOut(value(p) / 2, chain->Script())});
             ASSERT_TRUE(ToPool(spend));
         }},
        {"a block without it matures a coinbase", [&] { chain->MineEmpty(1); }},
        {"the spend is mined", [&] { chain->Mine({spend}); }},
        {"a payment recorded but never pooled",
         [&] {
             doomed = Pay(3);
             record(doomed);
         }},
        {"a payment of the stranger's other coin and the received one, recorded",
         [&] {
             const COutPoint mine(CTransaction(fromStranger).GetHash(), 0), theirs(CTransaction(toStranger).GetHash(), 1);
             doomed2 = SpendWith({mine, theirs}, {CTxOut(value(mine) + value(theirs) - fee, chain->Script())});
             record(doomed2);
         }},
        {"a block spends both payments' coins otherwise: they conflict",
         [&] {
             const COutPoint p = chain->CoinbaseOutpoint(3), theirs(CTransaction(toStranger).GetHash(), 1);
             chain->Mine({chain->Spend({p}, {CTxOut(value(p) - 2 * fee, foreign)}),
                          SpendWith({theirs}, {CTxOut(value(theirs) - fee, foreign)})});
         }},
        {"another payment recorded, then abandoned",
         [&] {
             abandoned = Pay(4);
             record(abandoned);
             check("before abandoning");
             ASSERT_TRUE(wallet->AbandonTransaction(CTransaction(abandoned).GetHash()));
         }},
        {"the conflicting block is taken off without signals",
         [&] {
             CValidationState state;
             ASSERT_TRUE(chain->Disconnect(state));
         }},
        {"the coin the second payment spends again is credited afresh",
         [&] {
             LOCK2(cs_main, wallet->cs_wallet);
             const CWalletTx& wtx = wallet->mapWallet.at(CTransaction(fromStranger).GetHash());
             EXPECT_EQ(wtx.GetAvailableCredit(false), 0); // no longer conflicted, doomed2 spends it
         }},
        {"a longer branch from two blocks lower takes over",
         [&] {
             nForkBase = chainActive.Height() - 2;
             ASSERT_EQ(chainActive.Tip(), MineBranch(chainActive[nForkBase], 4));
         }},
        {"a watch-only script is added and paid, mined and by the wallet and a stranger in the pool",
         [&] {
             {
                 LOCK(wallet->cs_wallet);
                 ASSERT_TRUE(wallet->AddWatchOnly(watch, 0));
             }
             const COutPoint p5 = chain->CoinbaseOutpoint(5), p6 = chain->CoinbaseOutpoint(6);
             const COutPoint p7 = chain->CoinbaseOutpoint(7);
             toWatch = chain->Spend({p5}, {CTxOut(value(p5) - fee, watch)});
             const CMutableTransaction toStranger2 = chain->Spend({p7}, {CTxOut(value(p7) - fee, To(stranger))});
             chain->Mine({toWatch, toStranger2});
             ASSERT_TRUE(ToPool(chain->Spend({p6}, {CTxOut(value(p6) - fee, watch)})));
             const COutPoint theirs(CTransaction(toStranger2).GetHash(), 0);
             ASSERT_TRUE(ToPool(SpendWith({theirs}, {CTxOut(value(theirs) - fee, watch)})));
             EXPECT_GT(wallet->GetUnconfirmedWatchOnlyBalance(), 0);
         }},
        {"the watch-only coin is spent through the pool",
         [&] {
             const COutPoint p(CTransaction(toWatch).GetHash(), 0);
             ASSERT_TRUE(ToPool(SpendWith({p}, {CTxOut(value(p) - fee, foreign)})));
         }},
        {"a coin is locked",
         [&] {
             const COutPoint p = chain->CoinbaseOutpoint(8); // takes cs_main, which goes before cs_wallet
             LOCK(wallet->cs_wallet);
             wallet->LockCoin(p);
         }},
        {"the pool drops everything without telling the wallet", [&] { mempool.clear(); }},
        {"a payment locked by time is mined",
         [&] {
             const COutPoint p = chain->CoinbaseOutpoint(8);
             locked.vin.push_back(CTxIn(p, CScript(), CTxIn::FINAL_SEQUENCE - 1));
             locked.vout.push_back(CTxOut(value(p) - fee, chain->Script()));
             locked.nLockTime = (uint32_t)(chainActive.Tip()->GetMedianTimePast() - 1000);
             chain->Sign(locked, 0, chain->OutputFor(p));
             chain->Mine({locked});
         }},
        {"the clock goes back before its lock time",
         [&] { SetMockTime(int64_t(locked.nLockTime) - 1000); }},
        {"the clock comes back", [] { SetMockTime(0); }},
        {"every transaction is marked dirty", [&] { wallet->MarkDirty(); }},
        {"two coinbases pay the watch-only script",
         [&] {
             const CKey walletKey = chain->Key();
             chain->UseKey(watchKey);
             chain->MineEmpty(2);
             chain->UseKey(walletKey);
             EXPECT_GT(wallet->GetImmatureWatchOnlyBalance(), 0);
         }},
        {"twelve more blocks", [&] { chain->MineEmpty(12); }},
        {"three blocks are taken off without signals, a coinbase is immature again",
         [&] {
             for (int i = 0; i < 3; i++) {
                 CValidationState state;
                 ASSERT_TRUE(chain->Disconnect(state));
             }
         }},
        {"the abandoned payment is erased from the wallet",
         [&] {
             std::vector<uint256> vIn = {CTransaction(abandoned).GetHash()}, vOut;
             ASSERT_EQ(wallet->ZapSelectTx(vIn, vOut), WALLETDB_LOAD_OK);
             ASSERT_EQ(vOut.size(), 1u);
         }},
        {"one block on top", [&] { chain->MineEmpty(1); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.first);
        step.second();
        check(step.first);
        if (HasFatalFailure()) return;
    }
    // The sums were kept, not walked: the mature coinbases stayed stable.
    // The coins were found among the candidates: the spent coinbases and
    // the stranger's payments were set aside.
    LOCK(wallet->cs_wallet);
    EXPECT_GT(wallet->m_balanceCache.StableSize(), 0u);
    EXPECT_GT(wallet->m_coinIndex.SettledSize(), 0u);
    EXPECT_GT(nForkBase, 0);
}

// A coin spent by a confirmed payment is set aside by the coin index; once
// that payment is erased from the wallet (removeprunedfunds), the coin is
// offered again.
TEST_F(WalletBalance, CoinOfAnErasedPaymentIsOfferedAgain)
{
    const COutPoint coin = chain->CoinbaseOutpoint(1);
    const CMutableTransaction pay =
        chain->Spend({coin}, {CTxOut(chain->OutputFor(coin).nValue - 100000, GetScriptForDestination(ForeignDest()))});
    chain->Mine({pay});
    auto offered = [&] {
        std::vector<COutput> v;
        wallet->AvailableCoins(v);
        for (const COutput& o : v) {
            if (COutPoint(o.ptxWallet->GetHash(), o.nOutIndex) == coin) return true;
        }
        return false;
    };
    EXPECT_FALSE(offered());
    EXPECT_GT(wallet->m_coinIndex.SettledSize(), 0u);
    std::vector<uint256> vIn = {CTransaction(pay).GetHash()}, vOut;
    ASSERT_EQ(wallet->ZapSelectTx(vIn, vOut), WALLETDB_LOAD_OK);
    ASSERT_EQ(vOut.size(), 1u);
    EXPECT_TRUE(offered());
    ExpectCoinsAsWalk("after the erasure");
}

// A payment conflicted by someone else's transaction in a block counts
// again once that block leaves the chain in a reorganisation: the coin it
// spends from a receipt is spent again, and the balance read at once
// (cached credits and kept sums alike) is the one a fresh reading gives.
TEST_F(WalletBalance, ConflictLiftedByAReorganisationSpendsTheCoinAgain)
{
    const CKeyID stranger = NewKey(false);
    auto value = [&](const COutPoint& p) { return chain->OutputFor(p).nValue; };
    const int64_t fee = 100000;
    keys.AddKey(chain->Key());
    const CAmount v = value(chain->CoinbaseOutpoint(1));
    const CMutableTransaction toStranger = chain->Spend(
        {chain->CoinbaseOutpoint(1)}, {CTxOut(v / 2, To(stranger)), CTxOut(v / 2 - fee, To(stranger))});
    chain->Mine({toStranger});
    const COutPoint theirs0(CTransaction(toStranger).GetHash(), 0), theirs1(CTransaction(toStranger).GetHash(), 1);
    const CMutableTransaction fromStranger = SpendWith({theirs0}, {CTxOut(value(theirs0) - fee, chain->Script())});
    chain->Mine({fromStranger});
    const COutPoint mine(CTransaction(fromStranger).GetHash(), 0);
    // The wallet's payment of the receipt and the stranger's other coin,
    // recorded but never pooled.
    const CMutableTransaction doomed =
        SpendWith({mine, theirs1}, {CTxOut(value(mine) + value(theirs1) - fee, GetScriptForDestination(ForeignDest()))});
    Commit(doomed);
    {
        LOCK(wallet->cs_wallet);
        wallet->mapWallet.at(mine.hash).MarkDirty(); // as the commitment does
    }
    const CAmount nWithDoomed = wallet->GetBalance();
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_EQ(wallet->mapWallet.at(mine.hash).GetAvailableCredit(), 0);
    }

    // The stranger's other coin is spent otherwise in a block: the payment
    // conflicts, and the receipt's coin is the wallet's to spend again.
    const int nForkBase = chainActive.Height();
    chain->Mine({SpendWith({theirs1}, {CTxOut(value(theirs1) - fee, GetScriptForDestination(ForeignDest()))})});
    const CAmount nConflicted = wallet->GetBalance();
    EXPECT_GE(nConflicted, nWithDoomed + value(mine));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_EQ(wallet->mapWallet.at(mine.hash).GetAvailableCredit(), value(mine));
    }

    // A longer branch without that block takes over.
    ASSERT_EQ(chainActive.Tip(), MineBranch(chainActive[nForkBase], 2));
    {
        LOCK2(cs_main, wallet->cs_wallet);
        EXPECT_EQ(wallet->mapWallet.at(CTransaction(doomed).GetHash()).GetDepthInMainChain(), 0);
        EXPECT_EQ(wallet->mapWallet.at(mine.hash).GetAvailableCredit(), 0);
    }
    const CAmount nAfter = wallet->GetBalance();
    wallet->MarkDirty();
    EXPECT_EQ(nAfter, wallet->GetBalance());
}

// Each case reads every total once the wallet has cached its amounts, then
// makes one change and compares with a fresh start: a payment conflicted
// again by the same block after that block left and came back; a redeem
// script added for a watched P2SH output (addmultisigaddress,
// addwitnessaddress); a transaction recorded by a command that spends a
// wallet coin (importprunedfunds); a key imported with a rescan while a
// pool transaction spends its coin.
class WalletBalanceChange : public WalletBalance, public ::testing::WithParamInterface<int>
{
};

TEST_P(WalletBalanceChange, IsSeenAtOnce)
{
    auto value = [&](const COutPoint& p) { return chain->OutputFor(p).nValue; };
    const int64_t fee = 100000;
    keys.AddKey(chain->Key());
    const CScript foreign = GetScriptForDestination(ForeignDest());
    struct Case {
        const char* name;
        std::function<void()> fnBefore; // sets up and reads
        std::function<void()> fnChange;
    };
    CBlockIndex* pindexConflict = nullptr;
    CKey strangerKey;
    CScript redeem;
    CMutableTransaction recorded;
    const CKeyID stranger = NewKey(false);
    const std::vector<Case> cases = {
        {"the same block conflicts a payment again",
         [&] {
             // S spends the wallet's K and a stranger's O; the stranger's
             // spend of O is mined, S conflicts; its block leaves and comes back.
             const COutPoint p = chain->CoinbaseOutpoint(1);
             const CMutableTransaction toStranger = chain->Spend({p}, {CTxOut(value(p) - fee, To(stranger))});
             const COutPoint K = chain->CoinbaseOutpoint(2);
             chain->Mine({toStranger});
             const COutPoint O(CTransaction(toStranger).GetHash(), 0);
             const CMutableTransaction S = SpendWith({K, O}, {CTxOut(value(K) + value(O) - fee, foreign)});
             Commit(S);
             chain->Mine({SpendWith({O}, {CTxOut(value(O) - fee, foreign)})});
             pindexConflict = chainActive.Tip();
             ExpectAsFresh("conflicted");
             Invalidate(pindexConflict);
             ExpectAsFresh("its block left");
         },
         [&] { Reconsider(pindexConflict); }},
        {"a redeem script for a watched P2SH output",
         [&] {
             CPubKey pub;
             ASSERT_TRUE(keys.GetPubKey(NewKey(true), pub));
             redeem = GetScriptForMultisig(1, {pub});
             const CScript p2sh = GetScriptForDestination(CScriptID(redeem));
             {
                 LOCK(wallet->cs_wallet);
                 ASSERT_TRUE(wallet->AddWatchOnly(p2sh, 0));
             }
             const COutPoint p = chain->CoinbaseOutpoint(1);
             chain->Mine({chain->Spend({p}, {CTxOut(10 * DORNIELS_PER_COIN, p2sh), CTxOut(value(p) / 2, foreign)})});
             ExpectAsFresh("watched");
         },
         [&] {
             LOCK(wallet->cs_wallet);
             ASSERT_TRUE(wallet->AddCScript(redeem));
         }},
        {"a command records a payment of a wallet coin",
         [&] {
             const COutPoint p = chain->CoinbaseOutpoint(1);
             recorded = chain->Spend({p}, {CTxOut(value(p) / 2, foreign), CTxOut(value(p) / 3, chain->Script())});
             ExpectAsFresh("before");
         },
         [&] {
             // As importprunedfunds records it: AddToWallet, nothing else.
             LOCK2(cs_main, wallet->cs_wallet);
             ASSERT_TRUE(wallet->AddToWallet(CWalletTx(wallet.get(), MakeSharedTransaction(recorded))));
         }},
        {"a key imported with a rescan while the pool spends its coin",
         [&] {
             strangerKey.MakeNewKey(true);
             keys.AddKey(strangerKey);
             const CScript to = To(strangerKey.GetPubKey().GetID());
             const COutPoint p = chain->CoinbaseOutpoint(1);
             const CMutableTransaction pay = chain->Spend({p}, {CTxOut(value(p) - fee, to)});
             chain->Mine({pay});
             const COutPoint c(CTransaction(pay).GetHash(), 0);
             ASSERT_TRUE(ToPool(SpendWith({c}, {CTxOut(value(c) - fee, foreign)})));
             ExpectAsFresh("before");
         },
         [&] {
             // As importprivkey does.
             {
                 LOCK(wallet->cs_wallet);
                 ASSERT_TRUE(wallet->AddKeyPubKey(strangerKey, strangerKey.GetPubKey()));
             }
             wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
         }},
    };
    const Case& c = cases.at(GetParam());
    SCOPED_TRACE(c.name);
    c.fnBefore();
    if (HasFatalFailure()) return;
    c.fnChange();
    if (HasFatalFailure()) return;
    ExpectAsFresh(c.name);
    chain->MineEmpty(1);
    ExpectAsFresh(std::string(c.name) + ", one block later");
}

INSTANTIATE_TEST_SUITE_P(WalletBalance, WalletBalanceChange, ::testing::Range(0, 4));

// Random steps (payments to and from the wallet and strangers, payments
// recorded but never pooled and the blocks that conflict them, blocks of
// the pool, reorganisations up to four blocks deep, blocks taken back and
// reconsidered, keys, redeem scripts and watch-only scripts imported with
// and without a rescan, clock moves, restarts): after every step every
// total equals a fresh start's: 8 seeds of 160 steps, 2 of 80 with
// VESTRALON_TEST_SHORT=1 (as CI runs it).
TEST_F(WalletBalance, RandomStepsMatchAFreshStart)
{
    const char* shortRun = std::getenv("VESTRALON_TEST_SHORT");
    const bool fShort = shortRun && std::string(shortRun) == "1";
    const std::vector<uint32_t> seeds = fShort ? std::vector<uint32_t>{1, 2}
                                               : std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8};
    const int nSteps = fShort ? 80 : 160;
    auto value = [&](const COutPoint& p) { return OutputOf(p).nValue; };
    const int64_t fee = 100000;
    keys.AddKey(chain->Key());
    const CScript foreign = GetScriptForDestination(ForeignDest());
    for (uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        if (seed != seeds.front()) {
            // A new wallet and chain for every seed, in an empty folder.
            TearDown();
            for (boost::filesystem::directory_iterator it(tmp.Path()), end; it != end; ++it)
                boost::filesystem::remove_all(it->path());
            SetUp();
            keys.AddKey(chain->Key());
        }
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return (size_t)(rng() % n); };
        // Strangers' keys, each with its pay-to-key script, a 1-of-1
        // multisig redeem script and its P2SH form; the wallet may import
        // any of them later.
        struct Stranger {
            CKey key;
            CScript to, redeem, p2sh;
        };
        std::vector<Stranger> strangers(4);
        for (Stranger& st : strangers) {
            st.key.MakeNewKey(true);
            keys.AddKey(st.key);
            st.to = To(st.key.GetPubKey().GetID());
            st.redeem = GetScriptForMultisig(1, {st.key.GetPubKey()});
            st.p2sh = GetScriptForDestination(CScriptID(st.redeem));
            keys.AddCScript(st.redeem);
        }
        std::vector<COutPoint> coins; // outputs made here, spent or not
        std::vector<CMutableTransaction> recorded;
        std::vector<CBlockIndex*> invalidated;
        auto anyScript = [&]() -> CScript {
            const size_t k = pick(5);
            if (k == 0) return chain->Script();
            if (k == 1) return foreign;
            const Stranger& st = strangers[pick(strangers.size())];
            return k == 2 ? st.p2sh : st.to;
        };
        // A coin to spend: a mature coinbase of the wallet or an output made here.
        auto anyCoin = [&]() -> COutPoint {
            const int nMature = chainActive.Height() - COINBASE_MATURITY_DEPTH + 1;
            if (coins.empty() || (nMature > 0 && pick(3) == 0)) {
                const int h = 1 + (int)pick(std::max(1, nMature));
                const SharedTransaction& coinbase = chain->Block(chainActive[h]->GetBlockHash()).vtx[0];
                const COutPoint cb(coinbase->GetHash(), 0);
                m_outputs[cb] = coinbase->vout[0];
                return cb;
            }
            return coins[pick(coins.size())];
        };
        auto make = [&](const std::vector<COutPoint>& in) {
            CAmount nIn = 0;
            for (const COutPoint& p : in) nIn += value(p);
            const CAmount nOne = (nIn - fee) / 2;
            return SpendWith(in, {CTxOut(nOne, anyScript()), CTxOut(nIn - fee - nOne, anyScript())});
        };
        auto keep = [&](const CMutableTransaction& mtx) {
            const uint256 h = CTransaction(mtx).GetHash();
            for (unsigned int i = 0; i < mtx.vout.size(); i++) {
                if (mtx.vout[i].scriptPubKey != foreign) coins.push_back(COutPoint(h, i)); // no key for it here
            }
        };
        auto mineThePool = [&] {
            std::vector<SharedTransaction> txs;
            for (const TxMempoolInfo& info : mempool.infoAll()) txs.push_back(info.txRef);
            CValidationState state;
            chain->Submit(chain->MakeBlockFrom(txs), state);
        };
        auto restart = [&] {
            UnregisterValidationInterface(wallet.get());
            wallet.reset(new CWallet("wallet.dat"));
            bool fFirstRun = false;
            ASSERT_EQ(wallet->LoadWallet(fFirstRun), WALLETDB_LOAD_OK);
            RegisterValidationInterface(wallet.get());
            for (const TxMempoolInfo& info : mempool.infoAll()) wallet->SyncTransaction(*info.txRef, nullptr, -1);
        };
        const std::vector<std::pair<const char*, std::function<void()>>> ops = {
            {"a payment through the pool",
             [&] {
                 const CMutableTransaction mtx = make({anyCoin()});
                 if (ToPool(mtx)) keep(mtx);
             }},
            {"a payment of two coins through the pool",
             [&] {
                 const CMutableTransaction mtx = make({anyCoin(), anyCoin()});
                 if (ToPool(mtx)) keep(mtx);
             }},
            {"a payment recorded, never pooled",
             [&] {
                 const CMutableTransaction mtx = make({anyCoin(), anyCoin()});
                 if (CTransaction(mtx).vin[0].prevout == CTransaction(mtx).vin[1].prevout) return;
                 recorded.push_back(mtx);
                 Commit(mtx);
                 keep(mtx);
             }},
            {"a block spends a recorded payment's coin otherwise",
             [&] {
                 if (recorded.empty()) return;
                 const CMutableTransaction& r = recorded[pick(recorded.size())];
                 const COutPoint p = r.vin[pick(r.vin.size())].prevout;
                 const CMutableTransaction mtx = SpendWith({p}, {CTxOut(value(p) - fee, anyScript())});
                 CValidationState state;
                 if (chain->Submit(chain->MakeBlock({mtx}), state)) keep(mtx);
             }},
            {"a block of the pool", [&] { mineThePool(); }},
            {"an empty block", [&] { chain->MineEmpty(1); }},
            {"a reorganisation",
             [&] {
                 const int d = 1 + (int)pick(4);
                 if (chainActive.Height() - d < 1) return;
                 MineBranch(chainActive[chainActive.Height() - d], d + 1);
             }},
            {"a block is taken back (invalidateblock)",
             [&] {
                 const int d = (int)pick(3);
                 if (chainActive.Height() - d < 2) return;
                 CBlockIndex* pindex = chainActive[chainActive.Height() - d];
                 invalidated.push_back(pindex);
                 Invalidate(pindex);
             }},
            {"a block taken back is reconsidered",
             [&] {
                 if (invalidated.empty()) return;
                 const size_t i = pick(invalidated.size());
                 CBlockIndex* pindex = invalidated[i];
                 invalidated.erase(invalidated.begin() + i);
                 Reconsider(pindex);
             }},
            {"a stranger's key is imported",
             [&] {
                 const Stranger& st = strangers[pick(strangers.size())];
                 const bool fRescan = pick(2) == 0;
                 {
                     LOCK(wallet->cs_wallet);
                     if (wallet->HaveKey(st.key.GetPubKey().GetID())) return;
                     ASSERT_TRUE(wallet->AddKeyPubKey(st.key, st.key.GetPubKey()));
                 }
                 if (fRescan) wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
             }},
            {"a stranger's redeem script is imported",
             [&] {
                 const Stranger& st = strangers[pick(strangers.size())];
                 const bool fRescan = pick(2) == 0;
                 {
                     LOCK(wallet->cs_wallet);
                     if (wallet->HaveCScript(CScriptID(st.redeem))) return;
                     ASSERT_TRUE(wallet->AddCScript(st.redeem));
                 }
                 if (fRescan) wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
             }},
            {"a stranger's script is watched",
             [&] {
                 const Stranger& st = strangers[pick(strangers.size())];
                 const CScript& script = pick(2) == 0 ? st.to : st.p2sh;
                 const bool fRescan = pick(2) == 0;
                 {
                     LOCK(wallet->cs_wallet);
                     if (wallet->HaveWatchOnly(script) || (::IsMine(*wallet, script) & ISMINE_SPENDABLE)) return;
                     ASSERT_TRUE(wallet->AddWatchOnly(script, 1));
                 }
                 if (fRescan) wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
             }},
            {"the clock moves", [&] { SetMockTime(GetTime() + (int64_t)pick(7200) - 3600); }},
            {"a restart", [&] { restart(); }},
        };
        // Every stranger starts with coins, mined.
        const COutPoint p = chain->CoinbaseOutpoint(1);
        std::vector<CTxOut> outs;
        for (const Stranger& st : strangers) {
            outs.push_back(CTxOut(value(p) / 10, st.to));
            outs.push_back(CTxOut(value(p) / 10, st.p2sh));
        }
        const CMutableTransaction fund = chain->Spend({p}, outs);
        chain->Mine({fund});
        keep(fund);
        for (int n = 0; n < nSteps; n++) {
            const auto& op = ops[pick(ops.size())];
            const std::string step = std::to_string(n) + " " + op.first;
            SCOPED_TRACE(step);
            op.second();
            if (HasFatalFailure()) return;
            ExpectAsFresh(step);
            ExpectCoinsAsWalk(step);
            if (HasFailure()) return; // the first difference is the one to read
        }
        SetMockTime(0);
    }
}

TEST_F(WalletBalance, GroupingsOfLinkedDestinations)
{
    const CKeyID A = NewKey(true, true), B = NewKey(true, true), C = NewKey(true);
    const CKeyID D = NewKey(true, true), E = NewKey(true, true);
    const CKeyID stranger = NewKey(false);
    const CKeyID multiKey = NewKey(true);
    CPubKey multiPub;
    ASSERT_TRUE(keys.GetPubKey(multiKey, multiPub));
    const CScript multisig = GetScriptForMultisig(1, {multiPub});

    const CAmount v = 10 * DORNIELS_PER_COIN;
    CMutableTransaction fund = chain->Spend({chain->CoinbaseOutpoint(1)},
                                            {CTxOut(v, To(A)), CTxOut(v, To(B)), CTxOut(v, To(D)), CTxOut(v, multisig)});
    chain->Mine({fund});
    const uint256 f = CTransaction(fund).GetHash();
    CMutableTransaction spendA = SpendWith({COutPoint(f, 0)}, {CTxOut(v / 2, To(stranger)), CTxOut(v / 4, To(C))});
    CMutableTransaction spendB = SpendWith({COutPoint(f, 1)}, {CTxOut(v / 2, To(stranger)), CTxOut(v / 4, To(C))});
    CMutableTransaction spendD = SpendWith({COutPoint(f, 2)}, {CTxOut(v / 2, To(E))});
    chain->Mine({spendA, spendB, spendD});

    LOCK2(cs_main, wallet->cs_wallet);
    const std::set<std::set<CTxDestination>> groups = wallet->GetAddressGroupings();
    const std::set<CTxDestination> abc = {A, B, C};
    EXPECT_EQ(groups.count(abc), 1u);
    EXPECT_EQ(groups.count({CTxDestination(D)}), 1u);
    EXPECT_EQ(groups.count({CTxDestination(E)}), 1u);
    // The groups partition the destinations; no multisig destination.
    std::set<CTxDestination> all;
    size_t n = 0;
    for (const auto& g : groups) {
        all.insert(g.begin(), g.end());
        n += g.size();
    }
    EXPECT_EQ(all.size(), n);
    EXPECT_EQ(all.count(CTxDestination(multiKey)), 0u);
    EXPECT_EQ(all.count(CTxDestination(stranger)), 0u);

    const std::map<CTxDestination, CAmount> balances = wallet->GetAddressBalances();
    EXPECT_EQ(balances.at(CTxDestination(A)), 0); // spent, still listed
    EXPECT_EQ(balances.at(CTxDestination(C)), v / 2);
    EXPECT_EQ(balances.at(CTxDestination(E)), v / 2);
    EXPECT_EQ(balances.count(CTxDestination(multiKey)), 0u);
}

} // namespace
