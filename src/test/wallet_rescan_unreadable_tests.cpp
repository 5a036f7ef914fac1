// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// A rescan over block data that can no longer be read: the readable blocks
// still give their transactions, and the result names the first block of
// the last readable run (none when the tip itself cannot be read).

#include <node/blockstorage.h>
#include <node/chain.h>
#include <node/validation.h>
#include <test/helpers/ecc.h>
#include <test/helpers/walletchain.h>
#include <wallet/wallet.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

class WalletRescanUnreadable : public WalletChainTest
{
protected:
    // Flips a byte of the block's merkle root in its block file: the block
    // read back no longer has the entry's hash.
    static void Garble(const CBlockIndex* pindex)
    {
        const CDiskBlockPos pos = pindex->GetBlockPos();
        const std::string path = GetBlockPosFilename(pos, "blk").string();
        FILE* f = fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr) << path;
        ASSERT_EQ(fseek(f, pos.nPos + 36, SEEK_SET), 0);
        const int c = fgetc(f);
        ASSERT_EQ(fseek(f, pos.nPos + 36, SEEK_SET), 0);
        fputc(c ^ 0xFF, f);
        fclose(f);
    }
    bool Has(const CMutableTransaction& mtx)
    {
        LOCK(wallet->cs_wallet);
        return wallet->mapWallet.count(CTransaction(mtx).GetHash()) > 0;
    }
};

TEST_F(WalletRescanUnreadable, ReadableBlocksStillCount)
{
    const CMutableTransaction p1 = Pay(1), p2 = Pay(2), p3 = Pay(3);
    chain->Mine({p1});
    chain->Mine({p2});
    chain->Mine({p3});
    const int h = chainActive.Height();
    Garble(chainActive[h - 1]); // the block holding p2

    EXPECT_EQ(wallet->ScanForWalletTransactions(chainActive.Genesis(), true), chainActive[h]);
    EXPECT_TRUE(Has(p1));
    EXPECT_FALSE(Has(p2));
    EXPECT_TRUE(Has(p3));

    Garble(chainActive[h]);
    EXPECT_EQ(wallet->ScanForWalletTransactions(chainActive.Genesis(), true), nullptr);
}

} // namespace
