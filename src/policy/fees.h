// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_POLICY_FEES_H
#define VESTRALON_POLICY_FEES_H

// The fee estimator that the memory pool owns and drives. This version
// records nothing: it takes the pool's three calls and keeps no statistics,
// so the pool's behaviour does not depend on it. The bucketed estimator with
// its file replaces this class under the same name and with the same three
// calls; the pool needs no change for it.

#include <amount.h>
#include <uint256.h>

#include <vector>

class CTxMemPoolEntry;

class CBlockPolicyEstimator
{
public:
    /** minRelayFee: the pool's minimum reasonable relay rate, the lowest
     * rate worth tracking. */
    explicit CBlockPolicyEstimator(const CFeeRate& minRelayFee) {}

    /** An entry was added to the pool; validFeeEstimate tells whether its
     * confirmation time says anything about its fee rate. Called under the
     * pool's lock. */
    void processTransaction(const CTxMemPoolEntry& entry, bool validFeeEstimate) {}

    /** A block at nBlockHeight confirms these pool entries; called before
     * they leave the pool, under its lock. */
    void processBlock(unsigned int nBlockHeight, std::vector<const CTxMemPoolEntry*>& entries) {}

    /** An entry left the pool. True if it was being tracked. */
    bool removeTx(uint256 hash) { return false; }
};

#endif // VESTRALON_POLICY_FEES_H
