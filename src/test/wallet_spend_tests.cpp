// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Payments on a regression-test chain: every failure message from a table
// of recipients and settings; fees, shares and dust checked against sums
// computed here from the finished transaction's own bytes; change, lock
// times and sequences; funding a given transaction; and every signed
// transaction accepted by the node's pool.

#include <consensus/validationstate.h>
#include <node/policy/policy.h>
#include <node/txmempool.h>
#include <node/validation.h>
#include <script/sign.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <util/args.h>
#include <wallet/coincontrol.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

namespace {

class WalletSpend : public WalletChainTest
{
protected:
    CScript dest; // a foreign pay-to-key-hash script
    void SetUp() override
    {
        WalletChainTest::SetUp();
        FollowChain();
        ASSERT_TRUE(wallet->TopUpKeyPool(20));
        CKey k;
        k.MakeNewKey(true);
        dest = GetScriptForDestination(k.GetPubKey().GetID());
        wallet->fBroadcastEnabled = true;
    }
    void TearDown() override
    {
        fWalletRbf = DEFAULT_WALLET_RBF;
        payTxFee = CFeeRate(0);
        WalletChainTest::TearDown();
    }
    CAmount Coin1() const { return chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue; }

    struct Made {
        bool ok;
        CWalletTx wtx;
        CAmount nFee;
        int nChangePos;
        std::string error;
    };
    Made Create(const std::vector<CRecipient>& send, int nChangePos = -1, const CCoinControl* cc = nullptr,
                bool fSign = true)
    {
        Made m;
        CReserveKey key(wallet.get());
        m.nChangePos = nChangePos;
        m.nFee = 0;
        m.ok = wallet->CreateTransaction(send, m.wtx, key, m.nFee, m.nChangePos, m.error, cc, fSign);
        return m;
    }
    // The value of the wallet outputs tx spends.
    CAmount InputSum(const CTransaction& tx)
    {
        LOCK(wallet->cs_wallet);
        CAmount n = 0;
        for (const CTxIn& in : tx.vin) n += wallet->mapWallet.at(in.prevout.hash).tx->vout[in.prevout.n].nValue;
        return n;
    }
    // Whether the node's pool takes the transaction. The wallet does not
    // hear of it and the pool is emptied again, so that the next one may
    // spend the same coins.
    bool PoolAccepts(const Made& m)
    {
        UnregisterValidationInterface(wallet.get());
        bool ok;
        {
            LOCK(cs_main);
            CValidationState state;
            ok = AcceptToMemoryPool(mempool, state, m.wtx.tx, false, nullptr, nullptr, false, maxTxFee);
            mempool.clear();
        }
        RegisterValidationInterface(wallet.get());
        return ok;
    }
    static CAmount OutputSum(const CTransaction& tx)
    {
        CAmount n = 0;
        for (const CTxOut& out : tx.vout) n += out.nValue;
        return n;
    }
};

TEST_F(WalletSpend, FeeFunctionsFromTheSettings)
{
    // rate × size / 1000, computed here.
    EXPECT_EQ(CWallet::GetRequiredFee(1000), 100000);
    EXPECT_EQ(CWallet::GetRequiredFee(250), 25000);
    // No estimate and no -paytxfee: the fallback rate.
    EXPECT_EQ(CWallet::GetMinimumFee(250, 6, mempool), 2000000 * 250 / 1000);
    // The cap wins over everything, even over the required fee.
    EXPECT_EQ(CWallet::GetMinimumFee(100000, 6, mempool), maxTxFee);
    CWallet::minTxFee = CFeeRate(maxTxFee * 2);
    EXPECT_EQ(CWallet::GetMinimumFee(1000, 6, mempool), maxTxFee);
    CWallet::minTxFee = CFeeRate(DEFAULT_TRANSACTION_MINFEE);
    // A preset fee below the required one is raised to it.
    EXPECT_EQ(CWallet::GetMinimumFee(1000, 6, mempool, 1), 100000);
    payTxFee = CFeeRate(300000);
    EXPECT_EQ(CWallet::GetMinimumFee(1000, 6, mempool), 300000);
    // The dust threshold of a pay-to-key-hash output: (34 + 148) × 3 × rate / 1000.
    EXPECT_EQ(CTxOut(0, dest).GetDustThreshold(dustRelayFee), (34 + 148) * 3 * 100000 / 1000);
}

TEST_F(WalletSpend, PaymentIsSignedAcceptedAndPaysTheFallbackFee)
{
    const Made m = Create({{dest, DORNIELS_PER_COIN, false}});
    ASSERT_TRUE(m.ok) << m.error;
    const CTransaction& tx = *m.wtx.tx;
    // The fee, from the transaction itself: what goes in less what goes out,
    // at the fallback rate for its size.
    const unsigned int nSize = GetVirtualTransactionSize(tx);
    EXPECT_EQ(InputSum(tx) - OutputSum(tx), m.nFee);
    // Sized with placeholder signatures of the largest size: never below the
    // fee for the real size, and exactly the fee for the placeholder size.
    // A real signature is one byte shorter about half the time and two or
    // more bytes shorter about once in 256.
    EXPECT_GE(m.nFee, CFeeRate(DEFAULT_FALLBACK_FEE).GetFee(nSize));
    {
        LOCK(wallet->cs_wallet);
        CMutableTransaction placeholder(tx);
        std::vector<std::pair<CWalletTx*, unsigned int> > coins;
        for (const CTxIn& in : tx.vin) coins.emplace_back(&wallet->mapWallet.at(in.prevout.hash), in.prevout.n);
        ASSERT_TRUE(wallet->DummySignTx(placeholder, coins));
        EXPECT_EQ(m.nFee, CFeeRate(DEFAULT_FALLBACK_FEE).GetFee(GetVirtualTransactionSize(CTransaction(placeholder))));
    }
    ASSERT_NE(m.nChangePos, -1);
    EXPECT_EQ(tx.vout.size(), 2u);
    EXPECT_EQ(tx.vout[1 - m.nChangePos].scriptPubKey, dest);
    for (const CTxIn& in : tx.vin) EXPECT_EQ(in.nSequence, 0xFFFFFFFEu);
    EXPECT_LE(tx.nLockTime, (unsigned int)chainActive.Height());

    CWalletTx wtx = m.wtx;
    CReserveKey key(wallet.get());
    CValidationState state;
    const unsigned int nPool = wallet->GetKeyPoolSize();
    ASSERT_TRUE(wallet->CommitTransaction(wtx, key, nullptr, state));
    EXPECT_TRUE(state.IsValid()) << state.GetRejectReason();
    EXPECT_TRUE(mempool.exists(tx.GetHash()));
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
    {
        LOCK2(cs_main, wallet->cs_wallet);
        ASSERT_EQ(wallet->mapWallet.count(tx.GetHash()), 1u);
        EXPECT_TRUE(wallet->mapWallet.at(tx.GetHash()).fSentByMe);
    }
    // The change may be spent again at once (it is the wallet's own).
    const Made again = Create({{dest, DORNIELS_PER_COIN / 2, false}});
    ASSERT_TRUE(again.ok) << again.error;
    CWalletTx wtx2 = again.wtx;
    CReserveKey key2(wallet.get());
    CValidationState state2;
    wallet->CommitTransaction(wtx2, key2, nullptr, state2);
    EXPECT_TRUE(state2.IsValid()) << state2.GetRejectReason();
    EXPECT_TRUE(mempool.exists(wtx2.GetHash()));
}

TEST_F(WalletSpend, FeeFromAmountSharesAndDust)
{
    // One recipient bearing the fee: it gets the amount less the fee.
    const Made one = Create({{dest, DORNIELS_PER_COIN, true}});
    ASSERT_TRUE(one.ok) << one.error;
    const CTransaction& tx1 = *one.wtx.tx;
    EXPECT_EQ(tx1.vout[1 - one.nChangePos].nValue, DORNIELS_PER_COIN - one.nFee);
    EXPECT_EQ(InputSum(tx1) - OutputSum(tx1), one.nFee);
    EXPECT_TRUE(PoolAccepts(one));

    // Three bearers: the fee split evenly, the first also taking the remainder.
    CKey k2, k3;
    k2.MakeNewKey(true);
    k3.MakeNewKey(true);
    const CScript d2 = GetScriptForDestination(k2.GetPubKey().GetID());
    const CScript d3 = GetScriptForDestination(k3.GetPubKey().GetID());
    CCoinControl cc;
    cc.fFixedFeeRate = true;
    cc.feeRateFixed = CFeeRate(123457);
    const Made three = Create({{dest, DORNIELS_PER_COIN, true}, {d2, DORNIELS_PER_COIN, true}, {d3, DORNIELS_PER_COIN, true}},
                              3, &cc);
    ASSERT_TRUE(three.ok) << three.error;
    const CTransaction& tx3 = *three.wtx.tx;
    EXPECT_EQ(three.nChangePos, 3); // equal to the number of recipients: appended
    const CAmount F = InputSum(tx3) - OutputSum(tx3);
    EXPECT_EQ(F, three.nFee);
    const unsigned int nSize3 = GetVirtualTransactionSize(tx3);
    // The fee is reckoned on signatures of the largest size (72 bytes of DER
    // and the hash type); a real one is a byte shorter half the time and
    // shorter still now and then, when a number of it has a leading zero.
    unsigned int nShortfall = 0;
    for (const CTxIn& in : tx3.vin) {
        CScript::const_iterator pc = in.scriptSig.begin();
        opcodetype op;
        std::vector<unsigned char> sig;
        ASSERT_TRUE(in.scriptSig.GetOp(pc, op, sig));
        ASSERT_LE(sig.size(), 73u);
        nShortfall += 73 - sig.size();
    }
    EXPECT_GE(F, cc.feeRateFixed.GetFee(nSize3));
    EXPECT_LE(F, cc.feeRateFixed.GetFee(nSize3 + nShortfall));
    EXPECT_EQ(tx3.vout[0].nValue, DORNIELS_PER_COIN - F / 3 - F % 3);
    EXPECT_EQ(tx3.vout[1].nValue, DORNIELS_PER_COIN - F / 3);
    EXPECT_EQ(tx3.vout[2].nValue, DORNIELS_PER_COIN - F / 3);
    EXPECT_TRUE(PoolAccepts(three));

    // Change below the dust threshold goes to the fee and its key back to the pool.
    const CAmount nNoChangeFee = one.nFee; // a one-input, two-output transaction's fee is enough
    const CAmount nAmount = Coin1() - nNoChangeFee - 50000;
    const unsigned int nPool = wallet->GetKeyPoolSize();
    CCoinControl only1;
    only1.Choose(chain->CoinbaseOutpoint(1));
    const Made dust = Create({{dest, nAmount, false}}, -1, &only1);
    ASSERT_TRUE(dust.ok) << dust.error;
    EXPECT_EQ(dust.nChangePos, -1);
    EXPECT_EQ(dust.wtx.tx->vout.size(), 1u);
    EXPECT_EQ(dust.nFee, Coin1() - nAmount);
    EXPECT_EQ(wallet->GetKeyPoolSize(), nPool);
    EXPECT_TRUE(PoolAccepts(dust));
}

TEST_F(WalletSpend, EveryFailureMessage)
{
    // The fee of a one-input, two-output payment, to aim just below dust.
    const Made ref = Create({{dest, DORNIELS_PER_COIN, true}});
    ASSERT_TRUE(ref.ok);
    const CAmount F = ref.nFee;

    // A watch-only output the wallet can size but not sign.
    CKey kw;
    kw.MakeNewKey(true);
    const CScript p2pk = GetScriptForRawPubKey(kw.GetPubKey());
    CMutableTransaction toWatch = chain->Spend({chain->CoinbaseOutpoint(2)}, {CTxOut(5 * DORNIELS_PER_COIN, p2pk)});
    chain->MineEmpty(1);
    chain->Mine({toWatch});
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->AddWatchOnly(p2pk, 0));
    }
    CCoinControl watch;
    watch.fAllowWatchOnlyInputs = true;
    watch.Choose(COutPoint(CTransaction(toWatch).GetHash(), 0));

    CCoinControl zeroRate;
    zeroRate.fFixedFeeRate = true;

    struct Case {
        std::vector<CRecipient> send;
        int nChangePos;
        const CCoinControl* cc;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{dest, -1, false}}, -1, nullptr, "Transaction amounts must not be negative"},
        {{{dest, DORNIELS_PER_COIN, false}, {dest, -5, false}}, -1, nullptr, "Transaction amounts must not be negative"},
        {{}, -1, nullptr, "Transaction must have at least one recipient"},
        {{{dest, MAX_MONEY, false}, {dest, MAX_MONEY, false}}, -1, nullptr, "Transaction amounts out of range"},
        {{{dest, MAX_MONEY + 1, false}}, -1, nullptr, "Transaction amounts out of range"},
        {{{dest, 54599, false}}, -1, nullptr, "Transaction amount too small"},
        {{{dest, 1000, true}}, -1, nullptr, "Transaction amount too small"},
        {{{dest, 100000, true}}, -1, nullptr, "The transaction amount is too small to pay the fee"},
        {{{dest, F + 54599, true}}, -1, nullptr,
         "The transaction amount is too small to send after the fee has been deducted"},
        {{{dest, MAX_MONEY, false}}, -1, nullptr, "Insufficient funds"},
        {{{dest, DORNIELS_PER_COIN, false}}, 2, nullptr, "Change index out of range"},
        {{{dest, DORNIELS_PER_COIN, false}}, -1, &zeroRate, "Transaction too large for fee policy"},
        {{{dest, DORNIELS_PER_COIN, false}}, -1, &watch, "Signing transaction failed"},
    };
    for (const Case& c : cases) {
        const size_t nBefore = wallet->mapWallet.size();
        const Made m = Create(c.send, c.nChangePos, c.cc);
        EXPECT_FALSE(m.ok) << c.error;
        EXPECT_EQ(m.error, c.error);
        EXPECT_EQ(wallet->mapWallet.size(), nBefore); // nothing stored
    }

    // An empty key pool on a wallet that cannot make keys.
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->EncryptWallet("pass"));
    }
    {
        LOCK(wallet->cs_wallet);
        while (wallet->GetKeyPoolSize() > 0) {
            int64_t nIndex;
            CKeyPool kp;
            wallet->ReserveKeyFromKeyPool(nIndex, kp);
            wallet->KeepKey(nIndex);
        }
    }
    const Made noKey = Create({{dest, DORNIELS_PER_COIN, false}}, -1, nullptr, false);
    EXPECT_FALSE(noKey.ok);
    EXPECT_EQ(noKey.error, "Keypool ran out, please call keypoolrefill first");
}

TEST_F(WalletSpend, TooManyInputsMakeATransactionTooLarge)
{
    // 750 small coins, all chosen: about 111,000 bytes once signed.
    const COutPoint prev = chain->CoinbaseOutpoint(1);
    const CAmount v = (chain->OutputFor(prev).nValue - 1000000) / 750;
    CMutableTransaction fan = chain->Spend({prev}, std::vector<CTxOut>(750, CTxOut(v, chain->Script())));
    chain->Mine({fan});
    CCoinControl cc;
    for (uint32_t i = 0; i < 750; i++) cc.Choose(COutPoint(CTransaction(fan).GetHash(), i));
    // A fixed rate above the relay minimum, which the capped fee is not.
    cc.fFixedFeeRate = true;
    cc.feeRateFixed = CFeeRate(2 * ::minRelayTxFee.GetFee(1000));
    const Made m = Create({{dest, 600 * v, false}}, -1, &cc);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, "Transaction too large");
}

TEST_F(WalletSpend, LongPoolChainIsRefusedWithTheOption)
{
    // A pool transaction with three wallet outputs, one of them spent again.
    const COutPoint prev = chain->CoinbaseOutpoint(1);
    const CAmount v = (chain->OutputFor(prev).nValue - 1000000) / 3;
    CMutableTransaction root = chain->Spend({prev}, {CTxOut(v, chain->Script()), CTxOut(v, chain->Script()),
                                                     CTxOut(v, chain->Script())});
    CMutableTransaction child = chain->Spend({COutPoint(CTransaction(root).GetHash(), 0)},
                                             {CTxOut(v - 1000000, chain->Script())});
    for (const CMutableTransaction& mtx : {root, child}) {
        LOCK(cs_main);
        CValidationState state;
        ASSERT_TRUE(AcceptToMemoryPool(mempool, state, MakeSharedTransaction(mtx), false, nullptr));
    }
    SetArg("-limitdescendantcount", "2");
    SetArg("-walletrejectlongchains", "1");
    CCoinControl cc;
    cc.Choose(COutPoint(CTransaction(root).GetHash(), 1));
    const Made m = Create({{dest, v / 2, false}}, -1, &cc);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, "Transaction has too long of a mempool chain");
    SetArg("-walletrejectlongchains", "0");
    EXPECT_TRUE(Create({{dest, v / 2, false}}, -1, &cc).ok);
}

TEST_F(WalletSpend, LockTimeAndSequences)
{
    int nBelow = 0;
    for (int i = 0; i < 100; i++) {
        const Made m = Create({{dest, DORNIELS_PER_COIN, false}}, -1, nullptr, false);
        ASSERT_TRUE(m.ok) << m.error;
        const unsigned int h = chainActive.Height();
        EXPECT_LE(m.wtx.tx->nLockTime, h);
        EXPECT_GE(m.wtx.tx->nLockTime + 99, h);
        if (m.wtx.tx->nLockTime < h) nBelow++;
    }
    // About one in ten; none at all in 100 tries is beyond chance.
    EXPECT_GT(nBelow, 0);
    EXPECT_LT(nBelow, 40);

    fWalletRbf = true;
    const Made rbf = Create({{dest, DORNIELS_PER_COIN, false}});
    ASSERT_TRUE(rbf.ok);
    for (const CTxIn& in : rbf.wtx.tx->vin) EXPECT_EQ(in.nSequence, 0xFFFFFFFDu);
    EXPECT_TRUE(PoolAccepts(rbf));
}

TEST_F(WalletSpend, FundTransactionKeepsTheGivenInputsAndAddsChange)
{
    CMutableTransaction mtx;
    mtx.vout.push_back(CTxOut(3 * DORNIELS_PER_COIN, dest));
    // A given input the wallet owns.
    mtx.vin.push_back(CTxIn(chain->CoinbaseOutpoint(1)));
    CAmount nFee = 0;
    int nChangePos = -1;
    std::string strError;
    ASSERT_TRUE(wallet->FundTransaction(mtx, nFee, false, CFeeRate(0), nChangePos, strError, false, true, {0}))
        << strError;
    ASSERT_GE(mtx.vin.size(), 1u);
    EXPECT_EQ(mtx.vin[0].prevout, chain->CoinbaseOutpoint(1));
    ASSERT_NE(nChangePos, -1);
    EXPECT_EQ(mtx.vout.size(), 2u);
    EXPECT_EQ(mtx.vout[1 - nChangePos].nValue, 3 * DORNIELS_PER_COIN - nFee); // the fee from output 0
    LOCK(wallet->cs_wallet);
    for (size_t i = 1; i < mtx.vin.size(); i++) {
        EXPECT_TRUE(wallet->IsLockedCoin(mtx.vin[i].prevout.hash, mtx.vin[i].prevout.n));
    }
}

} // namespace
