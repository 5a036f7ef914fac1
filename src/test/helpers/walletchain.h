// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_TEST_HELPERS_WALLETCHAIN_H
#define VESTRALON_TEST_HELPERS_WALLETCHAIN_H

// A wallet on a file beside a regression-test chain whose coinbases pay
// the wallet's key: 12 blocks are mined, so coinbase 1 is mature. The pool
// is emptied afterwards.

#include <test/helpers/chainbuilder.h>
#include <test/helpers/walletfixture.h>

#include <memory>

class WalletChainTest : public WalletTest
{
protected:
    std::unique_ptr<ChainBuilder> chain;
    void SetUp() override;
    void TearDown() override;

    // Registers the wallet with the validation hub (until TearDown) and
    // scans the chain from genesis, so that it holds the coinbases.
    void FollowChain();

    // Coinbase nHeight back to the wallet, less nFee.
    CMutableTransaction Pay(int nHeight, CAmount nFee = 100000);
    // Output 0 of parent back to the wallet, less 100000.
    CMutableTransaction Child(const CMutableTransaction& parent);
    // Recorded as the wallet's commitment does (sent by me, not pooled).
    void Commit(const CMutableTransaction& mtx);
    // The address of a fresh key the wallet does not hold.
    static CTxDestination ForeignDest();

private:
    bool m_fFollowing = false;
};

#endif // VESTRALON_TEST_HELPERS_WALLETCHAIN_H
