// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Finality of transactions against the active chain, for the memory pool,
// the wallet and the GUI.

#include <node/validation.h>

#include <node/tx_verify.h>
#include <util/timedata.h>

#include <cassert>

bool CheckFinalTx(const CTransaction& tx, int flags)
{
    // A transaction judged for the pool goes, at the earliest, into the
    // block after the tip.
    if (flags < 0) flags = 0;
    assert(chainActive.Tip() != nullptr);
    const int nBlockHeight = chainActive.Height() + 1;

    // With median-time-past locks the cutoff is the tip's median time past,
    // which is what the next block will be judged by.
    const int64_t nBlockTime =
        (flags & LOCKTIME_MEDIAN_TIME_PAST) ? chainActive.Tip()->GetMedianTimePast() : GetAdjustedTime();

    return IsFinalTx(tx, nBlockHeight, nBlockTime);
}

bool TestLockPointValidity(const LockPoints* lp)
{
    assert(lp);
    // Lock points stay valid while the block at the greatest input height
    // they depend on is still on the active chain.
    if (lp->highestInputBlock) {
        if (!chainActive.Contains(lp->highestInputBlock)) return false;
    }
    return true;
}
