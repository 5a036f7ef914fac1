// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Coin selection: the policy's cases as one table over candidates of given
// values and depths; the chain-limit fallbacks over real pool chains of a
// regression-test chain; listing rules (zero values, fee-bump pairs,
// locked coins, chosen outpoints).

#include <consensus/validationstate.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <util/moneystr.h>
#include <util/random.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <list>

namespace {

const CAmount COIN_ = DORNIELS_PER_COIN;

struct Coin {
    CAmount value;
    int depth;
    bool own; // the transaction spends a wallet output (change)
};

class CoinSelectionTable : public testing::Test
{
protected:
    CWallet wallet; // without a file
    CScript mine;
    uint256 fundHash;
    std::list<CWalletTx> txs;
    uint32_t nUnique = 0;

    void SetUp() override
    {
        CKey key;
        key.MakeNewKey(true);
        LOCK(wallet.cs_wallet);
        ASSERT_TRUE(wallet.AddKey(key));
        mine = GetScriptForDestination(key.GetPubKey().GetID());
        CMutableTransaction fund;
        fund.vin.push_back(CTxIn(COutPoint(GetRandHash(), 0)));
        fund.vout.push_back(CTxOut(1000 * COIN_, mine));
        CWalletTx wtx(&wallet, MakeSharedTransaction(fund));
        fundHash = wtx.GetHash();
        wallet.mapWallet.emplace(fundHash, wtx);
        wallet.mapWallet.at(fundHash).AttachWallet(&wallet);
    }
    std::vector<COutput> Make(const std::vector<Coin>& coins)
    {
        std::vector<COutput> out;
        for (const Coin& c : coins) {
            CMutableTransaction m;
            m.vin.push_back(CTxIn(c.own ? COutPoint(fundHash, 0) : COutPoint(GetRandHash(), 0)));
            m.vout.push_back(CTxOut(c.value, mine));
            m.nLockTime = ++nUnique;
            txs.emplace_back(&wallet, MakeSharedTransaction(m));
            out.push_back(COutput(&txs.back(), 0, c.depth, true, true));
        }
        return out;
    }
    static std::multiset<CAmount> Values(const CoinSet& set)
    {
        std::multiset<CAmount> v;
        for (const CInputCoin& c : set) v.insert(c.first->tx->vout[c.second].nValue);
        return v;
    }
};

TEST_F(CoinSelectionTable, PolicyCases)
{
    struct Case {
        const char* name;
        std::vector<Coin> coins;
        CAmount target;
        bool fZeroConfChange;
        bool ok;
        std::multiset<CAmount> chosen;
    };
    const CAmount c = COIN_ / 100; // 0.01 VT
    const std::vector<Case> cases = {
        {"exact coin alone", {{COIN_, 6, false}, {2 * COIN_, 6, false}, {50 * c, 6, false}}, COIN_, true, true,
         {COIN_}},
        {"smaller coins sum to the target", {{50 * c, 6, false}, {30 * c, 6, false}, {20 * c, 6, false}}, COIN_, true,
         true, {50 * c, 30 * c, 20 * c}},
        {"smaller sum short: the larger coin", {{40 * c, 6, false}, {40 * c, 6, false}, {5 * COIN_, 6, false}}, COIN_,
         true, true, {5 * COIN_}},
        {"second search for target + change", {{60 * c, 6, false}, {60 * c, 6, false}, {COIN_ + c / 2, 6, false}},
         COIN_, true, true, {60 * c, 60 * c}},
        {"not enough", {{40 * c, 6, false}, {40 * c, 6, false}}, COIN_, true, false, {}},
        {"foreign unconfirmed never", {{5 * COIN_, 0, false}}, COIN_, true, false, {}},
        {"foreign with one confirmation on the second try", {{5 * COIN_, 1, false}}, COIN_, true, true, {5 * COIN_}},
        {"own unconfirmed change with -spendzeroconfchange", {{5 * COIN_, 0, true}}, COIN_, true, true, {5 * COIN_}},
        {"own unconfirmed change without it", {{5 * COIN_, 0, true}}, COIN_, false, false, {}},
        {"confirmed coins first", {{5 * COIN_, 0, true}, {3 * COIN_, 6, false}}, COIN_, true, true, {3 * COIN_}},
    };
    LOCK2(cs_main, wallet.cs_wallet);
    for (const Case& tc : cases) {
        bSpendZeroConfChange = tc.fZeroConfChange;
        // Random choices inside: each case runs a few times.
        for (int rep = 0; rep < 5; rep++) {
            CoinSet set;
            CAmount nValue = 0;
            const bool ok = wallet.SelectCoins(Make(tc.coins), tc.target, set, nValue);
            EXPECT_EQ(ok, tc.ok) << tc.name;
            if (!tc.ok) continue;
            EXPECT_EQ(Values(set), tc.chosen) << tc.name;
            CAmount sum = 0;
            for (CAmount v : Values(set)) sum += v;
            EXPECT_EQ(nValue, sum) << tc.name;
        }
    }
    bSpendZeroConfChange = DEFAULT_SPEND_ZEROCONF_CHANGE;

    // Chosen outputs without extra inputs: exactly those, far above or below.
    const std::vector<COutput> chosen = Make({{5 * COIN_, 6, false}, {10 * c, 6, false}});
    CCoinControl cc;
    cc.Choose(COutPoint(chosen[0].ptxWallet->GetHash(), 0));
    cc.Choose(COutPoint(chosen[1].ptxWallet->GetHash(), 0));
    CoinSet set;
    CAmount nValue = 0;
    EXPECT_TRUE(wallet.SelectCoins(chosen, c, set, nValue, &cc));
    EXPECT_EQ(nValue, 5 * COIN_ + 10 * c);
    set.clear();
    nValue = 0;
    EXPECT_FALSE(wallet.SelectCoins(chosen, 10 * COIN_, set, nValue, &cc));
    // With extra inputs allowed, a chosen outpoint that is not the wallet's
    // fails the selection however much else there is.
    cc.fAllowExtraInputs = true;
    cc.Choose(COutPoint(GetRandHash(), 0));
    set.clear();
    nValue = 0;
    EXPECT_FALSE(wallet.SelectCoins(Make({{100 * COIN_, 6, false}}), c, set, nValue, &cc));
}

TEST_F(CoinSelectionTable, SubsetSearchFindsTheExactSumOrTheSmallestAbove)
{
    // Candidates largest first, as the search expects.
    std::vector<std::pair<CAmount, CInputCoin>> v;
    for (CAmount a : {70, 50, 40, 30, 20, 9}) v.push_back(std::make_pair(a, CInputCoin(nullptr, 0)));
    std::vector<char> best;
    CAmount nBest = 0;
    ApproximateBestSubset(v, 219, 100, best, nBest);
    EXPECT_EQ(nBest, 100);
    CAmount sum = 0;
    for (size_t i = 0; i < v.size(); i++) {
        if (best[i]) sum += v[i].first;
    }
    EXPECT_EQ(sum, 100);
    // No subset reaches the target: everything stays selected.
    ApproximateBestSubset(v, 219, 1000, best, nBest);
    EXPECT_EQ(nBest, 219);
    EXPECT_EQ(std::count(best.begin(), best.end(), 1), 6);
}

class CoinSelectionChain : public WalletChainTest
{
protected:
    void SetUp() override
    {
        WalletChainTest::SetUp();
        FollowChain();
    }
    void TearDown() override
    {
        bSpendZeroConfChange = DEFAULT_SPEND_ZEROCONF_CHANGE;
        WalletChainTest::TearDown();
    }
    void ToPool(const CMutableTransaction& mtx)
    {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, nullptr))
            << state.GetRejectReason();
    }
    bool Select(CAmount nTarget)
    {
        std::vector<COutput> coins;
        wallet->AvailableCoins(coins);
        LOCK2(cs_main, wallet->cs_wallet);
        CoinSet set;
        CAmount n = 0;
        return wallet->SelectCoins(coins, nTarget, set, n);
    }
};

TEST_F(CoinSelectionChain, ChainLimitFallbacks)
{
    // Only the end of a growing pool chain of the wallet's own payments is
    // available: the confirmed coinbases are locked.
    {
        LOCK2(cs_main, wallet->cs_wallet); // CoinbaseOutpoint reads the chain
        for (int h = 1; h <= chainActive.Height(); h++) wallet->LockCoin(chain->CoinbaseOutpoint(h));
    }
    struct Case {
        int nLength; // the transactions of the chain in the pool
        const char* limitAncestors;
        bool fZeroConf;
        bool fRejectLong;
        bool ok;
    };
    // Limits 25/25: the tries admit chains below 2, 4, 12, 25, then any.
    const std::vector<Case> cases = {
        {1, "25", false, false, false}, {1, "25", true, false, true}, {1, "25", true, true, true},
        {4, "5", true, true, true},     {5, "5", true, true, false},  {5, "5", true, false, true},
        {11, "25", true, true, true},   {24, "25", true, true, true}, {25, "25", true, true, false},
        {25, "25", true, false, true},
    };
    CMutableTransaction tip = Pay(1);
    ToPool(tip);
    int nLength = 1;
    for (const Case& c : cases) {
        SetArg("-limitancestorcount", "25"); // the pool's own limit while the chain grows
        while (nLength < c.nLength) {
            tip = Child(tip);
            ToPool(tip);
            nLength++;
        }
        SetArg("-limitancestorcount", c.limitAncestors);
        SetArg("-walletrejectlongchains", c.fRejectLong ? "1" : "0");
        bSpendZeroConfChange = c.fZeroConf;
        EXPECT_EQ(Select(DORNIELS_PER_COIN), c.ok)
            << "length " << c.nLength << " limit " << c.limitAncestors << " zeroconf " << c.fZeroConf
            << " reject " << c.fRejectLong;
    }
}

TEST_F(CoinSelectionChain, ListingRules)
{
    // A mined output of value 0 to the wallet.
    const COutPoint prev = chain->CoinbaseOutpoint(1);
    CMutableTransaction zero =
        chain->Spend({prev}, {CTxOut(chain->OutputFor(prev).nValue - 100000, chain->Script()), CTxOut(0, chain->Script())});
    chain->Mine({zero});
    const uint256 zeroHash = CTransaction(zero).GetHash();
    auto listed = [&](const uint256& hash, int n, bool fTrustedOnly, bool fZero) {
        std::vector<COutput> coins;
        wallet->AvailableCoins(coins, fTrustedOnly, nullptr, fZero);
        for (const COutput& o : coins) {
            if (o.ptxWallet->GetHash() == hash && o.nOutIndex == n) return true;
        }
        return false;
    };
    EXPECT_FALSE(listed(zeroHash, 1, true, false));
    EXPECT_TRUE(listed(zeroHash, 1, true, true));
    EXPECT_TRUE(listed(zeroHash, 0, true, false));

    // Locked coins are not listed; nothing of the lock reaches the file.
    const auto before = Records();
    {
        LOCK(wallet->cs_wallet);
        wallet->LockCoin(COutPoint(zeroHash, 0));
        std::vector<COutPoint> locked;
        wallet->ListLockedCoins(locked);
        EXPECT_EQ(locked, std::vector<COutPoint>{COutPoint(zeroHash, 0)});
    }
    EXPECT_FALSE(listed(zeroHash, 0, true, false));
    EXPECT_EQ(Records(), before);
    {
        LOCK(wallet->cs_wallet);
        wallet->UnlockAllCoins();
    }
    EXPECT_TRUE(listed(zeroHash, 0, true, false));

    // A fee bump's pair in the pool: offered only when untrusted coins are asked for.
    CMutableTransaction pay = Pay(2);
    ToPool(pay);
    const uint256 payHash = CTransaction(pay).GetHash();
    EXPECT_TRUE(listed(payHash, 0, true, false));
    {
        LOCK(wallet->cs_wallet);
        wallet->mapWallet.at(payHash).mapValue["replaced_by_txid"] = uint256().GetHex();
    }
    EXPECT_FALSE(listed(payHash, 0, true, false));
    EXPECT_TRUE(listed(payHash, 0, false, false));
    EXPECT_EQ(COutput(&wallet->mapWallet.at(payHash), 0, 0, true, true).ToString(),
              "COutput(" + payHash.ToString() + ", 0, 0) [" +
                  FormatMoney(CTransaction(pay).vout[0].nValue) + "]");
}

} // namespace
