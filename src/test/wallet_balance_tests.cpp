// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Balances and address groupings on a regression-test chain: the six
// totals against sums computed here from the chain's coinbases and the
// payments made, an unconfirmed payment from someone else in and out of
// the pool, watch-only outputs, per-destination balances, and the
// groupings of linked destinations; and the kept totals against the walk
// over every transaction after each step of a table of wallet and chain
// changes.

#include <consensus/validationstate.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/sign.h>
#include <util/time.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <functional>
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
            const CTxOut prev = chain->OutputFor(prevouts[i]);
            EXPECT_TRUE(SignSignature(keys, prev.scriptPubKey, mtx, i, prev.nValue, SIGHASH_ALL));
        }
        return mtx;
    }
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
    LOCK(wallet->cs_wallet);
    EXPECT_GT(wallet->m_balanceCache.StableSize(), 0u);
    EXPECT_GT(nForkBase, 0);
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
