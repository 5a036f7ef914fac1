// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// Finality of transactions against the active chain, for the memory pool,
// the wallet and the GUI.

#include <node/validation.h>

#include <common/chainparams.h>
#include <node/tx_verify.h>
#include <util/timedata.h>

#include <cassert>

bool CheckFinalTx(const CTransaction& tx, int flags)
{
    // A transaction judged for the pool goes, at the earliest, into the
    // block after the tip.
    if (flags < 0) flags = 0;
    // Before the chain has a tip (a reindex that has not read the genesis
    // block back yet) the wallet and the GUI still ask: judge against the
    // chain of the genesis block alone, so nothing counts as final that
    // such a chain would refuse.
    const CBlockIndex* tip = chainActive.Tip();
    const int nBlockHeight = (tip ? tip->nHeight : 0) + 1;

    // With median-time-past locks the cutoff is the tip's median time past,
    // which is what the next block will be judged by.
    int64_t nBlockTime = GetAdjustedTime();
    if (flags & LOCKTIME_MEDIAN_TIME_PAST)
        nBlockTime = tip ? tip->GetMedianTimePast() : Params().GenesisBlock().GetBlockTime();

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
