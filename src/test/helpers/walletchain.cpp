// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <test/helpers/walletchain.h>

#include <node/txmempool.h>
#include <node/validation.h>
#include <node/validationinterface.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

// Sets up a wallet next to a mined chain and builds spends of its coinbases. SetUp shares the
// chain's key with the wallet before mining, and FollowChain then makes the wallet notice the
// blocks. Transactions from Pay can be extended with Child and recorded with Commit.
void WalletChainTest::SetUp()
{
    WalletTest::SetUp();
    chain.reset(new ChainBuilder());
    {
        LOCK(wallet->cs_wallet);
        wallet->AddKey(chain->Key());
    }
    chain->MineEmpty(12);
}

void WalletChainTest::FollowChain()
{
    RegisterValidationInterface(wallet.get());
    m_fFollowing = true;
    wallet->ScanForWalletTransactions(chainActive.Genesis(), true);
}

void WalletChainTest::TearDown()
{
    // The hub has to drop the wallet before WalletTest::TearDown destroys it.
    if (m_fFollowing) UnregisterValidationInterface(wallet.get());
    m_fFollowing = false;
    mempool.clear();
    chain.reset();
    WalletTest::TearDown();
}

CMutableTransaction WalletChainTest::Pay(int nHeight, CAmount nFee)
{
    const COutPoint prev = chain->CoinbaseOutpoint(nHeight);
    // The fee is what the outputs leave unclaimed: a coinbase of 5000000 with the default nFee
    // pays 4900000 back.
    return chain->Spend({prev}, {CTxOut(chain->OutputFor(prev).nValue - nFee, chain->Script())});
}

CMutableTransaction WalletChainTest::Child(const CMutableTransaction& parent)
{
    const CTransaction p(parent);
    return chain->Spend({COutPoint(p.GetHash(), 0)}, {CTxOut(p.vout[0].nValue - 100000, chain->Script())});
}

void WalletChainTest::Commit(const CMutableTransaction& mtx)
{
    LOCK2(cs_main, wallet->cs_wallet);
    CWalletTx wtx(wallet.get(), MakeSharedTransaction(mtx));
    wtx.fSentByMe = true;
    ASSERT_TRUE(wallet->AddToWallet(wtx));
}

CTxDestination WalletChainTest::ForeignDest()
{
    CKey key;
    key.MakeNewKey(true);
    return key.GetPubKey().GetID();
}
