// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Balances and address groupings on a regression-test chain: the six
// totals against sums computed here from the chain's coinbases and the
// payments made, an unconfirmed payment from someone else in and out of
// the pool, watch-only outputs, per-destination balances, and the
// groupings of linked destinations.

#include <consensus/validationstate.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/sign.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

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
