// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Account amounts and balances on a regression-test chain, against sums
// worked out here from the payment made, and the account's receiving key.

#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

namespace {

class WalletAccountAmounts : public WalletChainTest
{
protected:
    void SetUp() override
    {
        WalletChainTest::SetUp();
        FollowChain();
        ASSERT_TRUE(wallet->TopUpKeyPool(5));
    }
    CKeyID NewWalletKey()
    {
        CKey k;
        k.MakeNewKey(true);
        LOCK(wallet->cs_wallet);
        wallet->AddKey(k);
        return k.GetPubKey().GetID();
    }
    // The mature coinbase value, all of it the default account's.
    CAmount MatureCoinbases()
    {
        CAmount n = 0;
        for (int h = 1; h <= chainActive.Height(); h++) {
            if (chainActive.Height() - h + 1 >= COINBASE_MATURITY_DEPTH) {
                n += chain->Block(chainActive[h]->GetBlockHash()).vtx[0]->vout[0].nValue;
            }
        }
        return n;
    }
};

TEST_F(WalletAccountAmounts, AmountsAndBalancesPerAccount)
{
    const CKeyID rent = NewWalletKey(), change = NewWalletKey();
    wallet->SetAddressBook(rent, "rent", "receive");
    const CAmount v1 = chain->OutputFor(chain->CoinbaseOutpoint(1)).nValue;
    const CAmount nFee = 100000, nRent = 2 * DORNIELS_PER_COIN;
    CMutableTransaction pay = chain->Spend({chain->CoinbaseOutpoint(1)},
                                           {CTxOut(nRent, GetScriptForDestination(rent)),
                                            CTxOut(v1 - nRent - nFee, GetScriptForDestination(change))});
    chain->Mine({pay});
    const uint256 hash = CTransaction(pay).GetHash();

    LOCK2(cs_main, wallet->cs_wallet);
    const CWalletTx& wtx = wallet->mapWallet.at(hash);
    CAmount nReceived, nSent, nPaidFee;
    // The labelled output is received by its account; the payment, sent
    // from the default account, shows it as sent with the fee; the change
    // counts for neither.
    wtx.GetAccountAmounts("rent", nReceived, nSent, nPaidFee, ISMINE_SPENDABLE);
    EXPECT_EQ(nReceived, nRent);
    EXPECT_EQ(nSent, 0);
    EXPECT_EQ(nPaidFee, 0);
    wtx.GetAccountAmounts("", nReceived, nSent, nPaidFee, ISMINE_SPENDABLE);
    EXPECT_EQ(nReceived, 0);
    EXPECT_EQ(nSent, nRent);
    EXPECT_EQ(nPaidFee, nFee);

    EXPECT_EQ(wallet->GetAccountBalance("rent", 1, ISMINE_SPENDABLE), nRent);
    EXPECT_EQ(wallet->GetAccountBalance("rent", 2, ISMINE_SPENDABLE), 0); // one confirmation only
    EXPECT_EQ(wallet->GetAccountBalance("", 1, ISMINE_SPENDABLE), MatureCoinbases() - nRent - nFee);
    // The accounts together hold what the wallet holds.
    EXPECT_EQ(wallet->GetAccountBalance("rent", 1, ISMINE_SPENDABLE) + wallet->GetAccountBalance("", 1, ISMINE_SPENDABLE),
              wallet->GetBalance());

    // A move between accounts shifts both balances and nothing else.
    ASSERT_TRUE(wallet->AccountMove("", "rent", DORNIELS_PER_COIN));
    EXPECT_EQ(wallet->GetAccountBalance("rent", 1, ISMINE_SPENDABLE), nRent + DORNIELS_PER_COIN);
    EXPECT_EQ(wallet->GetAccountBalance("", 1, ISMINE_SPENDABLE), MatureCoinbases() - nRent - nFee - DORNIELS_PER_COIN);
    EXPECT_EQ(wallet->GetAccountBalance("nobody", 0, ISMINE_SPENDABLE), 0);
}

TEST_F(WalletAccountAmounts, ReceivingKeyStaysUntilPaid)
{
    CPubKey k1, k2, k3;
    {
        LOCK(wallet->cs_wallet);
        ASSERT_TRUE(wallet->GetAccountPubkey(k1, "savings"));
        ASSERT_TRUE(wallet->GetAccountPubkey(k2, "savings"));
        EXPECT_EQ(k1, k2); // not paid yet: the same key
        EXPECT_EQ(wallet->mapAddressBook.at(k1.GetID()).name, "savings");
        ASSERT_TRUE(wallet->GetAccountPubkey(k3, "savings", true));
        EXPECT_NE(k3, k1); // forced
    }
    CMutableTransaction pay = chain->Spend(
        {chain->CoinbaseOutpoint(1)}, {CTxOut(DORNIELS_PER_COIN, GetScriptForDestination(k3.GetID()))});
    chain->Mine({pay});
    LOCK2(cs_main, wallet->cs_wallet);
    CPubKey k4;
    ASSERT_TRUE(wallet->GetAccountPubkey(k4, "savings"));
    EXPECT_NE(k4, k3); // paid to: a fresh one
    EXPECT_NE(k4, k1);
}

} // namespace
