// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Order positions, accounting entries and moves between accounts on a
// wallet file, including a move whose writes are refused.

#include <test/helpers/walletfixture.h>
#include <wallet/wallet.h>
#include <wallet/walletdb.h>

#include <gtest/gtest.h>

namespace {

// Checks account bookkeeping from two sides: what the wallet object holds in memory, and what a
// separate database handle reads back from wallet.dat. The first test follows a successful move
// through both, and the second expects a failed move to leave no trace in either.
class WalletAccounts : public WalletTest
{
};

TEST_F(WalletAccounts, OrderPositionAndMove)
{
    LOCK(wallet->cs_wallet);
    // The counter's old value is handed out and the next one kept: 0 is returned, 1 remains.
    EXPECT_EQ(wallet->IncOrderPosNext(), 0);
    EXPECT_EQ(wallet->nNextOrderPos, 1);
    {
        // A separate handle shows that the increment has already reached the file.
        TestDB db("wallet.dat", "r");
        int64_t n = 0;
        EXPECT_TRUE(db.Read(std::string("orderposnext"), n));
        EXPECT_EQ(n, 1);
    }

    ASSERT_TRUE(wallet->AccountMove("a", "b", 500000000, "x"));
    ASSERT_EQ(wallet->listAccountingEntries.size(), 2u);
    const CAccountingEntry& debit = wallet->listAccountingEntries.front();
    const CAccountingEntry& credit = wallet->listAccountingEntries.back();
    EXPECT_EQ(debit.strAccount, "a");
    EXPECT_EQ(debit.nCreditDebit, -500000000);
    EXPECT_EQ(debit.strOtherAccount, "b");
    EXPECT_EQ(credit.strAccount, "b");
    EXPECT_EQ(credit.nCreditDebit, 500000000);
    EXPECT_EQ(debit.nTime, credit.nTime);
    EXPECT_EQ(debit.nOrderPosition + 1, credit.nOrderPosition);
    EXPECT_EQ(wallet->mapOrderedTxItems.size(), 2u);

    CWalletDB db("wallet.dat");
    EXPECT_EQ(db.GetAccountCreditDebit("a"), -500000000);
    // "*" adds up every account, so the two halves cancel: -500000000 + 500000000 = 0.
    EXPECT_EQ(db.GetAccountCreditDebit("*"), 0);
    std::list<CAccountingEntry> listed;
    wallet->ListAccountCreditDebit("a", listed);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front().strComment, "x");
}

TEST_F(WalletAccounts, RefusedMoveChangesNothing)
{
    LOCK(wallet->cs_wallet);
    const int64_t nPos = wallet->nNextOrderPos;
    {
        ScopedRefusedWrites refuse("wallet.dat");
        EXPECT_FALSE(wallet->AccountMove("a", "b", 1, ""));
    }
    EXPECT_TRUE(wallet->listAccountingEntries.empty());
    EXPECT_TRUE(wallet->mapOrderedTxItems.empty());
    EXPECT_EQ(wallet->nNextOrderPos, nPos);
    // A lone half would show here as -1 or 1, but a complete pair also sums to 0, so the empty
    // listing below is needed too.
    EXPECT_EQ(CWalletDB("wallet.dat").GetAccountCreditDebit("*"), 0);
    std::list<CAccountingEntry> listed;
    wallet->ListAccountCreditDebit("*", listed);
    EXPECT_TRUE(listed.empty());
}

} // namespace
